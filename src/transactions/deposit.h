#pragma once
// Deposit and withdrawal: minutes between the time on hand and the account.

#include "transactions/call_view.h"

namespace kelvorin {

// Moves minutes from the time on hand into the account.
void Deposit(CallView door);
// Moves minutes from the account back to the time on hand.
void Withdraw(CallView door);

}  // namespace kelvorin
