#include "bank/client_list.h"

#include <span>
#include <utility>

#include "door/little_endian.h"
#include "store/account_file.h"
#include "store/daily_log.h"
#include "store/kept_files.h"
#include "store/ledger.h"

namespace kelvorin {

namespace {

// The caller's own record brought up to date and the viewing logged, then
// every record taken and summed, still under the ledger: the list is the
// bank as the commit left it. True when the bytes taken are all the file
// holds, and few enough to keep.
bool CommitAndTakeTheRecords(BankCall door, ClientList& list, bool mayHoldOwn) {
  Ledger ledger(door);
  list.clients = RecordCount(ledger.accounts);
  const std::int32_t own = door.account.clientRecord;
  const bool ownFound = mayHoldOwn && own <= list.clients;
  Changes changes;
  if (ownFound) {
    // Only the caller's own record: another record under the same name keeps
    // its own figures, or viewing the list would copy minutes into it.
    changes.steps.push_back(SetRecord{own, MergedCallerRecord(door, ReadRecord(ledger.accounts, own))});
  }
  changes.logWord = kClientListWord;
  Commit(door, ledger, changes);
  const std::int64_t length = FileLength(ledger.accounts);
  // Summed as they are read, while the processor holds them.
  list.records = TakeAllRecordBytes(ledger.accounts, [&](std::span<const std::uint8_t> block) {
    for (std::size_t at = 0; at < block.size(); at += kRecordLength) {
      list.totals.minutes += GetInt16(&block[at + kBalanceOffset]);
      list.totals.tickets += GetInt16(&block[at + kTicketsHeldOffset]);
    }
  });
  return static_cast<std::int64_t>(list.records.size()) == length && SmallEnoughToKeepWhole(length);
}

}  // namespace

ClientList ReadClientList(BankCall door) {
  ClientList list;
  const std::int32_t own = door.account.clientRecord;
  const bool mayHoldOwn = !door.account.accountPending && own >= 1;
  if (CommitAndTakeTheRecords(door, list, mayHoldOwn)) list.takenUnder = SettledLedger(door);
  if (mayHoldOwn && static_cast<std::size_t>(own) * kRecordLength <= list.records.size())
    BalanceFromFile(door.account,
                    GetInt16(&list.records[static_cast<std::size_t>(own - 1) * kRecordLength + kBalanceOffset]));
  return list;
}

void PutBackClientList(BankCall door, ClientList list) {
  if (list.takenUnder) PutBackAccountImage(door, *list.takenUnder, std::move(list.records));
}

}  // namespace kelvorin
