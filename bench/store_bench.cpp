// The store operations on a bank of 100,000 clients: the lookup, a ticket
// purchase's pass over every record, a draw and the client list's first pass.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "door/numbers.h"
#include "platform/fake.h"
#include "store/account_file.h"
#include "transactions/client_list.h"
#include "transactions/lottery.h"

namespace kelvorin {
namespace {

constexpr int kClients = 100'000;

struct Bank {
  std::filesystem::path directory;
  std::unique_ptr<FakePlatform> fake;
  Door door;

  Bank() {
    directory = std::filesystem::temp_directory_path() / ("kelvorin-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::ofstream out(directory / "Kelvorin.DAT", std::ios::binary | std::ios::trunc);
    for (int i = 1; i <= kClients; ++i) {
      AccountRecord record{PadTo("CLIENT " + std::to_string(i), kNameLength), static_cast<std::int16_t>(i % 1000), 0, 0,
                           0};
      auto bytes = EncodeRecord(record);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    out.close();
    fake = MakeFakePlatform(directory.string());
    door.platform = fake->platform;
    door.call.callerName = "CLIENT " + std::to_string(kClients);
    door.call.clientRecord = kClients;
    door.call.ticketCost = 0;  // the caller can always pay: every purchase makes its pass
  }
  ~Bank() { std::filesystem::remove_all(directory); }
};

Bank& TheBank() {
  static Bank bank;
  return bank;
}

void Lookup(benchmark::State& state) {
  Bank& bank = TheBank();
  for (auto _ : state) benchmark::DoNotOptimize(FindClient(bank.door, "NOBODY AT ALL"));
}
BENCHMARK(Lookup)->Unit(benchmark::kMillisecond);

void TicketPurchase(benchmark::State& state) {
  Bank& bank = TheBank();
  bank.door.call.lotterySize = INT16_MAX;  // never full: no draw
  for (auto _ : state) RecordPurchase(bank.door);
}
BENCHMARK(TicketPurchase)->Unit(benchmark::kMillisecond);

// A purchase that fills the lottery: the pass with the draw in it.
void LotteryDraw(benchmark::State& state) {
  Bank& bank = TheBank();
  bank.door.call.lotterySize = 1;
  for (auto _ : state) benchmark::DoNotOptimize(RecordPurchase(bank.door));
}
BENCHMARK(LotteryDraw)->Unit(benchmark::kMillisecond);

void ClientListFirstPass(benchmark::State& state) {
  Bank& bank = TheBank();
  for (auto _ : state) {
    Totals totals;
    benchmark::DoNotOptimize(UpdateAndRead(bank.door, totals));
  }
}
BENCHMARK(ClientListFirstPass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvorin
