/*
 * Checks how the command tail and the settings become the door's switches, data path, mode and
 * directories. The table tests call ReadCommandLine on a bare Door and compare its fields; the
 * others run a whole call and judge by the files and the error report. A bare Door needs its
 * platform, and any setting under test, in place before the tail is read.
 */
#include "call/start_up.h"

#include <algorithm>

#include "door/settings.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class StartUpTest : public DoorTest {};

TEST_F(StartUpTest, CommandTails) {
  struct Case {
    const char* tail;
    // The tail's first word, letter case kept, with a backslash added unless it ends in one; an
    // empty tail gives the backslash alone. A mode word is taken as a path too, so "help" gives
    // "help\".
    const char* dataPath;
    // Defaults are 0, 0 and 10. Fractions round to the nearest whole number, a half to the even
    // one: 2.5 gives 2 and 3.5 gives 4. /LOCKED must not be read as /L, so its rows stand with
    // /L200 on either side.
    int house, lottery, ticket;
    std::int32_t locked;
    int pcb;
    Mode mode;
  } cases[] = {
      {"", "\\", 0, 0, 10, 0, 0, Mode::Door},
      {"c:\\bbs /g100 /l200 /t15", "c:\\bbs\\", 100, 200, 15, 0, 0, Mode::Door},
      {"   C:\\BBS\\", "C:\\BBS\\", 0, 0, 10, 0, 0, Mode::Door},
      {"C:\\BBS /T", "C:\\BBS\\", 0, 0, 10, 0, 0, Mode::Door},  // a bare switch keeps its default
      {"C:\\BBS /T0", "C:\\BBS\\", 0, 0, 0, 0, 0, Mode::Door},
      {"C:\\BBS /G100/L200", "C:\\BBS\\", 100, 200, 10, 0, 0, Mode::Door},
      {"C:\\BBS /LOCKED19200 /L200", "C:\\BBS\\", 0, 0, 10, 19200, 0, Mode::Door},
      {"C:\\BBS /L200 /LOCKED19200", "C:\\BBS\\", 0, 200, 10, 19200, 0, Mode::Door},
      {"C:\\BBS /LOCKED96 /LOCKED00", "C:\\BBS\\", 0, 0, 10, 9600, 0, Mode::Door},
      {"C:\\BBS /LOCKED115200", "C:\\BBS\\", 0, 0, 10, 115200, 0, Mode::Door},
      {"C:\\BBS /G2.5 /L3.5", "C:\\BBS\\", 2, 4, 10, 0, 0, Mode::Door},
      {"C:\\BBS /Gabc", "C:\\BBS\\", 0, 0, 10, 0, 0, Mode::Door},
      {"C:\\BBS /pcb14", "C:\\BBS\\", 0, 0, 10, 0, -1, Mode::Door},
      {"C:\\HELPDESK", "C:\\HELPDESK\\", 0, 0, 10, 0, 0, Mode::Door},  // a mode word only as a word of its own
      {"\\SRV\\BBS\\CREDIT\\NODE1", "\\SRV\\BBS\\CREDIT\\NODE1\\", 0, 0, 10, 0, 0, Mode::Door},
      {"help", "help\\", 0, 0, 10, 0, 0, Mode::Documentation},
      {"?", "?\\", 0, 0, 10, 0, 0, Mode::Documentation},
      {"documentation", "documentation\\", 0, 0, 10, 0, 0, Mode::Documentation},
      {"D:\\EDITBBS", "D:\\EDITBBS\\", 0, 0, 10, 0, 0, Mode::Door},
      {"edit", "edit\\", 0, 0, 10, 0, 0, Mode::Editor},
      {"editor", "editor\\", 0, 0, 10, 0, 0, Mode::Editor},
      {"C:\\BBS HELP", "C:\\BBS\\", 0, 0, 10, 0, 0, Mode::Door},
      {"report", "report\\", 0, 0, 10, 0, 0, Mode::Report},
      {"REPORT --json /T5", "REPORT\\", 0, 0, 5, 0, 0, Mode::ReportJson},
      {"\\SRV\\REPORT", "\\SRV\\REPORT\\", 0, 0, 10, 0, 0, Mode::Door},
      // The bulletin's directory is no switch: /srv/t20 sets no ticket's price.
      {"bulletin /srv/t20/text /T7", "bulletin\\", 0, 0, 7, 0, 0, Mode::Bulletin},
  };
  for (const Case& c : cases) {
    // A new Door for each row, or a switch set by one tail would still stand in the next.
    Door d;
    d.platform = fake->platform;
    Mode mode = ReadCommandLine(d, c.tail);
    EXPECT_EQ(d.board.dataPath, c.dataPath) << c.tail;
    EXPECT_EQ(d.switches.houseLimit, c.house) << c.tail;
    EXPECT_EQ(d.switches.lotterySize, c.lottery) << c.tail;
    EXPECT_EQ(d.switches.ticketCost, c.ticket) << c.tail;
    EXPECT_EQ(d.switches.lockedBaud, c.locked) << c.tail;
    // The table's -1 only stands for true; the switch itself is a bool.
    EXPECT_EQ(d.switches.pcBoardMode, c.pcb != 0) << c.tail;
    EXPECT_EQ(d.switches.lotteryOn, c.lottery > 0) << c.tail;
    EXPECT_EQ(d.switches.inactivityLimit, 120);
    EXPECT_EQ(mode, c.mode) << c.tail;
  }
}

TEST_F(StartUpTest, TheBulletinsDirectoryIsTheCommandLinesElseTheSettings) {
  const struct {
    const char* tail;
    // Null leaves the setting out altogether. The tail's directory wins over it, and "." is the
    // fallback of the bulletin mode alone: a door call without the setting gets an empty string.
    const char* setting;  // KELVORIN_BULLETIN
    const char* directory;
  } cases[] = {
      {"BULLETIN /srv/bbs/Text", nullptr, "/srv/bbs/Text"},
      {"BULLETIN /srv/bbs/Text", "/elsewhere", "/srv/bbs/Text"},
      {"BULLETIN", "/elsewhere", "/elsewhere"},
      {"BULLETIN", nullptr, "."},
      {"C:\\BBS", "/elsewhere", "/elsewhere"},
      {"C:\\BBS", nullptr, ""},
  };
  for (const auto& c : cases) {
    Door d;
    d.platform = fake->platform;
    if (c.setting) d.switches.settings.values[kBulletinSetting] = c.setting;
    ReadCommandLine(d, c.tail);
    EXPECT_EQ(d.switches.bulletinDirectory, c.directory) << c.tail;
  }
}

// KELVORIN_BANK_DIR: the bank's files in a directory of their own, while
// the board's relative data path is taken where the board started the door.
TEST_F(StartUpTest, TheBanksDirectoryHoldsTheBanksFiles) {
  const std::filesystem::path bank = work.path / "bank";
  fake->memory->MakeDirectories(bank.string());
  World().settings[kBankDirectorySetting] = "bank";
  WriteQuickbbs();
  Type("\rD10\rYQ");
  // The path holds only from the working directory: taken from inside "bank", one level deeper, it
  // would lead to a board directory under work.path, which is not there.
  const std::string relativeBoard = "../" + board.path.filename().string();
  ASSERT_EQ(RunTail(relativeBoard), 0) << ScreenText();
  EXPECT_EQ(Records(ReadFile(bank / "Kelvorin.DAT")).at(0).balance, 10);
  for (const char* name : {"Kelvorin.LOG", "Kelvorin-2026-12.LOG", "KELVORIN.JNL"})
    EXPECT_TRUE(Exists(bank / name)) << name;
  // Nothing but the bank's directory may appear where the door was started, so a file made before
  // the change of directory would show here.
  EXPECT_EQ(Names(work.path), std::vector<std::string>{"bank"});
  EXPECT_EQ(Int16In(ReadFile(BoardFile("EXITINFO.BBS")), 435), 35);
}

TEST_F(StartUpTest, ABanksDirectoryThatIsNotThereIsError76) {
  World().settings[kBankDirectorySetting] = "/no/such/bank";
  WriteQuickbbs();
  EXPECT_NE(Run(), 0);
  EXPECT_NE(World().errorOutput.find("error 76"), std::string::npos) << World().errorOutput;
  EXPECT_NE(World().errorOutput.find("/no/such/bank"), std::string::npos) << World().errorOutput;
  // The call must not fall back to the working directory and start a new bank there.
  EXPECT_TRUE(Names(work.path).empty());
}

TEST_F(StartUpTest, SettingsOutOfRangeAndUnsafeLotteriesEndInTheOverflowReport) {
  // 40000 is past a 16-bit integer's 32767; 5000 times 10 is 50000, past it too, though each
  // number fits alone; and a price below 0 is refused once there is a lottery.
  for (const char* switches : {"/G40000", "/L5000 /T10", "/L10 /T-5"}) {
    Door d;
    d.platform = fake->platform;
    // World() is shared by the passes, so an earlier report left here would let a later pass
    // succeed without one of its own.
    World().errorOutput.clear();
    World().screenShown = false;
    WriteQuickbbs();
    std::string path = board.path.string();
    // A slash starts a switch even in the middle of a word, as in /G100/L200, so a Linux path left
    // as it is would be read as switches.
    std::replace(path.begin(), path.end(), '/', '\\');
    EXPECT_EQ(RunProgram(d, path + " " + switches), 1) << switches;
    EXPECT_NE(World().errorOutput.find("error 6 \""), std::string::npos) << switches;
    EXPECT_NE(World().errorOutput.find("\"Overflow\""), std::string::npos) << switches;
  }
}

}  // namespace
}  // namespace kelvorin::testing
