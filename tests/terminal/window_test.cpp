/*
 * Checks the text window on the simulated 25-row screen: wrapping, scrolling, tabs, backspace,
 * form feed and escape sequences. Each test places the cursor, writes through WriteWindow and
 * compares the reported column and row with the cells. The fixture puts a mark in rows 1 and 25,
 * outside the window, so that a scroll or clear that reaches too far is noticed.
 */
#include "terminal/window.h"

#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class WindowTest : public DoorTest {
 protected:
  WindowTest() {
    CellAt(World().screen, 0, 5).byte = 'S';  // status rows
    CellAt(World().screen, 24, 5).byte = 'B';
    SetWindow(door, 1, 2, 80, 24);
  }
  void At(int column, int row) { PlaceCursor(door, column, row); }
};

TEST_F(WindowTest, TextPastTheBottomRightScrollsOnlyTheWindow) {
  At(1, 3);
  WriteWindow(door, "top");
  At(1, 24);
  int column = 0, row = 0;
  // The 80 x fill row 24 and the y wraps, which scrolls the window by one row: the x row moves to
  // 23 and the y starts the new row 24.
  WriteWindow(door, std::string(80, 'x') + "y", column, row);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(Row(24)[0], 'y');
  EXPECT_EQ(Row(23), std::string(80, 'x'));
  EXPECT_EQ(Row(2).substr(0, 3), "top");  // moved up from row 3
  EXPECT_EQ(Row(1)[5], 'S');
  EXPECT_EQ(Row(25)[5], 'B');
}

TEST_F(WindowTest, TabStopsCountFromTheScreenEdgeAndStopAtTheWindow) {
  struct Case {
    // Stops lie at columns 9, 17 and so on. From 75 the next would be 81, past the window, so the
    // cursor stops at 80.
    int from, to;
  } cases[] = {{1, 9}, {8, 9}, {9, 17}, {75, 80}, {80, 80}};
  for (const Case& c : cases) {
    At(c.from, 5);
    int column = 0, row = 0;
    WriteWindow(door, "\t", column, row);
    EXPECT_EQ(column, c.to) << c.from;
    EXPECT_EQ(row, 5);
  }
}

TEST_F(WindowTest, BackspaceBlanksAndWrapsToTheRowAbove) {
  At(1, 5);
  // Zero-based 3 and 79 are row 4, column 80, where a backspace from column 1 of row 5 lands.
  CellAt(World().screen, 3, 79) = Cell{'z', 0x1E};
  int column = 0, row = 0;
  WriteWindow(door, "\b", column, row);
  EXPECT_EQ(column, 80);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(CellAt(World().screen, 3, 79).byte, ' ');
  EXPECT_EQ(CellAt(World().screen, 3, 79).attribute, 0x1E);  // the cell keeps its colour
  // At the window's top left there is no row above, so the cursor stays and the cell under it is
  // blanked.
  At(1, 2);
  CellAt(World().screen, 1, 0).byte = 'q';
  WriteWindow(door, "\b", column, row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(Row(2)[0], ' ');
}

TEST_F(WindowTest, BackspaceAfterTheCursorLeftTheWindowStaysOnTheScreen) {
  SetWindow(door, 40, 5, 60, 10);
  At(40, 5);
  int column = 0, row = 0;
  // The sequences move the cursor to about column 20, row 2, outside the window, before the two
  // backspaces. The bounds guard against a position off the screen.
  WriteWindow(door, "\x1b[20D\x1b[3A\b\b", column, row);  // left of and above the window
  EXPECT_GE(column, 1);
  EXPECT_GE(row, 1);
}

TEST_F(WindowTest, FormFeedClearsTheWindowInTheColourUnderTheCursor) {
  At(10, 10);
  CellAt(World().screen, 9, 9).attribute = 0x17;
  int column = 0, row = 0;
  WriteWindow(door, "\x0c", column, row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(CellAt(World().screen, 12, 40).attribute, 0x17);
  EXPECT_EQ(Row(1)[5], 'S');
  EXPECT_EQ(Row(25)[5], 'B');
}

TEST_F(WindowTest, OtherRules) {
  At(7, 6);
  int column = 0, row = 0;
  WriteWindow(door, "", column, row);
  EXPECT_EQ(column, 7);
  EXPECT_EQ(row, 6);
  WriteWindow(door, "\xFF", column, row);
  EXPECT_EQ(column, 8);
  EXPECT_EQ(Row(6)[6], ' ');
  At(30, 24);
  WriteWindow(door, "end\r\n", column, row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 24);
  // The line feed on the bottom row scrolled the text up, so it is found on row 23, from index 29
  // for column 30.
  EXPECT_EQ(Row(23).substr(29, 3), "end");
  WriteWindow(door, "\x1b[32mG", column, row);
  EXPECT_EQ(CellAt(World().screen, 23, 0).attribute, 0x02);  // the colour took effect
}

TEST_F(WindowTest, TickDelayCountsTheLowEightBits) {
  std::int64_t start = World().now;
  TickDelay(door, 0);
  // 256 has eight zero low bits, so it waits no longer than 0. One tick is 1/18.2 second, about
  // 54945 microseconds.
  TickDelay(door, 256);
  EXPECT_EQ(World().now, start);
  TickDelay(door, 1);
  EXPECT_NEAR(static_cast<double>(World().now - start), 54945, 10);
}

}  // namespace
}  // namespace kelvorin::testing
