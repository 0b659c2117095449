#pragma once
#include "door/door.h"

namespace kelvorin {

// The sysop's account editor: pages through the accounts and sets balances.
[[noreturn]] void EditAccounts(Door& door);

}  // namespace kelvorin
