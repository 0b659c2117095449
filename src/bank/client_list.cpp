#include "bank/client_list.h"

#include "door/little_endian.h"
#include "store/account_file.h"
#include "store/daily_log.h"
#include "store/ledger.h"

namespace kelvorin {

ClientList ReadClientList(BankCall door) {
  Ledger ledger(door);
  ClientList list;
  list.clients = RecordCount(ledger.accounts);
  Changes changes;
  const std::int32_t own = door.account.clientRecord;
  const bool ownFound = !door.account.accountPending && own >= 1 && own <= list.clients;
  if (ownFound) {
    // Only the caller's own record: another record under the same name keeps
    // its own figures, or viewing the list would copy minutes into it.
    changes.steps.push_back(SetRecord{own, MergedCallerRecord(door, ReadRecord(ledger.accounts, own))});
  }
  changes.logWord = kClientListWord;
  Commit(door, ledger, changes);
  // Still under the ledger: the list is the bank as the commit left it.
  UnclearedBytes& records = list.records = TakeAllRecordBytes(ledger.accounts);
  for (std::size_t at = 0; at < records.size(); at += kRecordLength) {
    list.totals.minutes += GetInt16(&records[at + kBalanceOffset]);
    list.totals.tickets += GetInt16(&records[at + kTicketsHeldOffset]);
  }
  if (ownFound)
    BalanceFromFile(door.account,
                    GetInt16(&records[static_cast<std::size_t>(own - 1) * kRecordLength + kBalanceOffset]));
  return list;
}

}  // namespace kelvorin
