/*
 * Tests the built-in help in two ways: by running the door with a help command tail and reading
 * the local screen afterwards, and by comparing lines from the two page functions byte for byte.
 * Keys are queued with their times before the run starts. The first key passes the pause, and a
 * later one ends the second page.
 */
#include "sysop/documentation.h"

#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class DocumentationTest : public DoorTest {};

TEST_F(DocumentationTest, TwoPagesOnTheLocalScreen) {
  Press("x", 1);
  Press("\r", 2);
  EXPECT_EQ(RunTail("?"), 0);
  std::string screen = ScreenText();
  // The second page begins where "-- More --" stood.
  EXPECT_EQ(screen.find("-- More --"), std::string::npos);
  EXPECT_NE(screen.find("Version 1.41  - Official release of Kelvorin without direct screen writing\n\n"
                        "Usage (with a type 15 exit only):\n"),
            std::string::npos);
  EXPECT_NE(screen.find("To edit users accounts simply run Kelvorin.EXE EDITOR"), std::string::npos);
  EXPECT_EQ(World().screen.cursorTop, 7);
  EXPECT_EQ(static_cast<int>(Names(work.path).size()), 0);
}

TEST_F(DocumentationTest, PagesByteForByte) {
  auto first = DocumentationFirstPage();
  // ASSERT stops the test here on a wrong count, because the indexes up to 22 below would read
  // past the end.
  ASSERT_EQ(first.size(), 23u);
  EXPECT_EQ(first[0], ESC "37;40m");
  EXPECT_EQ(first[1].substr(0, 24), "Kelvorin " ESC "31mv1.41" ESC "37m");
  EXPECT_EQ(first[15], "Version 1.00\xE1 - Original Kelvorin beta release");
  EXPECT_EQ(first[21], ESC "31mVersion 1.41  - Official release of Kelvorin without direct screen writing");
  EXPECT_EQ(first[22], ESC "37m");
  auto second = DocumentationSecondPage();
  ASSERT_EQ(second.size(), 19u);
  EXPECT_EQ(second[10], "     Kelvorin.EXE E:\\QUICKBBS /G100 /L200 /T15");
  EXPECT_EQ(second[7], "          /PCB14        -> Use this for PCBoard 14.x; Needs PCBoard.DAT & .SYS");
}

TEST_F(DocumentationTest, EscapeOrInactivityAtThePauseEndsWithNothingWritten) {
  Press("\x1b", 3);
  EXPECT_EQ(RunTail("HELP"), 0);
  EXPECT_EQ(ScreenText().find("Usage"), std::string::npos);

  // With no key queued the pause has to give up by itself, after at least 120 simulated seconds.
  DoorHarness other;
  EXPECT_EQ(other.RunTail("DOCUMENTATION"), 0);  // nobody presses anything
  EXPECT_GE(other.World().now - other.At(0), Seconds(120));
  EXPECT_EQ(static_cast<int>(other.Names(other.work.path).size()), 0);
}

}  // namespace
}  // namespace kelvorin::testing
