#pragma once
// The client list's pass: the caller's record brought up to date, the bank
// summed and the viewing logged, in one pass under the ledger.

#include <cstdint>
#include <optional>
#include <vector>

#include "bank/bank_call.h"
#include "store/account_file.h"

namespace kelvorin {

struct Totals {
  std::int32_t minutes = 0;
  std::int32_t tickets = 0;
};

struct ClientList {
  // The file's bytes, 43 a record, so the copy takes no more memory than the
  // file; the list is shown from it, and the lock is never held while the
  // caller reads.
  UnclearedBytes records;
  Totals totals;
  std::int32_t clients = 0;  // the records the pass read
  // The run's ledger the records are every byte of the file under, where
  // the call may keep them for its next pass once the list is shown.
  std::optional<std::uint64_t> takenUnder;
};

ClientList ReadClientList(BankCall door);
// The list, shown, given back to the call's kept files: the next pass
// reads the account file again only where someone has changed it since.
void PutBackClientList(BankCall door, ClientList list);

}  // namespace kelvorin
