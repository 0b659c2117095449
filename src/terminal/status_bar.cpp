/*
 * Draws the sysop's two status rows through the window writer alone, so nothing of them reaches
 * the caller. The window is opened to the full screen for the drawing and then narrowed to rows 2
 * to 24, which keeps later output from scrolling the rows away. A hint borrows part of row 25, and
 * the cells it covered travel in the returned StatusHint until RemoveStatusHint puts them back.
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

// Turns the 1-based place into a 0-based one: i = 0 is row 24, column 31. Being a reference, it
// serves both to save a cell and to restore it.
Cell& HintCell(Terminal terminal, int i) {
  return CellAt(*terminal.platform.screen, kHintRow - 1, kHintColumn - 1 + i);
}

}  // namespace

void StatusBar(Terminal terminal) {
  SetWindow(terminal, 1, 1, 80, 25);
  WriteWindow(terminal, "\x0c");
  PlaceCursor(terminal, 1, 1);
  WriteWindow(terminal, "\x1b[36;44m");
  PlaceCursor(terminal, 1, 1);
  WriteWindow(terminal, std::string(79, ' '));
  PlaceCursor(terminal, 33, 1);
  WriteWindow(terminal, kVersionText);
  // The kind of drop files the call uses, ending in column 79.
  const std::string& kind = terminal.kindName;
  // A kind of 7 characters starts in column 73 and fills 73 to 79.
  PlaceCursor(terminal, 80 - static_cast<int>(kind.size()), 1);
  WriteWindow(terminal, kind);
  PlaceCursor(terminal, 1, 25);
  WriteWindow(terminal, std::string(79, ' '));
  PlaceCursor(terminal, 1, 25);
  // A name longer than the row would wrap and scroll the whole screen.
  WriteWindow(terminal, terminal.callerName.substr(0, 79));
  PlaceCursor(terminal, 63, 25);
  WriteWindow(terminal, "\x1b[0;36;44m[ESC] User Logoff");
  PlaceCursor(terminal, 64, 25);
  WriteWindow(terminal, "\x1b[0m");
  SetWindow(terminal, 1, 2, 80, 24);
  BackColour(terminal, kBlack);
  PlaceCursor(terminal, CursorColumn(terminal), 2);
  ShowCursor(terminal, 0, 7);
}

StatusHint ShowStatusHint(Terminal terminal, const std::string& text) {
  StatusHint hint;
  // Saved before the text goes over them. Only these 16 cells come back, so a hint may show at
  // most 16 characters.
  for (int i = 0; i < StatusHint::kWidth; ++i) hint.covered[static_cast<std::size_t>(i)] = HintCell(terminal, i);
  const int column = CursorColumn(terminal);
  const int row = CursorRow(terminal);
  PlaceCursor(terminal, kHintColumn, kHintRow);
  // With the usual window, WriteByte would take row 25 as past the bottom, pull the cursor up and
  // scroll the caller's text.
  SetWindow(terminal, 1, 1, 80, 25);
  WriteWindow(terminal, text);
  SetWindow(terminal, 1, 2, 80, 24);
  PlaceCursor(terminal, column, row);
  return hint;
}

void RemoveStatusHint(Terminal terminal, const StatusHint& hint) {
  for (int i = 0; i < StatusHint::kWidth; ++i) HintCell(terminal, i) = hint.covered[static_cast<std::size_t>(i)];
}

}  // namespace kelvorin
