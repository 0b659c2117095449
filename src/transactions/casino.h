#pragma once
#include "transactions/call_view.h"

namespace kelvorin {

// One roll of the die for a stake: 1 to 3 wins it, 4 to 6 loses it.
void Gamble(CallView door);

}  // namespace kelvorin
