/*
 * Under the ledger, copies the whole account file aside, replacing the earlier copy only when the
 * file is non-empty and made of whole records; a RunTimeError on the way becomes a report to the
 * sysop and goes no further.
 */
#include "store/account_copy.h"

#include "door/delivery.h"
#include "door/report.h"
#include "errors/error_text.h"
#include "store/ledger.h"

namespace kelvorin {

void KeepTheDayBeforesAccounts(BankFiles store) {
  Files& files = *store.platform.files;
  try {
    if (!files.Size(kAccountFileName)) return;  // no bank yet
    Ledger ledger(store);                       // a commit left half done is finished first
    const std::int64_t length = FileLength(ledger.accounts);
    if (length == 0 || length % kRecordLength != 0) return;
    FileUpdate copy;
    copy.path = kAccountCopyName;
    copy.temporaryName = "Kelvorin.BA$";
    copy.bytes.resize(static_cast<std::size_t>(length));
    // ReadAt returns the count it read, so a short read leaves no unread tail in the copy.
    copy.bytes.resize(files.ReadAt(ledger.accounts.file.handle, 0, copy.bytes));
    copy.changed = {{0, copy.bytes.size()}};
    ReplaceFile(files, copy, store.durability, SetAsideReport(*store.platform.process, store.settings));
  } catch (const RunTimeError& error) {
    ReportToSysop(*store.platform.process, store.settings,
                  std::string("Kelvorin: no copy of the accounts in ") + kAccountCopyName +
                      " today: " + (error.cause.empty() ? ErrorText(error.code) : error.cause) + "\n");
  }
}

}  // namespace kelvorin
