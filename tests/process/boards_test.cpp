// The real executable started as the boards of today start it: a DOOR32.SYS
// call on the board's own socket, a node's own DORINFOx.DEF, drop files that
// disagree, a bare switch, and a report kept off the caller's terminal.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "door/little_endian.h"
#include "support/door_fixture.h"
#include "support/process.h"

namespace kelvorin::testing {
namespace {

class BoardsTest : public DoorTest {
 protected:
  BoardsTest() : DoorTest(FakeFiles::Real) {}  // the executable runs on the disk
  std::string BoardPath() const { return board.path.string(); }

  // The door started as a board starts it: the caller's socket (the second
  // of `pair`) open as descriptor 9, and nothing on standard input and output.
  pid_t StartWithTheSocketAsNine(const int pair[2], const std::vector<std::string>& env = {}) {
    pid_t pid = fork();
    if (pid == 0) {
      close(pair[0]);
      dup2(pair[1], 9);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      Exec({BoardPath()}, env, work.path);
    }
    close(pair[1]);
    return pid;
  }
};

// WWIV on Linux writes comm type 0 with the caller's socket on line 2 (in
// its default mode the socket stays open in the door), and Synchronet's
// socket for a door carries plain data: WWIV's caller gets the telnet
// negotiation, Synchronet's not one 0xFF byte.
TEST_F(BoardsTest, WwivsAndSynchronetsSocketsReachTheCaller) {
  struct Case {
    const char* board;
    std::string door32;
    std::vector<std::string> env;
    bool telnet;
  } cases[] = {
      {"WWIV", "0\n9\n38400\nWWIV 5.7\n1\nMary Jones\nmj\n10\n2400\n1\n1\n", {}, true},
      {"Synchronet",
       "2\n9\n38400\nSynchronet 3.22\n1\nMary Jones\nmj\n10\n40\n1\n1\n",
       {"SBBSNODE=" + BoardPath() + "/", "SBBSNNUM=1"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    WriteFile(BoardFile("door32.sys"), c.door32);
    Accounts(RecordBytes("MARY JONES", 50));
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const pid_t pid = StartWithTheSocketAsNine(pair, c.env);
    const std::string keys = "\rQ";
    ASSERT_EQ(write(pair[0], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    const std::string wire = ReadAll(pair[0], 20'000);
    close(pair[0]);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_NE(wire.find("Press [Enter] to Continue:"), std::string::npos) << wire;
    EXPECT_EQ(wire.find("\xff\xfb\x01") != std::string::npos, c.telnet);  // IAC WILL ECHO
    if (!c.telnet) {
      EXPECT_EQ(wire.find('\xff'), std::string::npos);
    }
  }
}

// The board keeps the caller's telnet socket open as descriptor 9 and names
// it on DOOR32.SYS line 2; nothing in the environment says where the caller is.
TEST_F(BoardsTest, ACallOnDoor32OnTheBoardsSocket) {
  const std::string door32 = "2\n9\n38400\nMystic 1.12 A48\n1\nMary Jones\nmj\n10\n40\n1\n1\n";
  WriteFile(BoardFile("door32.sys"), door32);
  Accounts(RecordBytes("MARY JONES", 50) + RecordBytes("JOHN SMITH", 0));
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const pid_t pid = StartWithTheSocketAsNine(pair);
  const std::string keys = std::string("\r\0D", 3) + "LJOHN SMITH\r\n20\r\nYQ";
  ASSERT_EQ(write(pair[0], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  const std::string wire = ReadAll(pair[0], 20'000);
  close(pair[0]);
  EXPECT_EQ(Wait(pid), 0);
  EXPECT_NE(wire.find("\xff\xfb\x01"), std::string::npos);  // telnet: IAC WILL ECHO
  EXPECT_NE(wire.find("This board keeps its own clock: deposits and withdrawals are closed"), std::string::npos);
  auto records = Records(AccountBytes());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].balance, 30);
  EXPECT_EQ(records[1].balance, 20);
  auto log = LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].substr(8), " MARY JONES                          LENT OUT  20");
  EXPECT_EQ(ReadFile(BoardFile("door32.sys")), door32);
}

// Synchronet on node 2 writes DORINFO2.DEF; another door left DORINFO1.DEF.
TEST_F(BoardsTest, TheNodesOwnDorinfoBesideAStaleOne) {
  Dorinfo stale;
  stale.callerFirst = "OTHER";
  stale.callerLast = "CALLER";
  WriteQuickbbs(stale);
  WriteFile(BoardFile("DORINFO2.DEF"), Dorinfo{}.Text());
  Outcome o = CallOnSocket({BoardPath()}, work.path, "\rQ", {"KELVORIN_COM1=stdio", "SBBSNNUM=2"});
  EXPECT_EQ(o.exitCode, 0);
  auto records = Records(AccountBytes());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(TrimRight(records[0].name), "JOHN SMITH");
}

TEST_F(BoardsTest, DropFilesThatNameTwoCallersEndInTheReport) {
  std::string exitinfo(2363, '\0');
  exitinfo[241] = 10;
  exitinfo.replace(242, 10, "Mary Jones");
  exitinfo.replace(1279, 5, "14:00");
  PutInt16(&exitinfo[1293], 60);
  WriteFile(BoardFile("EXITINFO.BBS"), exitinfo);
  WriteFile(BoardFile("DORINFO1.DEF"), Dorinfo{}.Text());
  Outcome o = RunHeadless({BoardPath()}, work.path);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.errors.find("error 79 \""), std::string::npos) << o.errors;
  EXPECT_FALSE(std::filesystem::exists(WorkFile("KELVORIN.DAT")));  // nobody's account was opened
}

TEST_F(BoardsTest, ABareSwitchKeepsItsDefault) {
  WriteQuickbbs();
  Accounts(RecordBytes("JOHN SMITH", 50));
  Outcome o = CallOnSocket({BoardPath(), "/L5", "/T"}, work.path, "\rBNQ", {"KELVORIN_COM1=stdio"});
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_NE(o.output.find("They sell for 10 each"), std::string::npos) << o.output;
}

// Synchronet's standard I/O: the caller's terminal is the door's standard
// input, output and error. The report goes to the board's log instead.
TEST_F(BoardsTest, TheReportStaysOffTheCallersTerminal) {
  const std::filesystem::path log = work.path / "errors.log";
  int master = -1;
  winsize size{25, 80, 0, 0};
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0)
    Exec({BoardPath()}, {"KELVORIN_COM1=stdio", "TERM=xterm", "KELVORIN_ERROR_LOG=" + log.string()}, work.path);
  const std::string caller = ReadAll(master, 5000);
  close(master);
  EXPECT_EQ(Wait(pid), 1);
  EXPECT_EQ(caller.find("Code #53)"), std::string::npos) << caller;
  EXPECT_NE(ReadFile(log).find("error 53 \""), std::string::npos);
}

// Synchronet, standard I/O: the caller's pseudo-terminal is standard input
// and output, standard error a pipe the board logs line by line. The log
// gets the fault in one whole line with its cause; the caller gets the
// closing line alone, and three seconds to read it before the board clears
// the screen.
TEST_F(BoardsTest, OnSynchronetsStandardIoTheLogGetsOneLineAndTheCallerTheClosingLine) {
  WriteFile(BoardFile("DOOR32.SYS"),
            "0\r\n-1\r\n38400\r\nSynchronet 3.22\r\n1\r\nMary Jones\r\nmj\r\n10\r\n"
            "40\r\n1\r\n2\r\n");
  Accounts(std::string(44, 'x'));  // damaged: the call cannot go on
  const auto began = std::chrono::steady_clock::now();
  PipedErrorsCall call =
      StartWithPipedErrors({BoardFile("DOOR32.SYS").string()}, work.path, {"SBBSNODE=" + BoardPath() + "/"});
  const std::string caller = ReadAll(call.caller, 10'000);
  const std::string log = ReadAll(call.errors, 1000);
  close(call.caller);
  close(call.errors);
  EXPECT_EQ(Wait(call.pid), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(2900));
  EXPECT_EQ(caller, "\r\nThe bank is closed for now; the sysop has been told.\r\n");
  EXPECT_NE(log.find(" kelvorin node 2: error 78 \"Kelvorin.DAT file Corrupt.  Restore it from Kelvorin.BAK\": "
                     "Kelvorin.DAT is damaged at record 2, byte 44"),
            std::string::npos)
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_TRUE(log.ends_with("while no node runs the door\n")) << log;
}

// Synchronet with a DOS-days drop file that names COM1 and no line setting:
// the caller is on standard I/O; no serial device is opened.
TEST_F(BoardsTest, OnSynchronetADorinfoCallIsOnStandardIoNotASerialPort) {
  WriteQuickbbs();
  Accounts(RecordBytes("JOHN SMITH", 50));
  PipedErrorsCall call = StartWithPipedErrors({BoardPath()}, work.path, {"SBBSNODE=" + BoardPath() + "/"});
  std::string caller = ReadAll(call.caller, 1500);  // the banner, up to its question
  EXPECT_NE(caller.find("Press [Enter] to Continue: "), std::string::npos) << caller;
  for (const std::string& path : OpenPaths(call.pid)) EXPECT_FALSE(path.starts_with("/dev/ttyS")) << path;
  const std::string keys = "\rQ";
  EXPECT_EQ(write(call.caller, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  caller += ReadAll(call.caller, 10'000);
  close(call.caller);
  const std::string log = ReadAll(call.errors, 1000);
  close(call.errors);
  EXPECT_EQ(Wait(call.pid), 0);
  EXPECT_NE(caller.find("Transaction: "), std::string::npos) << caller;
  EXPECT_EQ(log, "");
}

}  // namespace
}  // namespace kelvorin::testing

namespace kelvorin::testing {
namespace {

// The board hands over its caller's socket as it keeps it, blocking, with
// little room in it; the caller reads nothing while the door writes a long
// list. The board's signal ends the call at once however a write was cut,
// and without the signal the door hangs up on its own after 30 seconds.
class BlockingLineTest : public BoardsTest {
 protected:
  pid_t StartListing(int& caller) {
    const std::string door32 = "2\n9\n38400\nMystic 1.12 A48\n1\nMary Jones\nmj\n10\n40\n1\n1\n";
    WriteFile(BoardFile("door32.sys"), door32);
    std::string bank = RecordBytes("MARY JONES", 9);
    for (int i = 0; i < 20000; ++i) bank += RecordBytes("BYSTANDER " + std::to_string(i), 0);
    Accounts(bank);
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int small = 4096;
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const pid_t pid = StartWithTheSocketAsNine(pair);
    const std::string keys = "\rSX";
    EXPECT_EQ(write(pair[0], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    caller = pair[0];
    return pid;
  }
};

TEST_F(BlockingLineTest, TheBoardsSignalEndsTheCallAtOnce) {
  int caller = -1;
  const pid_t pid = StartListing(caller);
  sleep(2);  // the list fills the line
  const auto sent = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid, 10'000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
  close(caller);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 9);
}

// ENiGMA, like Synchronet's and WWIV's standard I/O, runs the door on a
// pseudo-terminal the board keeps open too, blocking and cooked. The caller
// reads nothing while the door lists 20,000 clients: the board's signal
// ends the call at once, and the board finds its end of the terminal as it
// left it, blocking and cooked.
TEST_F(BlockingLineTest, TheBoardsPseudoTerminalIsLeftAsTheBoardLeftIt) {
  WriteFile(BoardFile("DORINFO1.DEF"), Dorinfo{}.Text());
  std::string bank = RecordBytes("JOHN SMITH", 9);
  for (int i = 0; i < 20000; ++i) bank += RecordBytes("BYSTANDER " + std::to_string(i), 0);
  Accounts(bank);
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(open("/dev/null", O_WRONLY), 2);
    Exec({BoardPath()}, {"KELVORIN_COM1=stdio"}, work.path);
  }
  std::string banner;
  char chunk[4096];
  while (banner.find("Continue: ") == std::string::npos) {
    const ssize_t n = read(master, chunk, sizeof chunk);
    ASSERT_GT(n, 0) << banner;
    banner.append(chunk, static_cast<std::size_t>(n));
  }
  const std::string keys = "\rSX";
  ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  sleep(2);  // the list fills the terminal
  const auto sent = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid, 10'000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  close(slave);
  close(master);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 9);
}

TEST_F(BlockingLineTest, ACallerWhoReadsNothingIsHungUpOnAfterThirtySeconds) {
  int caller = -1;
  const auto began = std::chrono::steady_clock::now();
  const pid_t pid = StartListing(caller);
  EXPECT_EQ(Wait(pid, 45'000), 0);
  const auto took = std::chrono::steady_clock::now() - began;
  close(caller);
  EXPECT_GE(took, std::chrono::seconds(30));
  EXPECT_LT(took, std::chrono::seconds(40));
}

}  // namespace
}  // namespace kelvorin::testing
