#pragma once
#include "call/door.h"
#include "errors/errors.h"

namespace kelvorin {

// The lines that tell why the call ends, before the log-off: the time up,
// the hang-up (on the local screen alone), the sysop's ESC, inactivity.
// Nothing when the caller quit.
void SayFarewell(Door& door, EndReason why);

// The orderly end of a call: the farewell, the caller's account saved, the
// new time given to the board, the closing lines. Gives the exit code, 0.
int LogOff(Door& door, EndReason why);

}  // namespace kelvorin
