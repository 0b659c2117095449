#pragma once
#include "transactions/call_view.h"

namespace kelvorin {

// Moves minutes from the caller's account to another client's, found by name.
void Lend(CallView door);

}  // namespace kelvorin
