#pragma once
#include <string>
#include <vector>

#include "door/door.h"

namespace kelvorin {

// One roll of the die for a stake: 1 to 3 wins it, 4 to 6 loses it.
void Gamble(Door& door);

// The names that always win: KELVORIN_ALWAYS_WIN, names separated by ";";
// unset, the three built-in names; set and empty, nobody.
std::vector<std::string> AlwaysWinNames(Door& door);

}  // namespace kelvorin
