#include "terminal/window.h"

#include <algorithm>

namespace kelvorin {

namespace {

void WriteByte(Terminal terminal, std::uint8_t byte) {
  Screen& s = *terminal.platform.screen;
  const LocalWindow& w = terminal.session.window;
  switch (byte) {
    case 9: {
      int column = (s.column / 8) * 8 + 8;
      s.column = column > w.right ? w.right : column;
      return;
    }
    case 8:
      // A cursor moved outside the window by an escape sequence counts as
      // being on its edge.
      if (s.column > w.left) {
        --s.column;
      } else if (s.row > w.top) {
        s.column = w.right;
        --s.row;
      }
      CellAt(s, s.row, s.column).byte = ' ';
      return;
    case 12: {
      std::uint8_t attribute = CellAt(s, s.row, s.column).attribute;
      ScrollUp(s, w.left, w.top, w.right, w.bottom, 0, attribute);
      s.row = w.top;
      s.column = w.left;
      return;
    }
    case 255: byte = ' '; break;
    default: break;
  }
  ConsolePut(s, byte);
  if (s.column > w.right) {
    s.column = w.left;
    ++s.row;
  }
  if (s.column < w.left) s.column = w.left;
  if (s.row > w.bottom) {
    s.row = w.bottom;
    std::uint8_t attribute = CellAt(s, s.row, s.column).attribute;
    ScrollUp(s, w.left, w.top, w.right, w.bottom, 1, attribute);
  }
}

// A byte the console shows as it is, with no rule of its own.
bool IsPlain(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte >= 32 && byte != 255;
}

// Most of what the door writes is plain text inside the window: such a run
// goes into the row's cells at once, as WriteByte would put it there byte by
// byte, stopping before the row's last column (where wrapping begins).
// Gives how many bytes it took; 0 when the next byte needs WriteByte.
std::size_t CopyPlainRun(Terminal terminal, std::string_view text) {
  Screen& s = *terminal.platform.screen;
  const LocalWindow& w = terminal.session.window;
  const int last = std::min<int>(w.right, kScreenColumns - 1);
  if (s.ansiState != 0 || s.row < w.top || s.row > w.bottom || s.column < w.left || s.column >= last) return 0;
  const auto room = static_cast<std::size_t>(last - s.column);
  std::size_t n = 0;
  while (n < room && n < text.size() && IsPlain(text[n])) ++n;
  Cell* cells = &CellAt(s, s.row, s.column);
  for (std::size_t k = 0; k < n; ++k) cells[k] = Cell{static_cast<std::uint8_t>(text[k]), s.attribute};
  s.column += static_cast<int>(n);
  return n;
}

}  // namespace

void SetWindow(Terminal terminal, int left, int top, int right, int bottom) {
  terminal.session.window =
      LocalWindow{static_cast<std::uint8_t>((left & 0xFF) - 1), static_cast<std::uint8_t>((top & 0xFF) - 1),
                  static_cast<std::uint8_t>((right & 0xFF) - 1), static_cast<std::uint8_t>((bottom & 0xFF) - 1)};
}

void WriteWindow(Terminal terminal, std::string_view text, int& column, int& row) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t copied = CopyPlainRun(terminal, text.substr(i));
    if (copied > 0) {
      i += copied;
      continue;
    }
    WriteByte(terminal, static_cast<std::uint8_t>(text[i++]));
  }
  column = CursorColumn(terminal);
  row = CursorRow(terminal);
}

void WriteWindow(Terminal terminal, std::string_view text) {
  int column = 0;
  int row = 0;
  WriteWindow(terminal, text, column, row);
}

void TickDelay(Terminal terminal, int ticks) {
  ticks &= 0xFF;
  if (ticks == 0) return;
  terminal.platform.waiter->Wait(std::chrono::microseconds(static_cast<std::int64_t>(ticks * 1'000'000 / 18.2)),
                                 Wake::Never);
}

void PlaceCursor(Terminal terminal, int column, int row) {
  terminal.platform.screen->column = column - 1;
  terminal.platform.screen->row = row - 1;
}

int CursorColumn(const Terminal& terminal) { return terminal.platform.screen->column + 1; }
int CursorRow(const Terminal& terminal) { return terminal.platform.screen->row + 1; }

void ShowCursor(Terminal terminal, int topScanLine, int bottomScanLine) {
  Screen& s = *terminal.platform.screen;
  s.cursorTop = topScanLine;
  s.cursorBottom = bottomScanLine;
  s.cursorVisible = true;
}

}  // namespace kelvorin
