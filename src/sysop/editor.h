#pragma once
// The sysop room: the program's two local modes, the account editor and the
// documentation. Each gives the program's exit code.

#include "transactions/call_view.h"

namespace kelvorin {

// The sysop's account editor: pages through the accounts and sets balances.
// On the day before's copy (kelvorin EDIT BAK) it only shows them, for the
// sysop to compare before restoring it.
enum class EditedFile { Accounts, TheDayBeforesCopy };
int EditAccounts(CallView door, EditedFile edited = EditedFile::Accounts);

}  // namespace kelvorin
