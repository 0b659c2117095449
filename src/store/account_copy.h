#pragma once
// Kelvorin.BAK: the day before's last good account file, to restore a
// damaged one from.

#include "store/bank_files.h"

namespace kelvorin {

// At the day's first call, before anything of the day is committed: the
// account file as the day before left it goes to kAccountCopyName, in one
// step. A damaged file leaves the last good copy as it is; a copy that
// cannot be made is said in the board's log and stops nothing.
void KeepTheDayBeforesAccounts(BankFiles store);

}  // namespace kelvorin
