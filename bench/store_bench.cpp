// The store operations on banks of 1,000 to 1,000,000 clients: the lookup, a
// ticket purchase's pass over every record, a draw and the client list's
// first pass, each timed in turns with its reference: the whole file read
// (and, for a pass that writes, written back) through a descriptor kept
// open, into a buffer kept from one turn to the next, as the door keeps its
// files open for the call. Each pass's own peak memory, and a durable
// purchase's syncs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "bank/client_list.h"
#include "bank/lottery.h"
#include "call/door.h"
#include "door/text.h"
#include "platform/open_file.h"
#include "platform/posix.h"
#include "store/account_file.h"
#include "store/kept_files.h"
#include "support/fake_platform.h"
#include "support/forwarding_files.h"

namespace kelvorin {
namespace {

void WriteBank(const std::filesystem::path& directory, int clients) {
  std::filesystem::create_directories(directory);
  std::ofstream out(directory / kAccountFileName, std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= clients; ++i) {
    AccountRecord record{PadTo("CLIENT " + std::to_string(i), kNameLength), static_cast<std::int16_t>(i % 1000), 0, 0,
                         0};
    auto bytes = EncodeRecord(record);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

// A bank of `clients` records in a scratch directory, made once per size,
// on the door's own files and clock (the commit's lines read the time);
// the rest of the platform is the tests' fake.
// It is written record after record through a buffered stream, the shape a
// bank takes as it grows by appends. The reference reads and writes a copy
// in a directory beside it, on the same file system: a write to the bank's
// own file would be another process's write to the door, which then reads
// the file again at its next ledger.
struct Bank {
  std::filesystem::path directory;
  std::filesystem::path referenceDirectory;
  std::unique_ptr<FakePlatform> fake;
  std::unique_ptr<Clock> clock = MakePosixClock();
  std::unique_ptr<Files> referenceFiles;
  std::optional<OpenFile> referenceFile;  // open from the first turn to the last
  Door door;

  explicit Bank(int clients, const std::string& kind = "") {
    directory = std::filesystem::temp_directory_path() /
                ("kelvorin-bench-" + std::to_string(getpid()) + "-" + std::to_string(clients) + kind);
    referenceDirectory = directory.string() + "-reference";
    WriteBank(directory, clients);
    WriteBank(referenceDirectory, clients);
    referenceFiles = MakePosixFiles(referenceDirectory.string());
    referenceFile.emplace(*referenceFiles, kAccountFileName, FileAccess::ReadWrite);
    // On the disk, as the reference is: the rows compare the door's file work with its own.
    fake = MakeFakePlatform(directory.string(), FakeFiles::Real);
    door.platform = fake->platform;
    door.platform.clock = clock.get();
    door.board.callerName = "CLIENT " + std::to_string(clients);
    door.account.clientRecord = clients;
    door.switches.ticketCost = 0;      // the caller can always pay: every purchase makes its pass
    door.switches.syncWrites = false;  // the passes' own cost; the durable commit has a row of its own
  }
  ~Bank() {
    referenceFile.reset();
    std::filesystem::remove_all(directory);
    std::filesystem::remove_all(referenceDirectory);
  }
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

// The passes' kinds, as the rows name them.
enum TransactionKind { kPurchase, kDraw, kClientList };

// Whether a pass writes the records back, or only reads them.
enum class PassWrites { kNo, kYes };

// The reference for a pass: the whole file read into a buffer that `kept`
// holds from one turn to the next, and written back where the pass writes,
// through the one descriptor kept open.
void ReadAndWriteTheFile(Bank& bank, std::vector<std::uint8_t>& kept, PassWrites writes) {
  Files& files = *bank.referenceFiles;
  kept.resize(static_cast<std::size_t>(bank.referenceFile->Length()));
  files.ReadAt(bank.referenceFile->handle, 0, kept);
  if (writes == PassWrites::kYes) files.WriteAt(bank.referenceFile->handle, 0, kept);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// A figure of this program's memory from the kernel, in bytes: "VmHWM:"
// (its high-water mark) or "VmRSS:" (what it holds now). Read with no
// memory of its own, into a buffer that is in place before the first look,
// so that looking adds nothing to what it reads.
double MemoryFigure(std::string_view name) {
  static std::array<char, 8192> status{};
  const int fd = open("/proc/self/status", O_RDONLY);
  const ssize_t got = fd < 0 ? 0 : read(fd, status.data(), status.size() - 1);
  if (fd >= 0) close(fd);
  const std::string_view text(status.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
  const std::size_t at = text.find(name);
  if (at == std::string_view::npos) return 0;
  return std::strtod(text.data() + at + name.size(), nullptr) * 1024;  // in kB
}

// What the program holds now, freed memory given back first, with the
// high-water mark set to it: what it reaches from here on is its own.
double MemoryFromHereOn() {
  malloc_trim(0);
  const int fd = open("/proc/self/clear_refs", O_WRONLY);
  if (fd >= 0) {
    benchmark::DoNotOptimize(write(fd, "5", 1));
    close(fd);
  }
  return MemoryFigure("VmRSS:");
}

// `pass` and the reference in turns, so that a machine that speeds up or
// slows down meanwhile weighs on both the same; each turn's median is
// reported as a counter, in milliseconds, with the ratio. The bank's files
// stay open across the passes, as they do for a call.
template <typename Pass>
void InTurns(benchmark::State& state, Bank& bank, PassWrites writes, Pass pass) {
  KeepFilesOpen keptForTheCall(bank.door);
  WatchTheBanksFiles(bank.door);  // as the call does from its menu on
  std::vector<std::uint8_t> kept;
  std::vector<double> door;
  std::vector<double> reference;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto began = Clock::now();
    pass();
    const auto between = Clock::now();
    ReadAndWriteTheFile(bank, kept, writes);
    const auto ended = Clock::now();
    door.push_back(std::chrono::duration<double, std::milli>(between - began).count());
    reference.push_back(std::chrono::duration<double, std::milli>(ended - between).count());
  }
  state.counters["door_ms"] = Median(door);
  state.counters["reference_ms"] = Median(reference);
  state.counters["ratio"] = Median(reference) > 0 ? Median(door) / Median(reference) : 0;
}

void ReadAndWriteTheFile(benchmark::State& state) {
  Bank& bank = BankOf(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> kept;
  for (auto _ : state) ReadAndWriteTheFile(bank, kept, PassWrites::kYes);
}
BENCHMARK(ReadAndWriteTheFile)->Apply(Sizes);

void Lookup(benchmark::State& state) {
  Bank& bank = BankOf(static_cast<int>(state.range(0)));
  KeepFilesOpen keptForTheCall(bank.door);
  for (auto _ : state) benchmark::DoNotOptimize(FindClient(bank.door, "NOBODY AT ALL"));
}
BENCHMARK(Lookup)->Apply(Sizes);

void TicketPurchase(benchmark::State& state) {
  Bank& bank = BankOf(static_cast<int>(state.range(0)));
  bank.door.switches.lotterySize = INT16_MAX;  // never full: no draw
  InTurns(state, bank, PassWrites::kYes, [&] {
    if (!RecordPurchase(bank.door).Done()) state.SkipWithError("the purchase was refused");
    // The count of tickets sold must stay within 16 bits however long it runs.
    if (bank.door.account.ticketsSold > 30000) bank.door.switches.lotterySize = 1;
    if (bank.door.switches.lotterySize == 1) {
      benchmark::DoNotOptimize(RecordPurchase(bank.door));  // the draw that starts a new lottery
      bank.door.switches.lotterySize = INT16_MAX;
    }
  });
}
BENCHMARK(TicketPurchase)->Apply(Sizes);

// A purchase that fills the lottery: the pass with the draw in it.
void LotteryDraw(benchmark::State& state) {
  Bank& bank = BankOf(static_cast<int>(state.range(0)));
  bank.door.switches.lotterySize = 1;
  InTurns(state, bank, PassWrites::kYes, [&] { benchmark::DoNotOptimize(RecordPurchase(bank.door)); });
}
BENCHMARK(LotteryDraw)->Apply(Sizes);

// The list's pass, and its records given back once shown, as the call
// gives them back.
void ListAndGiveBack(Door& door) {
  ClientList list = ReadClientList(door);
  benchmark::DoNotOptimize(list.records.data());
  PutBackClientList(door, std::move(list));
}

void ClientListFirstPass(benchmark::State& state) {
  Bank& bank = BankOf(static_cast<int>(state.range(0)));
  InTurns(state, bank, PassWrites::kNo, [&] { ListAndGiveBack(bank.door); });
}
BENCHMARK(ClientListFirstPass)->Apply(Sizes);

// The system calls a pass makes, alone, on files of the same sizes in a
// directory of their own, watched as the door watches the bank's: the
// lock, the watch's look, the journal's commit, the records written (all
// of them for a purchase, the caller's for the client list), the log line,
// the history line, the watch's drain, the unlock. What the door adds to
// them is its own work.
struct PassCalls {
  std::filesystem::path directory;
  int accounts = -1, journal = -1, log = -1, history = -1, watch = -1;
  std::int64_t journalEnd = 0, logEnd = 0, historyEnd = 0;
  std::vector<std::uint8_t> records;
  TransactionKind kind;

  PassCalls(const Bank& bank, int clients, TransactionKind passKind)
      : directory(bank.directory.string() + "-calls"), kind(passKind) {
    // The records are laid down as the bank's are: the kernel's cost of a
    // write over them depends on the writes that made the file.
    WriteBank(directory, clients);
    records.resize(static_cast<std::size_t>(std::filesystem::file_size(directory / kAccountFileName)));
    accounts = open((directory / kAccountFileName).c_str(), O_RDWR | O_CLOEXEC);
    journal = Make("journal");
    log = Make("log");
    history = Make("history");
    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, directory.c_str(),
                      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF |
                          IN_MOVE_SELF | IN_ONLYDIR);
    inotify_add_watch(watch, (directory / "journal").c_str(), IN_MODIFY);
  }
  ~PassCalls() {
    for (const int fd : {accounts, journal, log, history, watch}) close(fd);
    std::filesystem::remove_all(directory);
  }
  int Make(const char* name) const {
    return open((directory / name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  // One pass's calls, with the lines' lengths the door writes for it; the
  // journal, log and history start again now and then, as a checkpoint and
  // a new day start theirs.
  void Once() {
    const bool list = kind == kClientList;
    std::array<char, 4352> events{};
    struct flock lock {};
    lock.l_type = F_WRLCK;
    struct flock unlock {};
    unlock.l_type = F_UNLCK;
    benchmark::DoNotOptimize(fcntl(accounts, F_OFD_SETLKW, &lock));
    benchmark::DoNotOptimize(read(watch, events.data(), events.size()));
    journalEnd += Append(journal, 288, journalEnd);
    if (list)
      benchmark::DoNotOptimize(
          pwrite(accounts, records.data(), kRecordLength, static_cast<off_t>(records.size() - kRecordLength)));
    else
      benchmark::DoNotOptimize(pwrite(accounts, records.data(), records.size(), 0));
    logEnd += Append(log, list ? 48 : 38, logEnd);
    historyEnd += Append(history, list ? 65 : 58, historyEnd);
    benchmark::DoNotOptimize(read(watch, events.data(), events.size()));
    benchmark::DoNotOptimize(fcntl(accounts, F_OFD_SETLK, &unlock));
    if (journalEnd > (std::int64_t{1} << 22)) {
      for (const int fd : {journal, log, history}) benchmark::DoNotOptimize(ftruncate(fd, 0));
      journalEnd = logEnd = historyEnd = 0;
      benchmark::DoNotOptimize(read(watch, events.data(), events.size()));
    }
  }
  std::int64_t Append(int fd, std::size_t bytes, std::int64_t at) { return pwrite(fd, records.data(), bytes, at); }
};

void PassCallsAlone(benchmark::State& state) {
  const auto clients = static_cast<int>(state.range(1));
  const auto kind = static_cast<TransactionKind>(state.range(0));
  Bank& bank = BankOf(clients);
  PassCalls calls(bank, clients, kind);
  InTurns(state, bank, kind == kClientList ? PassWrites::kNo : PassWrites::kYes, [&] { calls.Once(); });
}
BENCHMARK(PassCallsAlone)->ArgsProduct({{kPurchase, kClientList}, {1'000}})->Unit(benchmark::kMillisecond);

// One pass of each kind, as a call makes it.
void OnePass(Bank& bank, TransactionKind kind) {
  bank.door.switches.lotterySize = kind == kDraw ? 1 : INT16_MAX;
  if (kind == kClientList)
    ListAndGiveBack(bank.door);
  else
    benchmark::DoNotOptimize(RecordPurchase(bank.door));
}

// The door's own peak memory through a pass of one kind, beside the file's
// length: the call's files open and watched, and one pass made, as a call
// that has run a while (the code, the call's own structures and the
// allocator's tables in place); then the next pass's high-water mark above
// what the program held before it, with the account file's bytes that the
// door kept from the pass before (which are the pass's, and in the memory
// it started from).
void PassPeak(benchmark::State& state) {
  const auto kind = static_cast<TransactionKind>(state.range(0));
  Bank& bank = BankOf(static_cast<int>(state.range(1)));
  double peak = 0;
  {
    KeepFilesOpen keptForTheCall(bank.door);
    WatchTheBanksFiles(bank.door);
    OnePass(bank, kind);
    const auto& image = bank.door.keptFiles->accountImage;
    const double kept = image ? static_cast<double>(image->second.size()) : 0;
    const double start = MemoryFromHereOn();
    OnePass(bank, kind);
    peak = MemoryFigure("VmHWM:") - start + kept;
  }
  for (auto _ : state) {
  }
  state.counters["peak_bytes"] = peak;
  state.counters["file_bytes"] = static_cast<double>(state.range(1)) * kRecordLength;
}
BENCHMARK(PassPeak)->ArgsProduct({{kPurchase, kDraw, kClientList}, {1'000, 10'000, 100'000, 1'000'000}})->Iterations(1);

// A fixed number of transactions of one kind on a 1,000-client bank, for
// the bench's script to count their system calls under strace: a short and
// a long run, whose difference is the transactions' own, the set-up aside.
void Transactions(benchmark::State& state) {
  Bank& bank = BankOf(1'000);
  KeepFilesOpen keptForTheCall(bank.door);
  WatchTheBanksFiles(bank.door);
  const auto kind = static_cast<TransactionKind>(state.range(0));
  for (auto _ : state) OnePass(bank, kind);
}
BENCHMARK(Transactions)->Name("Transactions/short")->DenseRange(kPurchase, kClientList)->Iterations(100);
BENCHMARK(Transactions)->Name("Transactions/long")->DenseRange(kPurchase, kClientList)->Iterations(300);

// A durable purchase on a small bank: every step of the commit on the disk
// before the next, as the door runs by default. The syncs of one commit
// are counted; the bench's script sets the time beside SQLite's durable
// commit of one changed row, on the same file system.
void DurablePurchase(benchmark::State& state) {
  Bank& bank = BankOf(static_cast<int>(state.range(0)));
  testing::SyncCountingFiles counting(*bank.fake->files);
  bank.door.platform.files = &counting;
  bank.door.switches.syncWrites = true;
  bank.door.switches.lotterySize = INT16_MAX;
  KeepFilesOpen keptForTheCall(bank.door);
  WatchTheBanksFiles(bank.door);
  long commits = 0;
  for (auto _ : state) {
    if (!RecordPurchase(bank.door).Done()) state.SkipWithError("the purchase was refused");
    ++commits;
  }
  state.counters["syncs_per_commit"] =
      commits > 0 ? static_cast<double>(counting.syncs) / static_cast<double>(commits) : 0;
  bank.door.switches.syncWrites = false;
  bank.door.platform.files = bank.fake->files.get();
}
BENCHMARK(DurablePurchase)->Arg(1'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvorin
