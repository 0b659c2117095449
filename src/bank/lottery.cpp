#include "bank/lottery.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "door/little_endian.h"
#include "door/numbers.h"
#include "store/account_file.h"
#include "store/daily_log.h"
#include "store/history.h"
#include "store/ledger.h"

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

// Counts the tickets held in one block of records, whose first is record
// `first`, on from `running`; false at the record that holds the winning
// ticket, which `winner` then names.
bool CountBlock(std::span<const std::uint8_t> block, std::int64_t first, std::int32_t ownRecord,
                std::int16_t ownTickets, std::int64_t winning, std::int64_t& running, std::int32_t& winner) {
  // Counted in a local of the block's own: the record bytes it reads
  // cannot then stand for it, and it stays in a register.
  std::int64_t counted = running;
  const std::size_t records = block.size() / kRecordLength;
  if (records == 0) return true;
  const std::uint8_t* const held = block.data() + kTicketsHeldOffset;
  const std::int64_t ownAt = ownRecord - first;  // within the block or not
  // One record at a time from `from` up to `to`; false at the winner's.
  const auto countOneByOne = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      counted += static_cast<std::int64_t>(i) == ownAt ? ownTickets : GetInt16(held + i * kRecordLength);
      if (counted >= winning) {
        winner = static_cast<std::int32_t>(first + static_cast<std::int64_t>(i));
        return false;
      }
    }
    return true;
  };
  // Eight records at a time, where the caller's is not among them, none
  // holds less than nothing and all together do not reach the winning
  // ticket: no count within them can, and one test does for the eight.
  constexpr std::size_t kAtOnce = 8;
  std::size_t i = 0;
  for (; i + kAtOnce <= records; i += kAtOnce) {
    const bool holdsOwn = ownAt >= static_cast<std::int64_t>(i) && ownAt < static_cast<std::int64_t>(i + kAtOnce);
    std::int64_t together = 0;
    std::int64_t signs = 0;
    for (std::size_t j = 0; j < kAtOnce; ++j) {
      const std::int64_t tickets = GetInt16(held + (i + j) * kRecordLength);
      together += tickets;
      signs |= tickets;
    }
    if (!holdsOwn && signs >= 0 && counted + together < winning)
      counted += together;
    else if (!countOneByOne(i, i + kAtOnce))
      return false;
  }
  if (!countOneByOne(i, records)) return false;
  running = counted;
  return true;
}

// The record (from 1) that holds the winning ticket: the tickets held are
// counted in record order, one block at a time, `own` standing for the
// caller's record as the purchase leaves it; 0 when no ticket matches.
std::int32_t WinningRecord(AccountFile& accounts, std::int32_t ownRecord, const AccountRecord& own,
                           std::int64_t winning) {
  std::int64_t running = 0;
  std::int32_t winner = 0;
  ScanBlocks(accounts, [&](std::span<const std::uint8_t> block, std::int64_t first) {
    return CountBlock(block, first, ownRecord, own.ticketsHeld, winning, running, winner);
  });
  return winner;
}

// Chooses the winning ticket and starts a new lottery: the prize goes to
// the winner's record, every ticket of every record is void.
DrawResult Draw(BankCall door, Ledger& ledger, AccountRecord& own, std::int16_t sold, Changes& changes) {
  DrawResult result;
  // Only /T or /L changed while tickets sold under the old settings are
  // still out could make the pot pass 16 bits; the prize then stops there.
  result.prize =
      static_cast<std::int16_t>(std::min<std::int64_t>(std::int64_t{door.switches.ticketCost} * sold, INT16_MAX));
  const auto winning = static_cast<std::int64_t>(sold * door.platform.random->Next() + 1);
  const std::int32_t winner = WinningRecord(ledger.accounts, door.account.clientRecord, own, winning);
  changes.steps.push_back(SetFieldOfAll{kTicketsHeldOffset, 0});
  changes.steps.push_back(SetFieldOfAll{kTicketsSoldOffset, 0});
  own.ticketsHeld = own.ticketsSold = 0;
  if (winner != 0) {
    AccountRecord record = winner == door.account.clientRecord ? own : ReadRecord(ledger.accounts, winner);
    record.ticketsHeld = record.ticketsSold = 0;
    result.winnerName = ComparableName(record.name);
    // The caller too finds the prize pending, and claims it when the draw is
    // announced: a call that ends first leaves it for the next call.
    CreditWinner(record, result.prize);
    if (winner == door.account.clientRecord)
      own = record;
    else
      changes.steps.push_back(SetRecord{winner, record});
  }
  return result;
}

}  // namespace

bool AffordsTicket(const CallerAccount& account, std::int16_t ticketCost) { return account.balance - ticketCost >= 0; }

Outcome<Purchase> RecordPurchase(BankCall door) {
  Ledger ledger(door);
  KeepWhole(ledger.accounts);  // every record carries the count of tickets sold
  AccountRecord own = CallerRecord(door, ledger.accounts);
  // The price is checked against the balance as the file holds it now.
  if (own.balance - door.switches.ticketCost < 0) return {Refusal::TooLittle, {}};
  // Every record carries the count of tickets sold; the first one says it.
  const std::int16_t before =
      RecordCount(ledger.accounts) > 0 ? ReadField(ledger.accounts, 1, kTicketsSoldOffset) : door.account.ticketsSold;
  const std::int16_t sold = ToInt16(before + 1);
  own.balance = static_cast<std::int16_t>(own.balance - door.switches.ticketCost);
  own.ticketsHeld = ToInt16(own.ticketsHeld + 1);
  own.ticketsSold = sold;
  Purchase purchase;
  purchase.ticketsHeld = own.ticketsHeld;
  purchase.ticketsSold = sold;
  Changes changes;
  // The purchase that fills the lottery draws it in the same commit, so no
  // other node can sell a ticket between the last one and the draw.
  if (sold >= door.switches.lotterySize)
    purchase.drawn = Draw(door, ledger, own, sold, changes);
  else
    changes.steps.push_back(SetFieldOfAll{kTicketsSoldOffset, sold});
  changes.logWord = kLotteryWord;
  changes.logAmount = ShowNumber(door.switches.ticketCost);
  // The history keeps where the pot went: the purchase's line, then the prize's.
  if (purchase.drawn && !purchase.drawn->winnerName.empty()) {
    const Moment at = ReadMoment(door);
    changes.historyLine = HistoryLine(door, at, changes.logWord, changes.logAmount, "") +
                          PrizeHistoryLine(door, at, purchase.drawn->winnerName, purchase.drawn->prize);
  }
  CommitWithCallerRecord(door, ledger, own, std::move(changes));
  return {Refusal::None, purchase};
}

bool CallerWon(const std::string& callerName, const DrawResult& result) {
  return !result.winnerName.empty() && result.winnerName == ComparableName(callerName);
}

std::int16_t ClaimLotteryWinnings(BankCall door, std::int16_t announced) {
  Ledger ledger(door);
  AccountRecord record = CallerRecord(door, ledger.accounts);
  std::int16_t credit = std::min(announced, record.lotteryWinnings);
  // What would carry the balance past 16 bits stays pending for a later call.
  credit = static_cast<std::int16_t>(std::min<int>(credit, INT16_MAX - std::max<int>(record.balance, 0)));
  credit = std::max<std::int16_t>(credit, 0);
  record.lotteryWinnings = static_cast<std::int16_t>(record.lotteryWinnings - credit);
  record.balance = static_cast<std::int16_t>(record.balance + credit);
  CommitWithCallerRecord(door, ledger, record, Changes{});
  return credit;
}

}  // namespace kelvorin
