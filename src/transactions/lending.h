#pragma once
#include "call/door.h"

namespace kelvorin {

// Moves minutes from the caller's account to another client's, found by name.
void Lend(Door& door);

}  // namespace kelvorin
