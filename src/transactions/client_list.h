#pragma once
#include <string>
#include <vector>

#include "door/door.h"
#include "store/account_file.h"

namespace kelvorin {

// The bank's letterhead, its totals and one line per client, paged.
void ShowClientList(Door& door);

struct Totals {
  std::int32_t minutes = 0;
  std::int32_t tickets = 0;
};

// Brings the caller's record up to date, sums the bank and logs the viewing,
// in one pass under the ledger; the list is then shown from this copy, so
// the lock is never held while the caller reads.
// The copy is the file's bytes, 43 a record, so it takes no more memory than
// the file.
std::vector<std::uint8_t> UpdateAndRead(Door& door, Totals& totals);

// One client's line: name, tickets and balance in their columns.
std::string ClientLine(const AccountRecord& record);

// A letterhead line, centred on 80 columns.
std::string Centred(const std::string& text);

}  // namespace kelvorin
