#pragma once
#include "door/door.h"

namespace kelvorin {

// The orderly end of a call: the caller's account saved, the new time given
// to the board, the closing lines; then the program ends with exit code 0.
[[noreturn]] void LogOff(Door& door);

}  // namespace kelvorin
