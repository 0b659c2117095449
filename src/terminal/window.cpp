#include "terminal/window.h"

namespace kelvorin {

namespace {

void WriteByte(Door& door, std::uint8_t byte) {
  Screen& s = *door.platform.screen;
  const LocalWindow& w = door.window;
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

}  // namespace

void SetWindow(Door& door, int left, int top, int right, int bottom) {
  door.window =
      LocalWindow{static_cast<std::uint8_t>((left & 0xFF) - 1), static_cast<std::uint8_t>((top & 0xFF) - 1),
                  static_cast<std::uint8_t>((right & 0xFF) - 1), static_cast<std::uint8_t>((bottom & 0xFF) - 1)};
}

void WriteWindow(Door& door, std::string_view text, int& column, int& row) {
  for (char c : text) WriteByte(door, static_cast<std::uint8_t>(c));
  column = CursorColumn(door);
  row = CursorRow(door);
}

void WriteWindow(Door& door, std::string_view text) {
  int column = 0;
  int row = 0;
  WriteWindow(door, text, column, row);
}

void TickDelay(Door& door, int ticks) {
  ticks &= 0xFF;
  if (ticks == 0) return;
  door.platform.waiter->Wait(std::chrono::microseconds(static_cast<std::int64_t>(ticks * 1'000'000 / 18.2)),
                             Wake::Never);
}

void PlaceCursor(Door& door, int column, int row) {
  door.platform.screen->column = column - 1;
  door.platform.screen->row = row - 1;
}

int CursorColumn(const Door& door) { return door.platform.screen->column + 1; }
int CursorRow(const Door& door) { return door.platform.screen->row + 1; }

void ShowCursor(Door& door, int topScanLine, int bottomScanLine) {
  Screen& s = *door.platform.screen;
  s.cursorTop = topScanLine;
  s.cursorBottom = bottomScanLine;
  s.cursorVisible = true;
}

}  // namespace kelvorin
