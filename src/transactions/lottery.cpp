#include "transactions/lottery.h"

#include <algorithm>

#include "errors/errors.h"
#include "platform/numbers.h"
#include "store/account_file.h"
#include "store/daily_log.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "transactions/deposit.h"

namespace kelvorin {

void RecordPurchase(Door& door) {
  CallState& call = door.call;
  AccountFile accounts(door);
  FileLock lock = LockAllRecords(accounts, true);
  std::vector<AccountRecord> records = ReadAllRecords(accounts);
  call.recordCount = static_cast<std::int32_t>(records.size());
  if (call.clientRecord >= 1 && static_cast<std::size_t>(call.clientRecord) <= records.size()) {
    AccountRecord& own = records[static_cast<std::size_t>(call.clientRecord - 1)];
    own.ticketsHeld = ToInt16(own.ticketsHeld + 1);
    call.ticketsHeld = own.ticketsHeld;
  }
  for (AccountRecord& record : records) record.ticketsSold = ToInt16(record.ticketsSold + 1);
  WriteAllRecords(accounts, records);
  call.ticketsSold = records.empty() ? ToInt16(call.ticketsSold + 1) : records.front().ticketsSold;
}

namespace {

// A prize moves to an absent winner as pending winnings, which hold up to
// 32767 minutes; what does not fit there goes into the stored balance.
void CreditAbsentWinner(AccountRecord& winner, std::int16_t prize) {
  int pendingRoom = INT16_MAX - std::max<int>(winner.lotteryWinnings, 0);
  int toPending = std::min<int>(prize, pendingRoom);
  winner.lotteryWinnings = static_cast<std::int16_t>(winner.lotteryWinnings + toPending);
  winner.balance = ToInt16(winner.balance + (prize - toPending));
}

}  // namespace

DrawResult Draw(Door& door, double fraction) {
  CallState& call = door.call;
  AccountFile accounts(door);
  FileLock lock = LockAllRecords(accounts, true);
  std::vector<AccountRecord> records = ReadAllRecords(accounts);
  DrawResult result;
  std::int16_t sold = records.empty() ? 0 : records.front().ticketsSold;
  result.prize = ToInt16(std::int64_t{call.ticketCost} * sold);
  auto winning = static_cast<std::int64_t>(sold * fraction + 1);
  std::int64_t running = 0;
  for (std::size_t i = 0; i < records.size() && sold > 0; ++i) {
    running += records[i].ticketsHeld;
    if (running < winning) continue;
    result.winnerName = ComparableName(records[i].name);
    // The caller is credited in the call itself, below.
    if (result.winnerName != ComparableName(call.callerName)) CreditAbsentWinner(records[i], result.prize);
    break;
  }
  for (AccountRecord& record : records) record.ticketsHeld = record.ticketsSold = 0;
  WriteAllRecords(accounts, records);
  call.ticketsHeld = 0;
  return result;
}

namespace {

// Whatever of the prize would carry the caller's balance past 16 bits waits
// as pending winnings for the next call.
void CreditCaller(Door& door, std::int16_t prize) {
  CallState& call = door.call;
  int room = INT16_MAX - std::max<int>(call.balance, 0);
  int now = std::min<int>(prize, room);
  call.balance = static_cast<std::int16_t>(call.balance + now);
  if (now == prize) return;
  AccountFile accounts(door);
  FileLock lock = LockRecord(accounts, call.clientRecord, true);
  AccountRecord record = ReadRecord(accounts, call.clientRecord);
  CreditAbsentWinner(record, static_cast<std::int16_t>(prize - now));
  WriteRecord(accounts, call.clientRecord, record);
}

}  // namespace

void BuyTicket(Door& door) {
  CallState& call = door.call;
  SendLine(door, "\x0c");
  ForeColour(door, 10);
  SendLine(door, "Buy Lottery Ticket");
  ForeColour(door, 14);
  SendLine(door, "They sell for " + ShowNumber(call.ticketCost) + " each");
  if (call.balance - call.ticketCost < 0) {
    ForeColour(door, 12);
    SendLine(door, "");
    SendText(door, "Pity you can't afford one");
    WaitSeconds(door, 1);
    SendLine(door, "");
    SendText(door, "Just think, you could of won");
    WaitSeconds(door, 1);
    SendLine(door, "");
    return;
  }
  if (!ConfirmPrompt(door)) return;
  SendText(door, "Yes");
  call.balance = ToInt16(call.balance - call.ticketCost);
  RecordPurchase(door);
  ForeColour(door, 12);
  SendLine(door, "");
  SendLine(door, "");
  SendText(door, "Done!");
  AppendLogLine(door, kLotteryWord, ShowNumber(call.ticketCost));
  SendLine(door, "");
  ForeColour(door, 10);
  SendLine(door, "");
  SendLine(door, "There are now " + ShowNumber(call.ticketsSold) + " lottery tickets in total");
  SendText(door, "You own " + ShowNumber(call.ticketsHeld) + " of them.");
  WaitSeconds(door, 1);
  SendLine(door, "");
  if (call.ticketsSold >= call.lotterySize) DrawLottery(door);
}

void DrawLottery(Door& door) {
  CallState& call = door.call;
  SendLine(door, "");
  ForeColour(door, 14);
  SendLine(door, "It's time to choose a lucky lottery winner!");
  ForeColour(door, 12);
  SendText(door,
           "The person to win " + ShowNumber(std::int64_t{call.ticketCost} * call.ticketsSold) + " minutes is... ");
  WaitSeconds(door, 5);
  DrawResult result = Draw(door, door.platform.random->Next());
  if (result.winnerName.empty() || result.winnerName != ComparableName(call.callerName)) {
    SendText(door, result.winnerName);
    WaitSeconds(door, 3);
    SendLine(door, "");
  } else {
    call.lotteryWinnings = result.prize;
    SendLine(door, "You!");
    ForeColour(door, 12);
    SendLine(door, "");
    SendLine(door, "You have won the lottery!");
    ForeColour(door, 10);
    SendLine(door, "");
    SendText(door, "You now have " + ShowNumber(call.lotteryWinnings) + " minutes more!");
    CreditCaller(door, call.lotteryWinnings);
    call.lotteryWinnings = 0;
    WaitSeconds(door, 3);
    SendLine(door, "");
  }
  call.ticketsSold = 0;
}

}  // namespace kelvorin
