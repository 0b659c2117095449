#pragma once
// The sysop room: the program's two local modes, the account editor and the
// documentation. Each gives the program's exit code.

#include "door/door.h"

namespace kelvorin {

// The sysop's account editor: pages through the accounts and sets balances.
int EditAccounts(Door& door);

}  // namespace kelvorin
