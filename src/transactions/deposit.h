#pragma once
// Deposit and withdrawal: minutes between the time on hand and the account.

#include "call/door.h"

namespace kelvorin {

// Moves minutes from the time on hand into the account.
void Deposit(Door& door);
// Moves minutes from the account back to the time on hand.
void Withdraw(Door& door);

}  // namespace kelvorin
