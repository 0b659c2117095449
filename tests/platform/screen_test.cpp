// The sysop's screen as a model: the console's character output with its
// ANSI driver, read back cell by cell.
#include "platform/screen.h"

#include <gtest/gtest.h>

namespace kelvorin::testing {
namespace {

// The bracket closes the hex escape, so digits in the literal joined after it, as in ESC "31;44m",
// cannot be read as part of it.
#define ESC "\x1b["

// Row and column count from 0, while the H sequence counts from 1: "3;10H" ends at row 2, column
// 9.
struct Case {
  const char* name;
  const char* bytes;
  int row;
  int column;
  // Background in the high digit, foreground in the low: 31;44 is red on blue, 4 and 1 in the PC's
  // order, so 0x14.
  std::uint8_t attribute;  // the screen's, after the bytes
  const char* firstRow;    // its text, right-trimmed
};

// On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
std::string Trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }

TEST(ScreenTest, TheConsoleOutputAsAnsiSysDoesIt) {
  const Case cases[] = {
      {"plain bytes move the cursor", "abc", 0, 3, 0x07, "abc"},
      {"CR goes back, LF goes down", "abc\rX\n", 1, 1, 0x07, "Xbc"},
      {"the bell is heard, not shown", "a\ab", 0, 2, 0x07, "ab"},
      {"ANSI colours in the PC's order",
       ESC "31;44m"
           "r",
       0, 1, 0x14, "r"},
      {"bold is the bright half", ESC "1;32m", 0, 0, 0x0A, ""},
      {"0 resets, 39 and 49 are the defaults", ESC "1;33;41m" ESC "0m" ESC "35;46m" ESC "39;49m", 0, 0, 0x07, ""},
      {"H places the cursor, from 1", ESC "3;10H", 2, 9, 0x07, ""},
      {"f is H, no parameter is 1", ESC "5;5f" ESC "H", 0, 0, 0x07, ""},
      {"moves stop at the edges", ESC "99B" ESC "99C" ESC "200A" ESC "D", 0, 78, 0x07, ""},
      {"s saves and u restores", ESC "2;2H" ESC "s" ESC "9;9H" ESC "u", 1, 1, 0x07, ""},
      {"K erases to the line's end", "abcdef" ESC "4D" ESC "K", 0, 2, 0x07, "ab"},
      {"1K erases to the cursor", "abcdef" ESC "3D" ESC "1K", 0, 3, 0x07, "    ef"},
      {"2J blanks all and goes home", "abc\r\nxyz" ESC "2J", 0, 0, 0x07, ""},
      {"a lone ESC is shown", "\x1bx", 0, 2, 0x07, "\x1bx"},
      {"the 80th column wraps", "01234567890123456789012345678901234567890123456789012345678901234567890123456789z", 1,
       1, 0x07, "01234567890123456789012345678901234567890123456789012345678901234567890123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new screen for each case: colours, cursor and saved position cannot leak into the next.
    Screen screen;
    ConsoleWrite(screen, c.bytes);
    EXPECT_EQ(screen.row, c.row);
    EXPECT_EQ(screen.column, c.column);
    EXPECT_EQ(screen.attribute, c.attribute);
    EXPECT_EQ(Trimmed(RowText(screen, 0)), c.firstRow);
  }
}

TEST(ScreenTest, ALineFeedOnTheLastRowScrollsTheWholeScreen) {
  Screen screen;
  ConsoleWrite(screen, "top\r\n");
  // The cursor starts on row 1, so all but the last of these line feeds only reach the bottom row;
  // the last one scrolls "top" away.
  for (int row = 1; row < kScreenRows; ++row) ConsoleWrite(screen, "\n");
  EXPECT_EQ(Trimmed(RowText(screen, 0)), "");
  EXPECT_EQ(screen.row, kScreenRows - 1);
  ConsoleWrite(screen, ESC "44mx\n");  // the new row takes the colour in force
  EXPECT_EQ(Trimmed(RowText(screen, kScreenRows - 2)), "x");
  // Column 0 of the new row was never written, so 0x17, blue behind the default 7, can come only
  // from the scroll.
  EXPECT_EQ(CellAt(screen, kScreenRows - 1, 0).attribute, 0x17);
}

TEST(ScreenTest, ScrollingARectangleLeavesTheRestAlone) {
  Screen screen;
  for (int row = 0; row < 4; ++row) ConsoleWrite(screen, std::string(10, static_cast<char>('a' + row)) + "\r\n");
  // Columns 2 to 5 of rows 0 to 3, both ends included, move up one line; the emptied row 3 takes
  // 0x1F.
  ScrollUp(screen, 2, 0, 5, 3, 1, 0x1F);
  EXPECT_EQ(Trimmed(RowText(screen, 0)), "aabbbbaaaa");
  EXPECT_EQ(Trimmed(RowText(screen, 2)), "ccddddcccc");
  EXPECT_EQ(Trimmed(RowText(screen, 3)), "dd    dddd");
  EXPECT_EQ(CellAt(screen, 3, 2).attribute, 0x1F);
  ScrollUp(screen, 0, 0, 9, 1, 0, 0x07);  // 0 lines blanks the rectangle
  EXPECT_EQ(Trimmed(RowText(screen, 1)), "");
  // Row 2 lies just below the blanked rows 0 and 1, and keeps its text.
  EXPECT_EQ(Trimmed(RowText(screen, 2)), "ccddddcccc");
}

}  // namespace
}  // namespace kelvorin::testing
