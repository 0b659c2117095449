#include "transactions/lottery.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "door/colours.h"
#include "door/numbers.h"
#include "errors/errors.h"
#include "store/account_file.h"
#include "store/daily_log.h"
#include "store/ledger.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "transactions/dialogue.h"

namespace kelvorin {

namespace {

// A prize waits in the winner's record as pending winnings, which hold up to
// 32767 minutes; what does not fit there goes into the stored balance.
void CreditWinner(AccountRecord& winner, std::int16_t prize) {
  int pendingRoom = INT16_MAX - std::max<int>(winner.lotteryWinnings, 0);
  int toPending = std::min<int>(prize, pendingRoom);
  winner.lotteryWinnings = static_cast<std::int16_t>(winner.lotteryWinnings + toPending);
  winner.balance = ToInt16(winner.balance + (prize - toPending));
}

// Chooses the winning ticket among the records and starts a new lottery.
DrawResult DrawFrom(Door& door, std::vector<AccountRecord>& records, double fraction) {
  DrawResult result;
  std::int16_t sold = records.empty() ? 0 : records.front().ticketsSold;
  // Only /T or /L changed while tickets sold under the old settings are
  // still out could make the pot pass 16 bits; the prize then stops there.
  result.prize =
      static_cast<std::int16_t>(std::min<std::int64_t>(std::int64_t{door.call.ticketCost} * sold, INT16_MAX));
  auto winning = static_cast<std::int64_t>(sold * fraction + 1);
  std::int64_t running = 0;
  for (std::size_t i = 0; i < records.size() && sold > 0; ++i) {
    running += records[i].ticketsHeld;
    if (running < winning) continue;
    result.winnerName = ComparableName(records[i].name);
    // The caller too finds the prize pending, and claims it when the draw is
    // announced: a call that ends first leaves it for the next call.
    CreditWinner(records[i], result.prize);
    break;
  }
  for (AccountRecord& record : records) record.ticketsHeld = record.ticketsSold = 0;
  return result;
}

void CannotAfford(Door& door) {
  ForeColour(door, kLightRed);
  SendLine(door, "");
  SendText(door, "Pity you can't afford one");
  WaitSeconds(door, 1);
  SendLine(door, "");
  SendText(door, "Just think, you could of won");
  WaitSeconds(door, 1);
  SendLine(door, "");
}

}  // namespace

std::optional<Purchase> RecordPurchase(Door& door) {
  CallState& call = door.call;
  Ledger ledger(door);
  AccountRecord own = CallerRecord(door, ledger.accounts);
  // The price is checked against the balance as the file holds it now.
  if (own.balance - call.ticketCost < 0) return std::nullopt;
  const std::vector<AccountRecord> before = ReadAllRecords(ledger.accounts);
  std::vector<AccountRecord> records = before;
  call.recordCount = static_cast<std::int32_t>(records.size());
  own.balance = static_cast<std::int16_t>(own.balance - call.ticketCost);
  own.ticketsHeld = ToInt16(own.ticketsHeld + 1);
  if (call.clientRecord >= 1 && static_cast<std::size_t>(call.clientRecord) <= records.size())
    records[static_cast<std::size_t>(call.clientRecord - 1)] = own;
  // Every record carries the count of tickets sold.
  const std::int16_t sold = ToInt16((records.empty() ? call.ticketsSold : records.front().ticketsSold) + 1);
  for (AccountRecord& record : records) record.ticketsSold = sold;
  Purchase purchase;
  purchase.ticketsHeld = own.ticketsHeld;
  purchase.ticketsSold = sold;
  std::vector<SetFieldOfAll> fieldsOfAll = {{kTicketsSoldOffset, sold}};
  // The purchase that fills the lottery draws it in the same pass, so no
  // other node can sell a ticket between the last one and the draw.
  if (sold >= call.lotterySize) {
    purchase.drawn = DrawFrom(door, records, door.platform.random->Next());
    fieldsOfAll = {{kTicketsHeldOffset, 0}, {kTicketsSoldOffset, 0}};
  }
  Changes changes = ChangesBetween(before, records, fieldsOfAll);
  if (static_cast<std::size_t>(call.clientRecord) > records.size())
    changes.steps.push_back(SetRecord{call.clientRecord, own});
  changes.logWord = kLotteryWord;
  changes.logAmount = ShowNumber(call.ticketCost);
  Commit(door, ledger, changes);
  // A prize too large for the winner's pending winnings went into the balance.
  const bool ownInFile = static_cast<std::size_t>(call.clientRecord) <= records.size() && call.clientRecord >= 1;
  BalanceFromFile(call, ownInFile ? records[static_cast<std::size_t>(call.clientRecord - 1)].balance : own.balance);
  return purchase;
}

std::int16_t ClaimLotteryWinnings(Door& door, std::int16_t announced) {
  CallState& call = door.call;
  Ledger ledger(door);
  AccountRecord record = CallerRecord(door, ledger.accounts);
  std::int16_t credit = std::min(announced, record.lotteryWinnings);
  // What would carry the balance past 16 bits stays pending for a later call.
  credit = static_cast<std::int16_t>(std::min<int>(credit, INT16_MAX - std::max<int>(record.balance, 0)));
  credit = std::max<std::int16_t>(credit, 0);
  record.lotteryWinnings = static_cast<std::int16_t>(record.lotteryWinnings - credit);
  record.balance = static_cast<std::int16_t>(record.balance + credit);
  Changes changes;
  changes.steps.push_back(SetRecord{call.clientRecord, record});
  Commit(door, ledger, changes);
  BalanceFromFile(call, record.balance);
  return credit;
}

void BuyTicket(Door& door) {
  CallState& call = door.call;
  TransactionHeading(door, "Buy Lottery Ticket");
  ForeColour(door, kYellow);
  SendLine(door, "They sell for " + ShowNumber(call.ticketCost) + " each");
  if (call.balance - call.ticketCost < 0) return CannotAfford(door);
  if (!ConfirmPrompt(door)) return;
  SendText(door, "Yes");
  std::optional<Purchase> purchase = RecordPurchase(door);
  if (!purchase) return CannotAfford(door);
  call.ticketsHeld = purchase->ticketsHeld;
  call.ticketsSold = purchase->ticketsSold;
  ForeColour(door, kLightRed);
  SendLine(door, "");
  SendLine(door, "");
  SendText(door, "Done!");
  SendLine(door, "");
  ForeColour(door, kLightGreen);
  SendLine(door, "");
  SendLine(door, "There are now " + ShowNumber(call.ticketsSold) + " lottery tickets in total");
  SendText(door, "You own " + ShowNumber(call.ticketsHeld) + " of them.");
  WaitSeconds(door, 1);
  SendLine(door, "");
  if (purchase->drawn) DrawLottery(door, *purchase->drawn);
}

void DrawLottery(Door& door, const DrawResult& result) {
  CallState& call = door.call;
  SendLine(door, "");
  ForeColour(door, kYellow);
  SendLine(door, "It's time to choose a lucky lottery winner!");
  ForeColour(door, kLightRed);
  SendText(door, "The person to win " + ShowNumber(result.prize) + " minutes is... ");
  WaitSeconds(door, 5);
  call.ticketsHeld = 0;
  if (result.winnerName.empty() || result.winnerName != ComparableName(call.callerName)) {
    SendText(door, WithoutControlBytes(result.winnerName));
    WaitSeconds(door, 3);
    SendLine(door, "");
  } else {
    call.lotteryWinnings = result.prize;
    SendLine(door, "You!");
    ForeColour(door, kLightRed);
    SendLine(door, "");
    SendLine(door, "You have won the lottery!");
    ForeColour(door, kLightGreen);
    SendLine(door, "");
    SendText(door, "You now have " + ShowNumber(call.lotteryWinnings) + " minutes more!");
    ClaimLotteryWinnings(door, call.lotteryWinnings);
    call.lotteryWinnings = 0;
    WaitSeconds(door, 3);
    SendLine(door, "");
  }
  call.ticketsSold = 0;
}

}  // namespace kelvorin
