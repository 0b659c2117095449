#include "call/start_up.h"

#include <algorithm>

#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class StartUpTest : public DoorTest {};

TEST_F(StartUpTest, CommandTails) {
  struct Case {
    const char* tail;
    const char* dataPath;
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
  };
  for (const Case& c : cases) {
    Door d;
    d.platform = fake->platform;
    Mode mode = ReadCommandLine(d, c.tail);
    EXPECT_EQ(d.board.dataPath, c.dataPath) << c.tail;
    EXPECT_EQ(d.switches.houseLimit, c.house) << c.tail;
    EXPECT_EQ(d.switches.lotterySize, c.lottery) << c.tail;
    EXPECT_EQ(d.switches.ticketCost, c.ticket) << c.tail;
    EXPECT_EQ(d.switches.lockedBaud, c.locked) << c.tail;
    EXPECT_EQ(d.switches.pcBoardMode, c.pcb != 0) << c.tail;
    EXPECT_EQ(d.switches.lotteryOn, c.lottery > 0) << c.tail;
    EXPECT_EQ(d.switches.inactivityLimit, 120);
    EXPECT_EQ(mode, c.mode) << c.tail;
  }
}

TEST_F(StartUpTest, SettingsOutOfRangeAndUnsafeLotteriesEndInTheOverflowReport) {
  for (const char* switches : {"/G40000", "/L5000 /T10", "/L10 /T-5"}) {
    Door d;
    d.platform = fake->platform;
    World().errorOutput.clear();
    World().screenShown = false;
    WriteQuickbbs();
    std::string path = board.path.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    EXPECT_EQ(RunProgram(d, path + " " + switches), 1) << switches;
    EXPECT_NE(World().errorOutput.find("error 6 \""), std::string::npos) << switches;
    EXPECT_NE(World().errorOutput.find("\"Overflow\""), std::string::npos) << switches;
  }
}

}  // namespace
}  // namespace kelvorin::testing
