// The store operations on banks of 1,000 to 1,000,000 clients: the lookup, a
// ticket purchase's pass over every record, a draw and the client list's
// first pass, each beside reading and writing the whole file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bank/client_list.h"
#include "bank/lottery.h"
#include "door/text.h"
#include "platform/open_file.h"
#include "store/account_file.h"
#include "support/fake_platform.h"

namespace kelvorin {
namespace {

// A bank of `clients` records in a scratch directory, made once per size.
struct Bank {
  std::filesystem::path directory;
  std::unique_ptr<FakePlatform> fake;
  Door door;

  explicit Bank(int clients) {
    directory = std::filesystem::temp_directory_path() /
                ("kelvorin-bench-" + std::to_string(getpid()) + "-" + std::to_string(clients));
    std::filesystem::create_directories(directory);
    std::ofstream out(directory / "Kelvorin.DAT", std::ios::binary | std::ios::trunc);
    for (int i = 1; i <= clients; ++i) {
      AccountRecord record{PadTo("CLIENT " + std::to_string(i), kNameLength), static_cast<std::int16_t>(i % 1000), 0, 0,
                           0};
      auto bytes = EncodeRecord(record);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    out.close();
    fake = MakeFakePlatform(directory.string());
    door.platform = fake->platform;
    door.call.callerName = "CLIENT " + std::to_string(clients);
    door.call.clientRecord = clients;
    door.call.ticketCost = 0;  // the caller can always pay: every purchase makes its pass
  }
  ~Bank() { std::filesystem::remove_all(directory); }
};

Bank& BankOf(int clients) {
  static std::map<int, std::unique_ptr<Bank>> banks;
  auto& bank = banks[clients];
  if (!bank) bank = std::make_unique<Bank>(clients);
  return *bank;
}

// The sizes every pass is measured at, to show it grows in line with the bank.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int clients : {1'000, 10'000, 100'000, 1'000'000}) b->Arg(clients);
  b->Unit(benchmark::kMillisecond);
}

// The reference for a pass: reading the whole file and writing it back.
void ReadAndWriteTheFile(benchmark::State& state) {
  Bank& bank = BankOf(static_cast<int>(state.range(0)));
  Files& files = *bank.door.platform.files;
  for (auto _ : state) {
    OpenFile file(files, kAccountFileName, FileAccess::ReadWrite);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Length()));
    files.ReadAt(file.handle, 0, bytes);
    files.WriteAt(file.handle, 0, bytes);
  }
}
BENCHMARK(ReadAndWriteTheFile)->Apply(Sizes);

void Lookup(benchmark::State& state) {
  Bank& bank = BankOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(FindClient(bank.door, "NOBODY AT ALL"));
}
BENCHMARK(Lookup)->Apply(Sizes);

void TicketPurchase(benchmark::State& state) {
  Bank& bank = BankOf(static_cast<int>(state.range(0)));
  bank.door.call.lotterySize = INT16_MAX;  // never full: no draw
  for (auto _ : state) {
    RecordPurchase(bank.door);
    // The count of tickets sold must stay within 16 bits however long it runs.
    if (bank.door.call.ticketsSold > 30000) bank.door.call.lotterySize = 1;
    if (bank.door.call.lotterySize == 1) RecordPurchase(bank.door), bank.door.call.lotterySize = INT16_MAX;
  }
}
BENCHMARK(TicketPurchase)->Apply(Sizes);

// A purchase that fills the lottery: the pass with the draw in it.
void LotteryDraw(benchmark::State& state) {
  Bank& bank = BankOf(static_cast<int>(state.range(0)));
  bank.door.call.lotterySize = 1;
  for (auto _ : state) benchmark::DoNotOptimize(RecordPurchase(bank.door));
}
BENCHMARK(LotteryDraw)->Apply(Sizes);

void ClientListFirstPass(benchmark::State& state) {
  Bank& bank = BankOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadClientList(bank.door));
  }
}
BENCHMARK(ClientListFirstPass)->Apply(Sizes);

}  // namespace
}  // namespace kelvorin
