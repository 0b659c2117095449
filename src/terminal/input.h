#pragma once
// Keys from the caller and the sysop. Reading one may end the call (the
// watch, the sysop's ESC, the inactivity limit): EndOfCall says why.

#include <string>

#include "terminal/terminal.h"

namespace kelvorin {

// One poll: "" (nothing yet), one byte, or NUL + scan code for an extended
// local key. Waits for input, a board's signal or the inactivity limit
// before it returns empty.
std::string GetKey(Terminal terminal);

// Whole seconds; a key on the local keyboard ends the wait early.
void WaitSeconds(Terminal terminal, int seconds);

// Polls GetKey until it returns `wanted`; every other key is ignored.
void WaitForKey(Terminal terminal, char wanted);

}  // namespace kelvorin
