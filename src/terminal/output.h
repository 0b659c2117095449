#pragma once
// The terminal room: everything that reaches or comes from the caller and the
// sysop's screen (the window writer, coloured output, keys and the watch,
// input fields, paging, the status bar). It knows no files.
//
// Coloured output to the caller's line, mirrored on the sysop's screen.

#include <string>
#include <string_view>

#include "terminal/terminal.h"

namespace kelvorin {

// The colours wanted for the next SendText or SendLine (PC palette numbers).
void ForeColour(Terminal terminal, int colour);
void BackColour(Terminal terminal, int colour);

void SendText(Terminal terminal, std::string_view text);
// Runs WatchCaller first, so it can end the call; a line ends CR LF CR.
void SendLine(Terminal terminal, std::string_view text);

// The ANSI colour change for the next output; empty when none is due.
std::string ColourSequence(const Terminal& terminal, bool endsLine);

}  // namespace kelvorin
