#pragma once
// Keys from the caller and the sysop, and the watch over the caller's time
// and line. Both may end the call: they show their farewell lines and throw
// EndOfCall, which call/ answers with LogOff.

#include <string>

#include "door/door.h"

namespace kelvorin {

// One poll: "" (nothing yet), one byte, or NUL + scan code for an extended
// local key. Waits for input, a board's signal or the inactivity limit
// before it returns empty.
std::string GetKey(Door& door);

// The minute count and time limit, then the carrier of a remote call.
void WatchCaller(Door& door);

// Charges the minutes that passed since the last count to minutesLeft and
// minutesUsed (the first count charges one); true when that brought the
// minutes left to 0 or below.
bool CountMinutes(Door& door);

// The caller's line is gone: the hang-up lines on the local screen, then the end.
[[noreturn]] void HangUp(Door& door);

// Whole seconds; a key on the local keyboard ends the wait early.
void WaitSeconds(Door& door, int seconds);

// Polls GetKey until it returns `wanted`; every other key is ignored.
void WaitForKey(Door& door, char wanted);

}  // namespace kelvorin
