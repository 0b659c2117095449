#pragma once
#include "call/call_state.h"

namespace kelvorin {

// Moves minutes from the caller's account to another client's, found by name.
void Lend(Door& door);

}  // namespace kelvorin
