// Odd command tails and line settings: each ends in the documented behaviour
// or a clear error report, never a crash.
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class OddTailTest : public DoorTest {};

TEST_F(OddTailTest, Table) {
  struct Case {
    const char* switches;
    int exitCode;
    const char* shows;  // on the report, or what a call that goes on says of its switches
  } cases[] = {
      {"/G99999", 1, "error 6 \""},
      {"/LOCKED99999999999", 1, "error 6 \""},
      {"/L32767 /T2", 1, "error 6 \""},
      {"/G100/L20/T5 /LOCKED38400", 0, ""},
      // No casino, no lottery; said once each.
      {"/G-5 /L-3 /G-5", 0, "Kelvorin: \"/G-5\" takes a number, 0 or more\nKelvorin: \"/L-3\" takes a number"},
      {"/L0 /T-5", 0, "\"/T-5\" takes a number"},       // a negative price is harmless without a lottery
      {"/GABC/LXYZ/T", 0, "\"/GABC\" takes a number"},  // glued switches, no numbers
      {"/X /LOCKEDFAST", 0, "\"/X\" is not a switch of the door; passed over\nKelvorin: \"/LOCKEDFAST\" takes a speed"},
      {"-G100", 0, "\"-G100\" is not a switch of the door (switches start with \"/\"); passed over"},
      {"/g100/l20/t5/pcb14x", 1, "error 53 \""},  // PCBoard files are missing
      {"  /T 7", 0, "\"7\" is not a switch"},
  };
  for (const Case& c : cases) {
    DoorHarness h;
    h.WriteQuickbbs();
    h.World().screenShown = false;
    h.Press("\x1b", 5);
    EXPECT_EQ(h.Run(c.switches), c.exitCode) << c.switches;
    EXPECT_NE(h.World().errorOutput.find(c.shows), std::string::npos) << c.switches;
    if (c.exitCode == 0 && *c.shows == '\0') {
      EXPECT_EQ(h.World().errorOutput, "") << c.switches;
    }
  }
}

TEST_F(OddTailTest, DataPathsThatFindNoDropFiles) {
  for (const char* tail : {"\\NO\\SUCH\\BOARD", "/tmp/with blanks/board /G5"}) {
    DoorHarness h;
    h.World().screenShown = false;
    EXPECT_EQ(h.RunTail(tail), 1) << tail;
    EXPECT_NE(h.World().errorOutput.find(": error "), std::string::npos) << tail;
  }
}

}  // namespace
}  // namespace kelvorin::testing
