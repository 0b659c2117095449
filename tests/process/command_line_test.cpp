// The command line and the first errors as a sysop on Linux meets them: the
// usage, the version, a wrong switch, an unreadable node directory, and a
// board's standard I/O where the reports must reach the board's log.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/door_fixture.h"
#include "support/process.h"

namespace kelvorin::testing {
namespace {

class CommandLineTest : public DoorTest {
 protected:
  CommandLineTest() : DoorTest(FakeFiles::Real) {}  // the executable runs on the disk
  std::string BoardPath() const { return board.path.string(); }
  std::filesystem::path Log() const { return work.path / "board.log"; }
  std::string LogSetting() const { return "KELVORIN_ERROR_LOG=" + Log().string(); }
};

TEST_F(CommandLineTest, HelpAndVersionOnStandardOutput) {
  for (const char* word : {"--help", "-h"}) {
    Outcome o = RunHeadless({word}, work.path);
    EXPECT_EQ(o.exitCode, 0) << word;
    EXPECT_TRUE(o.output.starts_with("Usage: kelvorin <data path> [switches]")) << o.output;
    for (const char* listed : {"/LOCKED<baud>", "KELVORIN_SYNC", "KELVORIN_COM0 .. KELVORIN_COM9", "kelvorin.conf",
                               "Kelvorin.DAT", "man kelvorin"})
      EXPECT_NE(o.output.find(listed), std::string::npos) << listed;
    EXPECT_EQ(o.errors, "") << word;
  }
  for (const char* word : {"--version", "-V"}) {
    Outcome o = RunHeadless({word}, work.path);
    EXPECT_EQ(o.exitCode, 0) << word;
    EXPECT_EQ(o.output, "kelvorin 1.41\nKelvorin v1.41 - a time bank door of the Kelvorin project\n");
    EXPECT_EQ(o.errors, "");
  }
}

TEST_F(CommandLineTest, NoArgumentIsTheUsageOnStandardErrorAndExitTwo) {
  Outcome o = RunHeadless({}, work.path);
  EXPECT_EQ(o.exitCode, 2);
  EXPECT_EQ(o.output, "");
  EXPECT_TRUE(o.errors.starts_with("Usage: kelvorin")) << o.errors;
}

// An option the door does not know is answered as a Unix program answers
// it, not with the DOS report of a data path not found.
TEST_F(CommandLineTest, AnUnknownOptionIsTheUsageOnStandardErrorAndExitTwo) {
  for (const char* word : {"--bogus", "-x"}) {
    Outcome o = RunHeadless({word}, work.path);
    EXPECT_EQ(o.exitCode, 2) << word;
    EXPECT_EQ(o.output, "") << word;
    EXPECT_TRUE(o.errors.starts_with(std::string("kelvorin: unknown option ") + word + "\nUsage: kelvorin"))
        << o.errors;
    EXPECT_EQ(o.errors.find("error 76"), std::string::npos) << o.errors;
  }
}

// On a board's standard I/O: the call goes on, and the board's log says
// what was passed over.
TEST_F(CommandLineTest, AWrongSwitchIsSaidInTheBoardsLogAndTheCallGoesOn) {
  WriteQuickbbs();
  Accounts(RecordBytes("JOHN SMITH", 50));
  Outcome o = CallOnStandardIo({BoardPath(), "/G100", "/X", "-L5"}, work.path, "\rQ", {LogSetting()});
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_NE(o.output.find("Transaction: "), std::string::npos) << o.output;
  EXPECT_EQ(o.output.find("passed over"), std::string::npos);
  EXPECT_EQ(ReadFile(Log()),
            "Kelvorin: \"/X\" is not a switch of the door; passed over\n"
            "Kelvorin: \"-L5\" is not a switch of the door (switches start with \"/\"); passed over\n");
}

// The report with its number, and beside it the directory and the reason.
// Root reads every directory: the door then runs as nobody.
TEST_F(CommandLineTest, AnUnreadableNodeDirectoryIsNamedWithItsReason) {
  WriteQuickbbs();
  ASSERT_EQ(chmod(board.path.c_str(), 0), 0);
  ASSERT_EQ(chmod(work.path.c_str(), 0777), 0);
  // A copy of the door where nobody reaches it: the build directory may not be.
  const std::filesystem::path copy = work.path / "kelvorin";
  std::filesystem::copy_file(KELVORIN_EXE, copy);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(121);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err[1], 2);
    if (chdir(work.path.c_str()) != 0) _exit(120);
    execl(copy.c_str(), copy.c_str(), BoardPath().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  const std::string errors = ReadAll(err[0], 10'000);
  close(err[0]);
  EXPECT_EQ(Wait(pid), 1);
  chmod(board.path.c_str(), 0700);
  EXPECT_NE(errors.find("error 53 \""), std::string::npos) << errors;
  EXPECT_NE(errors.find("\": cannot read the directory " + std::filesystem::canonical(board.path).string() +
                        ": Permission denied\n"),
            std::string::npos)
      << errors;
}

// A board that gives the door its standard I/O and no setting: from the
// first moment, the report goes to the board's log, and the caller reads
// one plain line.
TEST_F(CommandLineTest, OnAStdioBoardAMissingDropFileIsReportedInTheLogNotToTheCaller) {
  Outcome o = CallOnStandardIo({BoardPath()}, work.path, "", {LogSetting()});
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_EQ(o.output, "\nThe bank is closed for now; the sysop has been told.\n");
  const std::string log = ReadFile(Log());
  EXPECT_NE(log.find("error 53 \""), std::string::npos) << log;
  EXPECT_NE(log.find("\": cannot find EXITINFO.BBS in " + std::filesystem::canonical(board.path).string()),
            std::string::npos)
      << log;
}

// The sysop tries the door at the prompt, on the bank of the working
// directory, with no board.
TEST_F(CommandLineTest, ALocalCallOnTheSysopsTerminal) {
  Accounts(RecordBytes("SAM SYSOP", 40));
  Outcome o = RunOnTerminal({"--local", "Sam", "Sysop"}, work.path, {"\r", "D", "Q"});
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_NE(o.output.find("A local test has no board"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("Sam Sysop"), std::string::npos);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 40);
}

// The sysop runs the editor as root in the working directory of the board's
// user (here nobody): the files it makes are that user's, and the board's
// next call, as that user, commits.
TEST_F(CommandLineTest, TheEditorRunAsRootLeavesTheBanksFilesToTheBoardsUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t kNobody = 65534;
  WriteQuickbbs();
  Accounts(RecordBytes("JOHN SMITH", 50));
  // A copy of the door where nobody reaches it: the build directory may not be.
  const std::filesystem::path copy = work.path / "kelvorin";
  std::filesystem::copy_file(KELVORIN_EXE, copy);
  for (const std::filesystem::path& path : {work.path, board.path, work.path / "KELVORIN.DAT", copy,
                                            board.path / "DORINFO1.DEF", board.path / "EXITINFO.BBS"})
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << path;

  Outcome edit = RunOnTerminal({"EDIT"}, work.path, {"\r", "25\r", "\x1b"});
  EXPECT_EQ(edit.exitCode, 0) << edit.output;
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 25);
  for (const auto& entry : std::filesystem::directory_iterator(work.path)) {
    struct stat st {};
    ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody) << entry.path();
  }

  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pair[0]);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(121);
    dup2(pair[1], 0);
    dup2(pair[1], 1);
    dup2(pair[1], 2);
    if (chdir(work.path.c_str()) != 0) _exit(120);
    setenv("KELVORIN_COM1", "stdio", 1);
    execl(copy.c_str(), copy.c_str(), BoardPath().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pair[1]);
  const std::string keys = "\rD5\rYQ";
  EXPECT_EQ(write(pair[0], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  const std::string caller = ReadAll(pair[0], 20'000);
  close(pair[0]);
  EXPECT_EQ(Wait(pid), 0) << caller;
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 30) << caller;
  EXPECT_EQ(caller.find("The bank is closed"), std::string::npos) << caller;
}

}  // namespace
}  // namespace kelvorin::testing
