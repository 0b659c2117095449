/*
 * Prints the bank's letterhead and then the clients through PageLines, which pulls one line at a
 * time from a callback. The list is read once, its records are decoded from the raw bytes only as
 * their lines come up, and it is handed back when the paging ends, also after an early stop.
 */
#include "transactions/client_list.h"

#include <utility>
#include <vector>

#include "bank/client_list.h"
#include "door/colours.h"
#include "door/numbers.h"
#include "door/text.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/paging.h"

namespace kelvorin {

std::string Centred(const std::string& text) {
  // A line too long to centre starts at the left edge.
  int blanks = 40 - static_cast<int>(text.size()) / 2;
  // 20 characters get 30 blanks, and so do 21. From 82 on the count is negative, and cast without
  // the max it would become a huge length.
  return std::string(static_cast<std::size_t>(std::max(blanks, 0)), ' ') + text;
}

std::string ClientLine(const AccountRecord& record) {
  // Control bytes go before the padding: they would act on the screens, as a form feed does, and
  // upset the column widths.
  return PadTo(WithoutControlBytes(record.name), kNameLength) + std::string(9, ' ') +
         PadTo("    " + ShowNumber(record.ticketsHeld), 17) + "    " + ShowNumber(record.balance);
}

void ShowClientList(CallView door) {
  SendLine(door, "\x0c");
  ClientList list = ReadClientList(door);
  const UnclearedBytes& records = list.records;
  const Totals& totals = list.totals;

  ForeColour(door, kLightRed);
  SendLine(door, Centred("The Bank of " + door.board.boardName));
  ForeColour(door, kLightGreen);
  SendLine(door, Centred("Manager " + door.board.sysopFirstName + " " + door.board.sysopLastName +
                         " with a degree in Economics"));
  SendLine(door, Centred("Number of clients in this BBS bank: " + ShowNumber(list.clients)));
  SendLine(door, Centred("Total Minutes in the bank: " + ShowNumber(totals.minutes)));
  if (door.switches.lotteryOn)
    SendLine(door,
             Centred("Tickets Available: " + ShowNumber(std::int64_t{door.switches.lotterySize} - totals.tickets)));
  ForeColour(door, kYellow);
  SendLine(door, "");
  SendLine(door, "                 Name                    Lottery Tickets       Balance");
  ForeColour(door, kLightGreen);
  SendLine(door, "|-------------------------------------|-------------------|---------------|");
  ForeColour(door, kYellow);

  std::size_t next = 0;
  // The letterhead's seven lines count towards the first page.
  PageLines(door, 7, false, [&] {
    // The end is tested by equality while next moves by kRecordLength, so the buffer has to hold a
    // whole number of records.
    if (next == records.size()) return false;
    std::string line = ClientLine(DecodeRecord(&records[next]));
    next += kRecordLength;
    // The cuts follow ClientLine's columns: the tickets field is 17 wide, so the balance part
    // starts at 44 + 17 = 61. A line shorter than 61 would make substr throw.
    SendText(door, line.substr(0, 44));
    SendText(door, line.substr(44, 17));
    SendLine(door, line.substr(61));
    return true;
  });
  // The references records and totals point into list, so nothing may use them after this move.
  PutBackClientList(door, std::move(list));
  SendLine(door, "");
  PressEnterAndErase(door);
}

}  // namespace kelvorin
