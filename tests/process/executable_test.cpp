// The real executable, run as a board or a sysop runs it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "support/door_fixture.h"
#include "support/process.h"

namespace kelvorin::testing {
namespace {

class ExecutableTest : public DoorTest {
 protected:
  ExecutableTest() : DoorTest(FakeFiles::Real) {}  // the executable runs on the disk
  std::string BoardPath() const { return board.path.string(); }
};

TEST_F(ExecutableTest, OverflowReportIsOneLineOnStandardErrorWhenHeadless) {
  Outcome o = RunHeadless({BoardPath(), "/G40000"}, work.path);
  EXPECT_EQ(o.exitCode, 1);
  // One plain line, as a board's log takes it.
  EXPECT_TRUE(o.errors.ends_with(" kelvorin node -: error 6 \"Overflow\"\n")) << o.errors;
  EXPECT_EQ(std::count(o.errors.begin(), o.errors.end(), '\n'), 1) << o.errors;
  EXPECT_EQ(o.errors.find('\x1b'), std::string::npos);
}

TEST_F(ExecutableTest, OverflowReportOnTheSysopsTerminal) {
  Outcome o = RunOnTerminal({BoardPath(), "/G40000"}, work.path);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.output.find("Overflow"), std::string::npos);
  EXPECT_NE(o.output.find("Code #6)"), std::string::npos);
}

TEST_F(ExecutableTest, MissingDropFilesAreReportedAsCode53) {
  Outcome o = RunHeadless({BoardPath()}, work.path);
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.errors.find("error 53 \""), std::string::npos);
  EXPECT_NE(o.errors.find("\"File Not Found\""), std::string::npos);
}

// The single Enter answers the pause between the pages. The three finds are asserted before they
// are compared because npos is the largest size_t, so a missing "-- More --" would otherwise pass
// as coming after the first page.
TEST_F(ExecutableTest, DocumentationOnTheTerminalTurnsThePageOnEnter) {
  Outcome o = RunOnTerminal({"?"}, work.path, {"\r"});
  EXPECT_EQ(o.exitCode, 0);
  std::size_t first = o.output.find("Kelvorin is a QuickBBS/PCBoard door");
  std::size_t more = o.output.find("-- More --");
  std::size_t second = o.output.find("Usage (with a type 15 exit only):");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(more, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, more);
  EXPECT_LT(more, second);
}

TEST_F(ExecutableTest, DocumentationWithoutATerminalWritesBothPagesAndEnds) {
  // Nobody can press Enter here, so a pause between the pages would show up as a run that takes
  // too long.
  auto began = std::chrono::steady_clock::now();
  Outcome o = RunHeadless({"?"}, work.path);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_NE(o.output.find("Kelvorin is a QuickBBS/PCBoard door"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("Questions and reports are welcome"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("Version 1.00\u00df"), std::string::npos);  // code page 437 shown as UTF-8
  EXPECT_EQ(o.output.find('\x1b'), std::string::npos);
}

// An empty bank ends the editor with 0 even without a terminal; once there is an account to edit,
// the same headless run exits with 1.
TEST_F(ExecutableTest, EditorWithoutAccounts) {
  Outcome o = RunHeadless({"EDIT"}, work.path);
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_NE(o.output.find("No user data present in Kelvorin.DAT at the moment"), std::string::npos) << o.output;
}

// Line settings that name no line end in a clear report, code 68.
// kelvorin CHECK run twice at once in one directory, as two machines run
// it on theirs: each sees the other's writes under the lock, and the last
// to finish leaves nothing behind. A check alone says so.
TEST_F(ExecutableTest, TwoChecksAtOnceSeeEachOthersWrites) {
  pid_t other = fork();
  if (other == 0) Exec({"CHECK"}, {}, work.path);
  const Outcome mine = RunHeadless({"CHECK"}, work.path);
  EXPECT_EQ(Wait(other), 0);
  EXPECT_EQ(mine.exitCode, 0) << mine.output << mine.errors;
  EXPECT_NE(mine.output.find("saw each other's every write under the lock at once (50 writes of this machine, 50 "
                             "of the other seen)"),
            std::string::npos)
      << mine.output;
  EXPECT_TRUE(Names(work.path).empty());
}

TEST_F(ExecutableTest, LineSettingsThatNameNoLine) {
  Dorinfo d;
  d.speed = "9600";
  WriteQuickbbs(d);
  for (const char* setting : {"/dev/no-such-device", "fd:99", "fd:abc", "telnet:/dev/ttyS0"}) {
    Outcome o = RunHeadless({BoardPath()}, work.path, {std::string("KELVORIN_COM1=") + setting});
    EXPECT_EQ(o.exitCode, 1) << setting;
    EXPECT_NE(o.errors.find("error 68 \""), std::string::npos) << setting << o.errors;
  }
  EXPECT_EQ(ReadFile(BoardFile("EXITINFO.BBS")), Exitinfo(10, "14:00", 45));
}

// A remote call whose line is the process's standard input and output, as a
// board hands a native door its caller.
class RemoteCallTest : public ExecutableTest {
 protected:
  // Types `keys` one by one, gives the caller time to read, and closes the
  // line after `closeAfterMs` (0: waits for the door to end).
  Outcome Call(const std::string& keys, int closeAfterMs = 0, const std::string& switches = "") {
    // With the default `switches` the list still carries an empty second argument.
    return CallOnSocket({BoardPath(), switches}, work.path, keys, {"KELVORIN_COM1=stdio"}, closeAfterMs);
  }
};

TEST_F(RemoteCallTest, DepositOfTenAndQuitWritesTheFilesAsABoardExpects) {
  Dorinfo d;
  d.graphics = "0";
  WriteQuickbbs(d, Exitinfo(10, "00:00", 45));
  Outcome o = Call("\rD10\rYQ");
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_NE(o.output.find("Returning you to the bulletin board from this door\r\n\r"), std::string::npos);
  auto records = Records(AccountBytes());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].balance, 10);
  auto log = LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].substr(8), " JOHN SMITH                          DEPOSIT   10");
  std::string exitinfo = ReadFile(BoardFile("EXITINFO.BBS"));
  ASSERT_EQ(exitinfo.size(), 453u);
  // 10 minutes already used plus 10 deposited make 20, and the call itself counts for one or two
  // more, hence 21 to 22.
  std::int16_t used = Int16In(exitinfo, 387);
  EXPECT_GE(used, 21);  // 10 before, the minutes counted, 10 deposited
  EXPECT_LE(used, 22);
  std::string expected = Exitinfo(10, "00:00", 45);
  // The two fields the door may change, two bytes each, are copied from the result into a fresh
  // image, so the comparison holds the other 449 of the 453 bytes to their old values.
  expected.replace(387, 2, exitinfo.substr(387, 2));
  expected.replace(435, 2, exitinfo.substr(435, 2));
  EXPECT_EQ(exitinfo, expected);  // nothing else changed
}

// The board starts the door in a directory of the board's, with a data
// path relative to it; the bank's files go where KELVORIN_BANK_DIR says,
// and REPORT reads them there.
TEST_F(RemoteCallTest, TheBanksFilesInADirectoryOfTheirOwn) {
  WriteQuickbbs(Dorinfo{}, Exitinfo(10, "00:00", 45));
  std::filesystem::create_directory(work.path / "bank");
  const std::string bank = "KELVORIN_BANK_DIR=" + (work.path / "bank").string();
  const Outcome call = CallOnSocket({board.path.filename().string()}, board.path.parent_path(), "\rD10\rYQ",
                                    {"KELVORIN_COM1=stdio", bank});
  EXPECT_EQ(call.exitCode, 0) << call.errors;
  EXPECT_EQ(Records(ReadFile(work.path / "bank" / "Kelvorin.DAT")).at(0).balance, 10);
  EXPECT_FALSE(std::filesystem::exists(work.path / "Kelvorin.DAT"));
  EXPECT_GE(Int16In(ReadFile(BoardFile("EXITINFO.BBS")), 387), 21);
  const Outcome report = RunHeadless({"REPORT"}, work.path, {"KELVORIN_BANK_DIR=bank"});
  EXPECT_EQ(report.exitCode, 0) << report.errors;
  EXPECT_NE(report.output.find("  1  JOHN SMITH                              10\n"), std::string::npos)
      << report.output;
}

// WWIV's user.lst while another WWIV process holds its flock and changes
// the caller's extratime itself (WWIV's own time bank): the door waits for
// the lock, and changes what the file holds once it has it.
TEST_F(RemoteCallTest, WwivsLockIsWaitedForAndTheFieldChangedUnderIt) {
  const std::filesystem::path users = board.path / "user.lst";
  std::string list(3 * 1024, '\x21');
  list.replace(2048, 31, std::string("MOONBEAM") + std::string(23, '\0'));
  PutFloat32(reinterpret_cast<std::uint8_t*>(&list[2048 + 872]), -120);
  WriteFile(users, list);
  WriteFile(BoardFile("door32.sys"), "0\n-1\n38400\nWWIV 5.7\n2\nMary Jones\nMOONBEAM\n50\n2400\n1\n1\n");
  std::vector<std::string> lines(32, "0");  // chain.txt: the user, the handle, the real name; 18 the data
  lines[0] = "2";
  lines[1] = "MOONBEAM";
  lines[2] = "Mary Jones";
  lines[17] = board.path.string();
  std::string chain;
  for (const std::string& line : lines) chain += line + "\n";
  WriteFile(BoardFile("chain.txt"), chain);
  Accounts(RecordBytes("MARY JONES", 5));

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = ::open(users.c_str(), O_RDWR);
    flock(fd, LOCK_EX);
    if (::write(ready[1], "x", 1) != 1) _exit(1);
    usleep(1'500'000);
    std::uint8_t bytes[4];
    PutFloat32(bytes, -60);
    if (pwrite(fd, bytes, 4, 2048 + 872) != 4) _exit(1);
    _exit(0);  // the lock goes with the process
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  const auto began = std::chrono::steady_clock::now();
  const Outcome call = CallOnSocket({board.path.string()}, work.path, "\rD10\rYQ", {"KELVORIN_COM1=stdio"});
  EXPECT_EQ(Wait(holder), 0);
  EXPECT_EQ(call.exitCode, 0) << call.errors;
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1500));
  const std::string after = ReadFile(users);
  EXPECT_FLOAT_EQ(GetFloat32(reinterpret_cast<const std::uint8_t*>(&after[2048 + 872])), -60 - 600);
  EXPECT_EQ(after.size(), list.size());
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 15);
}

TEST_F(RemoteCallTest, PcboardCallWritesPcboardSysBack) {
  std::string sys = PcboardSys{}.Bytes();
  // A nonzero start value makes the 0 expected at this offset proof that the door wrote the field.
  sys[54] = 7;
  WriteFile(BoardFile("PCBOARD.SYS"), sys);
  WriteFile(BoardFile("PCBOARD.DAT"), PcboardDat("X", "PAT SYSOP"));
  Outcome o = Call("\rW\rQ", 0, "/PCB14");
  EXPECT_EQ(o.exitCode, 0);
  std::string written = ReadFile(BoardFile("PCBOARD.SYS"));
  ASSERT_EQ(written.size(), 128u);
  EXPECT_EQ(written[54], 0);
  EXPECT_EQ(written[61], written[109]);
  EXPECT_GE(written[109], 29);
  EXPECT_LE(written[109], 30);
  std::string rest = sys;
  // Three two-byte fields are taken over from the result; the remaining 122 of 128 bytes must
  // match what the board wrote.
  rest.replace(54, 2, written.substr(54, 2));
  rest.replace(61, 2, written.substr(61, 2));
  rest.replace(109, 2, written.substr(109, 2));
  EXPECT_EQ(written, rest);
}

TEST_F(RemoteCallTest, CallerWhoClosesTheLineMidTransactionIsSaved) {
  Dorinfo d;
  d.graphics = "0";
  WriteQuickbbs(d, Exitinfo(0, "00:00", 45));
  WriteFile(work.path / "KELVORIN.DAT", RecordBytes("JOHN SMITH", 3));
  // The delay has to outlast the typing: if the line closed before the Y was handled, the deposit
  // would not be booked. With it confirmed, 3 + 5 gives the 8 expected below, and the unfinished
  // withdrawal takes nothing off.
  Outcome o = Call("\rD5\rYW", 3500);  // gone while asked how much to withdraw
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 8);
  EXPECT_NE(ReadFile(BoardFile("EXITINFO.BBS")), Exitinfo(0, "00:00", 45));
}

}  // namespace
}  // namespace kelvorin::testing
