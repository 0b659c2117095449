#pragma once
// The sysop's 80x25 PC text screen as a model: cells of (byte, attribute), a
// cursor and its shape, and the DOS console's character output with an ANSI
// driver. The door reads and writes only this model; a Display shows it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvorin {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t attribute = 7;
};

struct Screen {
  std::array<Cell, kScreenColumns * kScreenRows> cells{};
  int row = 0;  // 0-based
  int column = 0;
  std::uint8_t attribute = 7;  // what the character output writes with
  bool bold = false;
  int cursorTop = 6;  // cursor shape, scan lines 0..7
  int cursorBottom = 7;
  bool cursorVisible = true;
  int savedRow = 0;
  int savedColumn = 0;
  // ANSI parser: 0 plain, 1 after ESC, 2 inside "ESC [".
  int ansiState = 0;
  std::string ansiParameters;
};

Cell& CellAt(Screen& screen, int row, int column);
const Cell& CellAt(const Screen& screen, int row, int column);

// The console's character output: CR, LF, BEL, ANSI sequences and printable
// bytes, wrapping at the right edge and scrolling the whole screen at the
// bottom.
void ConsolePut(Screen& screen, std::uint8_t byte);
void ConsoleWrite(Screen& screen, std::string_view bytes);

// Scrolls rows top..bottom, columns left..right (0-based, inclusive) up by
// `lines`, filling with blanks in `attribute`; 0 lines blanks the rectangle.
void ScrollUp(Screen& screen, int left, int top, int right, int bottom, int lines, std::uint8_t attribute);
void ClearScreen(Screen& screen, std::uint8_t attribute);

// One row's bytes, 80 of them, for reading the screen back.
std::string RowText(const Screen& screen, int row);

}  // namespace kelvorin
