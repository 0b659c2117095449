#include "transactions/client_list.h"

#include <vector>

#include "door/colours.h"
#include "door/little_endian.h"
#include "door/numbers.h"
#include "store/daily_log.h"
#include "store/ledger.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/paging.h"

namespace kelvorin {

std::vector<std::uint8_t> UpdateAndRead(Door& door, Totals& totals) {
  CallState& call = door.call;
  Ledger ledger(door);
  call.recordCount = RecordCount(ledger.accounts);
  std::vector<std::uint8_t> records = ReadAllRecordBytes(ledger.accounts);
  Changes changes;
  const std::size_t ownAt = static_cast<std::size_t>(call.clientRecord - 1) * kRecordLength;
  const bool ownFound = call.clientRecord >= 1 && ownAt + kRecordLength <= records.size();
  if (ownFound) {
    // Only the caller's own record: another record under the same name keeps
    // its own figures, or viewing the list would copy minutes into it.
    AccountRecord own = MergedCallerRecord(door, DecodeRecord(&records[ownAt]));
    auto bytes = EncodeRecord(own);
    std::copy(bytes.begin(), bytes.end(), records.begin() + static_cast<std::ptrdiff_t>(ownAt));
    changes.steps.push_back(SetRecord{call.clientRecord, bytes});
  }
  for (std::size_t at = 0; at < records.size(); at += kRecordLength) {
    totals.minutes += GetInt16(&records[at + kBalanceOffset]);
    totals.tickets += GetInt16(&records[at + kTicketsHeldOffset]);
  }
  changes.logWord = kClientListWord;
  Commit(door, ledger, changes);
  if (ownFound) BalanceFromFile(call, GetInt16(&records[ownAt + kBalanceOffset]));
  return records;
}

std::string Centred(const std::string& text) {
  // A line too long to centre starts at the left edge.
  int blanks = 40 - static_cast<int>(text.size()) / 2;
  return std::string(static_cast<std::size_t>(std::max(blanks, 0)), ' ') + text;
}

std::string ClientLine(const AccountRecord& record) {
  return PadTo(WithoutControlBytes(record.name), kNameLength) + std::string(9, ' ') +
         PadTo("    " + ShowNumber(record.ticketsHeld), 17) + "    " + ShowNumber(record.balance);
}

void ShowClientList(Door& door) {
  CallState& call = door.call;
  SendLine(door, "\x0c");
  Totals totals;
  std::vector<std::uint8_t> records = UpdateAndRead(door, totals);

  ForeColour(door, kLightRed);
  SendLine(door, Centred("The Bank of " + call.boardName));
  ForeColour(door, kLightGreen);
  SendLine(door, Centred("Manager " + call.sysopFirstName + " " + call.sysopLastName + " with a degree in Economics"));
  SendLine(door, Centred("Number of clients in this BBS bank: " + ShowNumber(call.recordCount)));
  SendLine(door, Centred("Total Minutes in the bank: " + ShowNumber(totals.minutes)));
  if (call.lotteryOn)
    SendLine(door, Centred("Tickets Available: " + ShowNumber(std::int64_t{call.lotterySize} - totals.tickets)));
  ForeColour(door, kYellow);
  SendLine(door, "");
  SendLine(door, "                 Name                    Lottery Tickets       Balance");
  ForeColour(door, kLightGreen);
  SendLine(door, "|-------------------------------------|-------------------|---------------|");
  ForeColour(door, kYellow);

  std::size_t next = 0;
  // The letterhead's seven lines count towards the first page.
  PageLines(door, 7, false, [&] {
    if (next == records.size()) return false;
    std::string line = ClientLine(DecodeRecord(&records[next]));
    next += kRecordLength;
    SendText(door, line.substr(0, 44));
    SendText(door, line.substr(44, 17));
    SendLine(door, line.substr(61));
    return true;
  });
  SendLine(door, "");
  PressEnterAndErase(door);
}

}  // namespace kelvorin
