#pragma once
// Long texts shown a page at a time: the paging question, the loop that the
// log viewer and the client list share, and the closing Enter prompt.

#include <functional>

#include "terminal/terminal.h"

namespace kelvorin {

enum class PageAnswer { More, Stop, NonStop };

// "More [Y]es/(N)o/(X)Non-stop? ", then the question erased again.
// resetBackColour: the log viewer erases it on a black background, the
// client list in the colours in force.
PageAnswer MorePrompt(Terminal terminal, bool resetBackColour);

// Calls sendNextLine until it returns false (nothing left to show), asking
// MorePrompt each time the lines on screen reach 20; `linesShown` counts
// those already there. No stops the showing; Non-stop asks no more.
void PageLines(Terminal terminal, int linesShown, bool resetBackColour, const std::function<bool()>& sendNextLine);

// Shows "Press [Enter] to Continue: " in light magenta, waits for Enter and
// erases it again on a black background.
void PressEnterAndErase(Terminal terminal);

}  // namespace kelvorin
