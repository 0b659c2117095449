#include "bank/client_list.h"

#include "door/little_endian.h"
#include "store/account_file.h"
#include "store/daily_log.h"
#include "store/ledger.h"

namespace kelvorin {

ClientList ReadClientList(BankCall door) {
  Ledger ledger(door);
  KeepWhole(ledger.accounts);  // read once, and kept for the list's next look while no other node writes
  ClientList list;
  list.clients = RecordCount(ledger.accounts);
  UnclearedBytes& records = list.records;
  records = ReadAllRecordBytes(ledger.accounts);
  Changes changes;
  const std::size_t ownAt = static_cast<std::size_t>(door.account.clientRecord - 1) * kRecordLength;
  const bool ownFound =
      !door.account.accountPending && door.account.clientRecord >= 1 && ownAt + kRecordLength <= records.size();
  if (ownFound) {
    // Only the caller's own record: another record under the same name keeps
    // its own figures, or viewing the list would copy minutes into it.
    AccountRecord own = MergedCallerRecord(door, DecodeRecord(&records[ownAt]));
    auto bytes = EncodeRecord(own);
    std::copy(bytes.begin(), bytes.end(), records.begin() + static_cast<std::ptrdiff_t>(ownAt));
    changes.steps.push_back(SetRecord{door.account.clientRecord, bytes});
  }
  for (std::size_t at = 0; at < records.size(); at += kRecordLength) {
    list.totals.minutes += GetInt16(&records[at + kBalanceOffset]);
    list.totals.tickets += GetInt16(&records[at + kTicketsHeldOffset]);
  }
  changes.logWord = kClientListWord;
  Commit(door, ledger, changes);
  if (ownFound) BalanceFromFile(door.account, GetInt16(&records[ownAt + kBalanceOffset]));
  return list;
}

}  // namespace kelvorin
