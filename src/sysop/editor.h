#pragma once
// The sysop room: the program's two local modes, the account editor and the
// documentation. Both end the program themselves.

#include "door/door.h"

namespace kelvorin {

// The sysop's account editor: pages through the accounts and sets balances.
[[noreturn]] void EditAccounts(Door& door);

}  // namespace kelvorin
