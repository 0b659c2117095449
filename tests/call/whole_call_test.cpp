#include <sys/stat.h>

#include "errors/errors.h"
#include "support/door_fixture.h"
#include "support/forwarding_files.h"

namespace kelvorin::testing {
namespace {

class WholeCallTest : public DoorTest {};

TEST_F(WholeCallTest, DepositOfTenAndQuitSavesAccountLogAndTime) {
  WriteQuickbbs();
  Type("\rD10\rYQ");
  EXPECT_EQ(Run(), 0);
  auto records = Records(AccountBytes());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(TrimRight(records[0].name), "JOHN SMITH");
  EXPECT_EQ(records[0].balance, 10);
  auto log = LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "12-23-2026");
  EXPECT_EQ(log[1].substr(8), " JOHN SMITH                          DEPOSIT   10");
  std::string exitinfo = ReadFile(BoardFile("EXITINFO.BBS"));
  ASSERT_EQ(exitinfo.size(), 453u);
  // 45 + 1 from the drop file, one minute counted, 10 deposited: 35 left.
  EXPECT_EQ(static_cast<std::uint8_t>(exitinfo[435]), 35);
  EXPECT_EQ(static_cast<std::uint8_t>(exitinfo[387]), 10 + 1 + 10);
}

TEST_F(WholeCallTest, PcboardCallWritesPcboardSysBack) {
  std::string sys = PcboardSys{"mary jones", 'Y'}.Bytes();
  sys[54] = 7, sys[61] = 8;
  WriteFile(BoardFile("PCBOARD.SYS"), sys);
  WriteFile(BoardFile("PCBOARD.DAT"), PcboardDat("PCB BOARD", "pat sysop"));
  Type("\rD10\rYQ");
  EXPECT_EQ(Run("/PCB14"), 0);
  EXPECT_EQ(TrimRight(Row(1)).substr(32), "Kelvorin v1.41                     PCBoard 14.x");
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 10);
  EXPECT_EQ(TrimRight(Records(AccountBytes()).at(0).name), "MARY JONES");
  std::string expected = sys;
  expected[54] = 0, expected[55] = 0;
  expected[61] = 20, expected[62] = 0;  // 30 + 1 - 1 counted - 10 deposited
  expected[109] = 20, expected[110] = 0;
  EXPECT_EQ(ReadFile(BoardFile("PCBOARD.SYS")), expected);
  EXPECT_NE(PlainWire().find("MANAGER PAT SYSOP"), std::string::npos);
  EXPECT_NE(PlainWire().find("[Mary] Transaction: "), std::string::npos);
}

// Whoever may write the node directory cannot turn the write-back against
// the door's own files: a link or a FIFO under the temporary name is never
// followed, and a directory that takes no new file gets the time in place.
TEST_F(WholeCallTest, TheNodeDirectoryIsSharedGround) {
  for (const char* planted : {"link", "fifo", "no new file"}) {
    DoorHarness h(FakeFiles::Real);  // links, FIFOs and modes as Linux has them
    h.WriteQuickbbs();
    h.Accounts(RecordBytes("JOHN SMITH", 0));
    const std::string accounts = h.AccountBytes();
    const auto temporary = h.BoardFile("KELVORIN.$$$");
    struct NoNewFiles : ForwardingFiles {
      using ForwardingFiles::ForwardingFiles;
      int Open(const std::string& name, FileAccess access) override {
        // The node directory only: the door's own directory takes its journal.
        if (access == FileAccess::CreateNew && name.find("KELVORIN.$$$") != std::string::npos) Raise(kPermissionDenied);
        return real_.Open(name, access);
      }
    } readOnlyDirectory(*h.fake->files);
    if (std::string(planted) == "link") std::filesystem::create_symlink(h.WorkFile("KELVORIN.DAT"), temporary);
    if (std::string(planted) == "fifo") {
      ASSERT_EQ(mkfifo(temporary.c_str(), 0600), 0);
    }
    if (std::string(planted) == "no new file") h.door.platform.files = &readOnlyDirectory;
    h.Type("\rD10\rYQ");
    EXPECT_EQ(h.Run(), 0) << planted;
    EXPECT_EQ(Records(h.AccountBytes()).at(0).balance, 10) << planted;
    EXPECT_EQ(h.AccountBytes().size(), accounts.size()) << planted;
    EXPECT_FALSE(std::filesystem::is_symlink(h.BoardFile("EXITINFO.BBS"))) << planted;
    EXPECT_EQ(Int16In(h.ReadFile(h.BoardFile("EXITINFO.BBS")), 435), 35) << planted;
  }
}

// ENiGMA runs the door on a pseudo-terminal while its DORINFO says COM1:
// without a setting the serial port is not there, and the call ends before
// any account is opened or made.
TEST_F(WholeCallTest, ALineThatCannotBeOpenedOpensNoAccount) {
  WriteFile(BoardFile("DORINFO1.DEF"), Dorinfo{}.Text());
  Accounts(RecordBytes("MARY JONES", 5));
  const std::string before = AccountBytes();
  World().lineOpenFails = true;
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(ScreenText().find("Code #68)"), std::string::npos);
  EXPECT_EQ(AccountBytes(), before);
}

// Terminals of today ignore a form feed: the ANSI clear follows each one,
// to ANSI callers only, by default on today's boards (DOOR32.SYS, DOOR.SYS,
// a DORINFOx.DEF alone, Synchronet's); the DOS boards' callers get their
// bytes as they were. The setting decides either way.
struct AnsiClearCase {
  const char* board;
  const char* setting;
  const char* graphics;
  bool cleared;
};

class AnsiClearTest : public DoorTest, public ::testing::WithParamInterface<AnsiClearCase> {};

TEST_P(AnsiClearTest, FollowsEachFormFeedOnTodaysBoardsOrWhenSet) {
  const AnsiClearCase& c = GetParam();
  Dorinfo d;
  d.graphics = c.graphics;
  const std::string kind = c.board;
  if (kind == "QuickBBS" || kind == "Synchronet") WriteQuickbbs(d);
  if (kind == "Synchronet") World().settings["SBBSNODE"] = board.path.string();
  if (kind == "DORINFO1.DEF") WriteFile(BoardFile("DORINFO1.DEF"), d.Text());
  if (kind == "DOOR32.SYS")
    WriteFile(BoardFile("DOOR32.SYS"),
              std::string("2\n7\n38400\nMystic 1.10\n1\nJohn Smith\njs\n10\n40\n") + c.graphics + "\n1\n");
  if (c.setting) World().settings["KELVORIN_ANSI_CLEAR"] = c.setting;
  Type("\rQ");
  EXPECT_EQ(Run(), 0) << ScreenText();
  const std::string wire = WireText();
  ASSERT_NE(wire.find('\x0c'), std::string::npos);
  EXPECT_EQ(wire.find("\x0c\x1b[2J\x1b[H") != std::string::npos, c.cleared);
  EXPECT_EQ(wire.find("\x1b[2J") != std::string::npos, c.cleared);
}

INSTANTIATE_TEST_SUITE_P(
    Callers, AnsiClearTest,
    ::testing::Values(AnsiClearCase{"QuickBBS", nullptr, "1", false}, AnsiClearCase{"QuickBBS", "on", "1", true},
                      AnsiClearCase{"QuickBBS", "on", "0", false}, AnsiClearCase{"DOOR32.SYS", nullptr, "1", true},
                      AnsiClearCase{"DOOR32.SYS", "off", "1", false}, AnsiClearCase{"DOOR32.SYS", nullptr, "0", false},
                      AnsiClearCase{"DORINFO1.DEF", nullptr, "1", true},
                      AnsiClearCase{"Synchronet", nullptr, "1", true}));

}  // namespace
}  // namespace kelvorin::testing

namespace kelvorin::testing {
namespace {

// Two nodes start calls for one new caller at once: the other node appends
// the record between this call's look-up and its ledger. One record.
TEST(TwoNodesTest, OneNewCallerOnTwoNodesMakesOneRecord) {
  DoorHarness h;
  h.WriteQuickbbs();
  h.Accounts(RecordBytes("MARY JONES", 5));
  struct OtherNodeFirst : ForwardingFiles {
    DoorHarness& harness;
    bool appended = false;
    OtherNodeFirst(Files& real, DoorHarness& h) : ForwardingFiles(real), harness(h) {}
    void Lock(int handle, std::int64_t offset, std::int64_t length, bool exclusive) override {
      if (exclusive && !appended) {
        appended = true;
        harness.Accounts(harness.AccountBytes() + RecordBytes("JOHN SMITH", 0));
      }
      real_.Lock(handle, offset, length, exclusive);
    }
  } files(*h.fake->files, h);
  h.door.platform.files = &files;
  h.Type("\rD10\rYQ");
  EXPECT_EQ(h.Run(), 0);
  const auto records = Records(h.AccountBytes());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].balance, 10);
}

}  // namespace
}  // namespace kelvorin::testing

namespace kelvorin::testing {
namespace {

// Kelvorin.LOG is never written through a link: a linked log's target is
// not truncated, and a dangling one's is not made.
TEST(OwnFilesTest, TheLogIsNeverWrittenThroughALink) {
  for (const bool dangling : {false, true}) {
    DoorHarness h(FakeFiles::Real);
    h.WriteQuickbbs();
    h.Accounts(RecordBytes("JOHN SMITH", 0));
    const auto target = h.board.path / "elsewhere.txt";
    if (!dangling) WriteFile(target, "another day's text\r\n");
    std::filesystem::create_symlink(target, h.work.path / "Kelvorin.LOG");
    h.Type("\rQ");
    EXPECT_EQ(h.Run(), 1) << dangling;
    EXPECT_EQ(std::filesystem::exists(target), !dangling);
    if (!dangling) {
      EXPECT_EQ(ReadFile(target), "another day's text\r\n");
    }
  }
}

// A call that only quits changes nothing and so writes nothing in the
// door's directory, which may then be read-only.
TEST(OwnFilesTest, ACallThatChangesNothingNeedsNoWritableDirectory) {
  DoorHarness h;
  h.WriteQuickbbs();
  h.Accounts(RecordBytes("JOHN SMITH", 12));
  h.WriteFile(h.work.path / "Kelvorin.LOG", "12-23-2026\r\n");
  struct ReadOnlyDirectory : ForwardingFiles {
    using ForwardingFiles::ForwardingFiles;
    int Open(const std::string& name, FileAccess access) override {
      if (access == FileAccess::CreateNew && name.find("KELVORIN.JNL") != std::string::npos) Raise(kPermissionDenied);
      return real_.Open(name, access);
    }
  } files(*h.fake->files);
  h.door.platform.files = &files;
  h.Type("\rQ");
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(Records(h.AccountBytes()).at(0).balance, 12);
}

}  // namespace
}  // namespace kelvorin::testing

namespace kelvorin::testing {
namespace {

// A directory planted under one of the door's own names, or a link at its
// journal, is set aside or passed over, never obeyed, and blocks nothing.
TEST(OwnFilesTest, ThingsPlantedUnderTheDoorsOwnNamesBlockNothing) {
  DoorHarness h(FakeFiles::Real);
  h.WriteQuickbbs();
  h.Accounts(RecordBytes("JOHN SMITH", 0));
  std::filesystem::create_directory(h.BoardFile("KELVORIN.$$$"));
  std::filesystem::create_directory(h.BoardFile("KELVORIN.RE$"));
  std::filesystem::create_symlink(h.WorkFile("KELVORIN.DAT"), h.work.path / "KELVORIN.JNL");
  h.Type("\rD10\rYQ");
  EXPECT_EQ(h.Run(), 0) << h.ScreenText();
  EXPECT_EQ(Records(h.AccountBytes()).at(0).balance, 10);
  EXPECT_EQ(Int16In(h.ReadFile(h.BoardFile("EXITINFO.BBS")), 435), 35);
  EXPECT_TRUE(std::filesystem::is_directory(h.BoardFile("KELVORIN.$$$.1")));
  EXPECT_NE(h.World().errorOutput.find("KELVORIN.$$$ was in the door's way and is now "), std::string::npos)
      << h.World().errorOutput;
  EXPECT_FALSE(std::filesystem::is_symlink(h.work.path / "KELVORIN.JNL"));  // passed over, and made anew
  EXPECT_FALSE(h.JournalToFinish(h.work.path / "KELVORIN.JNL"));
}

}  // namespace
}  // namespace kelvorin::testing
