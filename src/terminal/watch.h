#pragma once
// The watch over the caller's time and line, run before every line the door
// sends and every key it reads from the caller. It writes to nobody: when
// the call must end it throws EndOfCall with the reason, and call/ says the
// farewell.

#include "terminal/terminal.h"

namespace kelvorin {

// The minute count and time limit, then the carrier of a remote call.
void WatchCaller(Terminal terminal);

// Charges the minutes that passed since the last count to minutesLeft and
// minutesUsed (the first count charges one); true when that brought the
// minutes left to 0 or below.
bool CountMinutes(Terminal terminal);

// The caller's line is gone: nothing more is sent on it, it is closed, and
// the call ends.
[[noreturn]] void HangUp(Terminal terminal);

}  // namespace kelvorin
