#pragma once
#include <string>

#include "call/door.h"

namespace kelvorin {

// Where every run-time error ends up. Error 57 (the caller's line failed) is
// a hang-up and ends the call through LogOff; every other number shows the
// report on the local screen and gives the exit code 1. `cause`, where the
// error knows it, is what failed where, for the sysop.
int ErrorTrap(Door& door, int code, const std::string& cause = "");

}  // namespace kelvorin
