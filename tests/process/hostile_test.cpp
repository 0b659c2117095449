// What a hostile caller, a careless board or a shared node directory can
// bring to the real executable: every one ends in order, and soon.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "support/door_fixture.h"
#include "support/process.h"

namespace kelvorin::testing {
namespace {

using Clock = std::chrono::steady_clock;

class HostileTest : public DoorTest {
 protected:
  HostileTest() : DoorTest(FakeFiles::Real) {}  // the executable runs on the disk
  std::string BoardPath() const { return board.path.string(); }

  // Sends SIGTERM and gives the exit code and how long the door took to end.
  std::pair<int, double> Terminate(pid_t pid) {
    auto sent = Clock::now();
    kill(pid, SIGTERM);
    int code = Wait(pid, 10'000);
    return {code, std::chrono::duration<double>(Clock::now() - sent).count()};
  }
};

TEST_F(HostileTest, DropFilesThatNoBoardWritesEndInTheReportAtOnce) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"a FIFO", [](const auto& p) { mkfifo(p.c_str(), 0600); }},
      {"a link to /dev/zero", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"2 GB",
       [](const auto& p) {
         testing::WriteFile(p, "x");
         std::filesystem::resize_file(p, std::uintmax_t{2} << 30);
       }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(BoardFile("DORINFO1.DEF"));
    WriteFile(BoardFile("EXITINFO.BBS"), Exitinfo(10, "14:00", 45));
    c.make(BoardFile("DORINFO1.DEF"));
    auto began = Clock::now();
    Outcome o = RunHeadless({BoardPath()}, work.path);
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(5)) << c.what;
    EXPECT_EQ(o.exitCode, 1) << c.what;
    EXPECT_NE(o.errors.find("error 75 \""), std::string::npos) << c.what << o.errors;
  }
}

TEST_F(HostileTest, AFifoForTheLogOrTheAccountFileEndsInTheReport) {
  for (const char* name : {"Kelvorin.LOG", "KELVORIN.DAT"}) {
    std::filesystem::remove_all(work.path);
    std::filesystem::create_directory(work.path);
    WriteQuickbbs();
    ASSERT_EQ(mkfifo((work.path / name).c_str(), 0600), 0);
    Outcome o = RunHeadless({BoardPath()}, work.path);
    EXPECT_EQ(o.exitCode, 1) << name;
    EXPECT_NE(o.errors.find("error 75 \"Path/File Access error\": "), std::string::npos) << name << o.errors;
  }
}

// ncurses cannot start on a terminal it does not know: the door goes on
// without the sysop's screen instead of ending before the call.
TEST_F(HostileTest, ATerminalWithoutAUsableTermStillRunsTheDoor) {
  for (const std::vector<std::string>& env : {std::vector<std::string>{}, {"TERM=no-such-terminal"}}) {
    Outcome o = RunOnTerminal({BoardPath()}, work.path, {}, env);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.output.find("error 53 \"File Not Found\""), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("Error opening terminal"), std::string::npos) << o.output;
  }
}

TEST_F(HostileTest, TheEditorWithoutATerminalEndsAtOnceAndSaysWhy) {
  Accounts(RecordBytes("JOHN SMITH", 5));
  auto began = Clock::now();
  Outcome o = RunHeadless({"EDIT"}, work.path);
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(5));
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.errors.find("needs a terminal"), std::string::npos) << o.errors;
  EXPECT_EQ(ReadFile(work.path / "KELVORIN.DAT"), RecordBytes("JOHN SMITH", 5));
}

TEST_F(HostileTest, ADataPathThatHoldsAModeWordIsADataPath) {
  std::filesystem::path credit = work.path / "credit" / "node1";
  std::filesystem::create_directories(credit);
  Outcome o = RunHeadless({credit.string()}, work.path);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.errors.find("error 53 \""), std::string::npos) << o.errors;  // the call looked for its drop files
}

// A caller who stops reading while the door writes a long list: the board's
// SIGTERM still ends the call in order, with the books saved.
TEST_F(HostileTest, ACallerWhoStopsReadingCannotHoldTheNode) {
  Dorinfo d;
  d.graphics = "0";
  WriteQuickbbs(d, Exitinfo(0, "00:00", 45));
  std::string bank = RecordBytes("JOHN SMITH", 9);
  for (int i = 0; i < 20000; ++i) bank += RecordBytes("BYSTANDER " + std::to_string(i), 0);
  Accounts(bank);
  SocketCall call = StartOnSocket({BoardPath()}, work.path);
  const std::string keys = "\rSX";
  ASSERT_EQ(write(call.line, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the list fills the line, nobody reads
  auto [code, seconds] = Terminate(call.pid);
  close(call.line);
  EXPECT_EQ(code, 0);
  EXPECT_LT(seconds, 5.0);  // well within, even on a loaded machine
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 9);
  EXPECT_EQ(AccountBytes().size(), bank.size());
}

// A flood of keys costs no memory beyond the typeahead's bound, and the
// board's signal is seen in the middle of it.
TEST_F(HostileTest, AFloodOfKeysIsBoundedAndTheSignalIsSeen) {
  Dorinfo d;
  d.graphics = "0";
  WriteQuickbbs(d, Exitinfo(0, "00:00", 45));
  SocketCall call = StartOnSocket({BoardPath()}, work.path);
  fcntl(call.line, F_SETFL, O_NONBLOCK);
  const std::string junk(65536, 'x');
  long sent = 0;
  auto until = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < until) {
    ssize_t n = write(call.line, junk.data(), junk.size());
    if (n > 0) sent += n;
    char drain[65536];
    while (read(call.line, drain, sizeof drain) > 0) {
    }
  }
  const long peak = PeakMemoryKib(call.pid);
  auto [code, seconds] = Terminate(call.pid);
  close(call.line);
  EXPECT_GT(sent, 1'000'000);
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 64 * 1024) << "KiB after " << sent << " bytes";
  EXPECT_EQ(code, 0);
  EXPECT_LT(seconds, 5.0);  // well within, even on a loaded machine
}

// A line that is always ready, as /dev/zero is, still lets the door see the
// board's signal.
TEST_F(HostileTest, ALineThatIsAlwaysReadyStillEndsOnTheSignal) {
  WriteQuickbbs();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    Exec({BoardPath()}, {"KELVORIN_COM1=/dev/zero"}, work.path);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto [code, seconds] = Terminate(pid);
  EXPECT_EQ(code, 0);
  EXPECT_LT(seconds, 5.0);  // well within, even on a loaded machine
  EXPECT_EQ(Records(AccountBytes()).size(), 1u);
}

}  // namespace
}  // namespace kelvorin::testing
