/*
 * Turns a stream of console bytes into changes to a Screen. ConsolePut is a small state machine:
 * plain bytes go to Show, while a sequence's parameters gather until a final byte hands them to
 * RunSequence. All parser state lives in the Screen, so a sequence may be split between calls.
 * Line feeds at the bottom and whole-screen clears both end in ScrollUp.
 */
#include "platform/screen.h"

#include <algorithm>
#include <vector>

namespace kelvorin {

namespace {

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to the PC palette's (black, blue, green, cyan, red, magenta, brown, grey).
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void Clamp(Screen& s) {
  s.row = std::clamp(s.row, 0, kScreenRows - 1);
  s.column = std::clamp(s.column, 0, kScreenColumns - 1);
}

// The column stays as it is; on row 24 the screen moves up and the cursor remains there.
void LineFeed(Screen& s) {
  if (s.row == kScreenRows - 1)
    ScrollUp(s, 0, 0, kScreenColumns - 1, kScreenRows - 1, 1, s.attribute);
  else
    ++s.row;
}

// The list starts with one 0, so p[0] exists even for empty text: "" gives {0}, ";5" gives {0, 5}.
// '?' and '=' are skipped, and the cap of 9999 keeps long digit runs from overflowing.
std::vector<int> Parameters(const std::string& text) {
  std::vector<int> values{0};
  for (char c : text) {
    if (c == ';')
      values.push_back(0);
    else if (c >= '0' && c <= '9')
      values.back() = std::min(9999, values.back() * 10 + (c - '0'));
  }
  return values;
}

void SelectGraphicRendition(Screen& s, const std::vector<int>& values) {
  std::uint8_t fg = s.attribute & 0x07;
  std::uint8_t bg = (s.attribute >> 4) & 0x07;
  for (int v : values) {
    if (v == 0) {
      fg = 7, bg = 0, s.bold = false;
    } else if (v == 1) {
      s.bold = true;
    } else if (v == 22) {
      s.bold = false;
    } else if (v >= 30 && v <= 37) {
      fg = kAnsiToPc[v - 30];
    } else if (v == 39) {
      fg = 7;
    } else if (v >= 40 && v <= 47) {
      bg = kAnsiToPc[v - 40];
    } else if (v == 49) {
      bg = 0;
    }
  }
  // Background in bits 4 to 6, bold in bit 3, foreground below: "1;31;44" gives bold, red 4 and
  // blue 1, so 0x1C.
  s.attribute = static_cast<std::uint8_t>((bg << 4) | fg | (s.bold ? 0x08 : 0));
}

void EraseLine(Screen& s, int mode) {
  int from = mode == 0 ? s.column : 0;
  int to = mode == 1 ? s.column : kScreenColumns - 1;
  for (int c = from; c <= to; ++c) CellAt(s, s.row, c) = Cell{' ', s.attribute};
}

void EraseDisplay(Screen& s, int mode) {
  if (mode == 2) {
    ClearScreen(s, s.attribute);
    return;
  }
  EraseLine(s, mode);
  // Mode 0 on row 10 blanks rows 11 to 24; on row 24 the range is empty.
  int from = mode == 0 ? s.row + 1 : 0;
  int to = mode == 0 ? kScreenRows - 1 : s.row - 1;
  for (int r = from; r <= to; ++r)
    for (int c = 0; c < kScreenColumns; ++c) CellAt(s, r, c) = Cell{' ', s.attribute};
}

void RunSequence(Screen& s, char final) {
  std::vector<int> p = Parameters(s.ansiParameters);
  // Cursor moves treat a missing or zero count as 1, but J and K read p[0] itself, where 0 is a
  // mode of its own.
  int n = std::max(1, p[0]);
  switch (final) {
    case 'm': SelectGraphicRendition(s, p); break;
    case 'A': s.row -= n; break;
    case 'B': s.row += n; break;
    case 'C': s.column += n; break;
    case 'D': s.column -= n; break;
    case 'H':
    case 'f':
      s.row = std::max(1, p[0]) - 1;
      s.column = (p.size() > 1 ? std::max(1, p[1]) : 1) - 1;
      break;
    case 'J': EraseDisplay(s, p[0]); break;
    case 'K': EraseLine(s, p[0]); break;
    case 's': s.savedRow = s.row, s.savedColumn = s.column; break;
    case 'u': s.row = s.savedRow, s.column = s.savedColumn; break;
    default: break;
  }
  // The moves above may leave the screen, and CellAt checks no bounds, so the cursor must be
  // brought back before anything is shown.
  Clamp(s);
}

// A byte shown at the cursor, which moves on, wrapping at the right edge.
void Show(Screen& s, std::uint8_t byte) {
  CellAt(s, s.row, s.column) = Cell{byte, s.attribute};
  // The wrap comes at once, so the column never rests at 80, and a byte in the last cell scrolls
  // the screen.
  if (++s.column == kScreenColumns) {
    s.column = 0;
    LineFeed(s);
  }
}

std::size_t CellIndex(int row, int column) {
  return static_cast<std::size_t>(row) * kScreenColumns + static_cast<std::size_t>(column);
}

}  // namespace

Cell& CellAt(Screen& screen, int row, int column) { return screen.cells[CellIndex(row, column)]; }

const Cell& CellAt(const Screen& screen, int row, int column) { return screen.cells[CellIndex(row, column)]; }

void ConsolePut(Screen& s, std::uint8_t byte) {
  if (s.ansiState == 1) {
    if (byte == '[') {
      s.ansiState = 2;
      s.ansiParameters.clear();
      return;
    }
    s.ansiState = 0;  // a lone ESC is shown, as ANSI.SYS does
    // There is no return here: the byte after the ESC still goes through the switch below, where a
    // second ESC starts a new sequence.
    Show(s, 27);
  } else if (s.ansiState == 2) {
    if ((byte >= '0' && byte <= '9') || byte == ';' || byte == '?' || byte == '=') {
      // Parameter bytes beyond 64 are dropped but still consumed, so they don't appear on the
      // screen.
      if (s.ansiParameters.size() < 64) s.ansiParameters.push_back(static_cast<char>(byte));
      return;
    }
    s.ansiState = 0;
    RunSequence(s, static_cast<char>(byte));
    return;
  }
  switch (byte) {
    case 27: s.ansiState = 1; return;
    case 13: s.column = 0; return;
    case 10: LineFeed(s); return;
    case 7: return;  // the bell sounds on the sysop's PC, not in the model
    default: break;
  }
  Show(s, byte);
}

void ConsoleWrite(Screen& screen, std::string_view bytes) {
  for (char c : bytes) ConsolePut(screen, static_cast<std::uint8_t>(c));
}

void ScrollUp(Screen& s, int left, int top, int right, int bottom, int lines, std::uint8_t attribute) {
  int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  // Row by row, as runs of cells: the window scrolls at every line a caller
  // is sent, so this is the door's busiest loop.
  const std::ptrdiff_t width = std::ptrdiff_t{right} - left + 1;
  // Going downwards, each source row is read before it is overwritten. With lines equal to the
  // height no row has a source, so all are blanked.
  for (int r = top; r <= bottom; ++r) {
    Cell* row = &CellAt(s, r, left);
    if (r + lines <= bottom)
      std::copy_n(&CellAt(s, r + lines, left), width, row);
    else
      std::fill_n(row, width, Cell{' ', attribute});
  }
}

void ClearScreen(Screen& s, std::uint8_t attribute) {
  ScrollUp(s, 0, 0, kScreenColumns - 1, kScreenRows - 1, 0, attribute);
  s.row = 0;
  s.column = 0;
}

std::string RowText(const Screen& screen, int row) {
  std::string text;
  for (int c = 0; c < kScreenColumns; ++c) text.push_back(static_cast<char>(CellAt(screen, row, c).byte));
  return text;
}

}  // namespace kelvorin
