#pragma once
// The local window writer: text inside a rectangle of the sysop's screen,
// wrapping at its right edge and scrolling at its bottom, with the rows
// outside it left alone.

#include <cstdint>
#include <string_view>

#include "terminal/terminal.h"

namespace kelvorin {

// 1-based columns and rows; only the low byte of each counts.
void SetWindow(Terminal terminal, int left, int top, int right, int bottom);

// Writes `text` and returns the cursor after it through column and row, 1-based.
void WriteWindow(Terminal terminal, std::string_view text, int& column, int& row);
// The same, for callers that only want the cursor left where the writer puts it.
void WriteWindow(Terminal terminal, std::string_view text);

// Waits ticks of the PC timer (18.2 a second); only the low 8 bits count.
void TickDelay(Terminal terminal, int ticks);

// Moves the local cursor, 1-based.
void PlaceCursor(Terminal terminal, int column, int row);
int CursorColumn(const Terminal& terminal);  // 1-based
int CursorRow(const Terminal& terminal);     // 1-based
void ShowCursor(Terminal terminal, int topScanLine, int bottomScanLine);

}  // namespace kelvorin
