#pragma once
// The sysop's status rows 1 and 25 around the output window.

#include <array>
#include <string>

#include "terminal/terminal.h"

namespace kelvorin {

// Rows 1 and 25 of the local screen; the window becomes rows 2 to 24.
void StatusBar(Terminal terminal);

// What a hint on row 25 covers, to be put back when the hint goes.
struct StatusHint {
  static constexpr int kWidth = 16;
  std::array<Cell, kWidth> covered;
};

// Writes `text` (with its own colour sequences) on row 25 from column 32,
// leaving the window and the cursor as they were.
StatusHint ShowStatusHint(Terminal terminal, const std::string& text);
void RemoveStatusHint(Terminal terminal, const StatusHint& hint);

}  // namespace kelvorin
