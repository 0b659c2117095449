/*
 * Draws the sysop's two status rows and lays short hints over the lower one. Both jobs open the
 * window to the full screen, write, and then narrow it to rows 2 to 24, so normal output stays off
 * the status rows. A hint's covered cells are saved by ShowStatusHint and must be handed to
 * RemoveStatusHint.
 */
#include "terminal/status_bar.h"

#include "door/colours.h"
#include "door/version.h"
#include "terminal/output.h"
#include "terminal/window.h"

namespace kelvorin {

namespace {

constexpr int kHintRow = 25;
constexpr int kHintColumn = 32;

// Turns the 1-based position into 0-based cells: i from 0 to 15 covers columns 32 to 47.
Cell& HintCell(Door& door, int i) { return CellAt(*door.platform.screen, kHintRow - 1, kHintColumn - 1 + i); }

}  // namespace

void StatusBar(Door& door) {
  SetWindow(door, 1, 1, 80, 25);
  WriteWindow(door, "\x0c");
  PlaceCursor(door, 1, 1);
  WriteWindow(door, "\x1b[36;44m");
  PlaceCursor(door, 1, 1);
  WriteWindow(door, std::string(79, ' '));
  PlaceCursor(door, 33, 1);
  WriteWindow(door, kVersionText);
  // The kind of drop files the call uses, ending in column 79.
  const std::string& kind = door.call.dropKindName;
  // A kind of 7 characters starts in column 73.
  PlaceCursor(door, 80 - static_cast<int>(kind.size()), 1);
  WriteWindow(door, kind);
  PlaceCursor(door, 1, 25);
  WriteWindow(door, std::string(79, ' '));
  PlaceCursor(door, 1, 25);
  // A name longer than the row would wrap and scroll the whole screen.
  WriteWindow(door, door.call.callerName.substr(0, 79));
  // The 17 characters end in column 79 and overwrite a long name from column 63 on.
  PlaceCursor(door, 63, 25);
  WriteWindow(door, "\x1b[0;36;44m[ESC] User Logoff");
  PlaceCursor(door, 64, 25);
  WriteWindow(door, "\x1b[0m");
  SetWindow(door, 1, 2, 80, 24);
  BackColour(door, kBlack);
  PlaceCursor(door, CursorColumn(door), 2);
  ShowCursor(door, 0, 7);
}

StatusHint ShowStatusHint(Door& door, const std::string& text) {
  StatusHint hint;
  // Saved before the text is written. Only these 16 cells come back, so a hint must not show more
  // characters than that.
  for (int i = 0; i < StatusHint::kWidth; ++i) hint.covered[static_cast<std::size_t>(i)] = HintCell(door, i);
  const int column = CursorColumn(door);
  const int row = CursorRow(door);
  PlaceCursor(door, kHintColumn, kHintRow);
  SetWindow(door, 1, 1, 80, 25);
  WriteWindow(door, text);
  SetWindow(door, 1, 2, 80, 24);
  PlaceCursor(door, column, row);
  return hint;
}

void RemoveStatusHint(Door& door, const StatusHint& hint) {
  for (int i = 0; i < StatusHint::kWidth; ++i) HintCell(door, i) = hint.covered[static_cast<std::size_t>(i)];
}

}  // namespace kelvorin
