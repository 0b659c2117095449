/*
 * Moves minutes between the call's time on hand and the caller's account, and can take the call's
 * net move back. CheckMinutesMove judges a typed amount by the figures the call already has;
 * MoveMinutes then decides on the record it reads under the ledger. Both functions that commit
 * hand back a CallTime instead of changing the call's own. The minutesMoved total that MoveMinutes
 * keeps up is what UndoMinutesMoved reverses.
 */
#include "bank/deposit.h"

#include <algorithm>
#include <utility>

#include "door/numbers.h"
#include "door/report.h"
#include "door/text.h"
#include "dropfiles/drop_files.h"
#include "store/daily_log.h"
#include "store/ledger.h"

namespace kelvorin {

namespace {

// Seen from the bank: a deposit of 20 adds 20 to the balance, minutes used and minutes moved, and
// takes 20 from minutes left.
int Sign(MinutesMove move) { return move == MinutesMove::Deposit ? +1 : -1; }

}  // namespace

std::int16_t MoveSource(const CallerAccount& account, const CallTime& time, MinutesMove move,
                        std::int16_t depositMargin) {
  if (move == MinutesMove::Withdrawal) return account.balance;
  // With 45 minutes left and a margin of 5, 40 can be deposited; with 3 left the difference is -2
  // and the result is 0.
  return static_cast<std::int16_t>(std::max(0, time.minutesLeft - depositMargin));
}

Refusal CheckMinutesMove(const CallerAccount& account, const CallTime& time, MinutesMove move,
                         const std::string& digits, std::int16_t depositMargin) {
  const std::int16_t target = move == MinutesMove::Deposit ? account.balance : time.minutesLeft;
  return CheckTransfer(digits, MoveSource(account, time, move, depositMargin), target);
}

Outcome<CallTime> MoveMinutes(BankCall door, MinutesMove move, std::int16_t amount) {
  const int sign = Sign(move);
  Ledger ledger(door);
  AccountRecord own = CallerRecord(door, ledger.accounts);
  // Kept in 32 bits so the bounds are tested before narrowing: 29990 plus a deposit of 20 gives
  // 30010, refused before anything is committed.
  const std::int32_t balance = own.balance + sign * amount;
  if (balance < 0) return {Refusal::TooLittle, {}};
  if (balance > MinuteCeiling) return {Refusal::OverCeiling, {}};
  own.balance = static_cast<std::int16_t>(balance);
  const std::int16_t minutesLeft = ToInt16(door.time.minutesLeft - sign * amount);
  const std::int16_t minutesUsed = ToInt16(door.time.minutesUsed + sign * amount);
  const auto moved = ToInt16(door.time.minutesMoved + sign * amount);
  BoardTime time = BoardTimeFor(door, minutesLeft, minutesUsed, moved);
  Changes changes;
  changes.boardFile = std::move(time.carrier);
  changes.towardsBank = static_cast<std::int16_t>(sign * amount);
  changes.reportFile = std::move(time.report);
  changes.logWord = move == MinutesMove::Deposit ? kDepositWord : kWithdrawWord;
  changes.logAmount = ShowNumber(amount);
  CommitWithCallerRecord(door, ledger, own, std::move(changes));
  return {Refusal::None, CallTime{minutesLeft, minutesUsed, moved}};
}

CallTime UndoMinutesMoved(BankCall door) {
  if (door.time.minutesMoved == 0) return door.time;
  Ledger ledger(door);
  AccountRecord own = CallerRecord(door, ledger.accounts);
  // A net move of 30 turns a balance of 100 into 70 and 20 minutes left into 50; a net withdrawal
  // is negative, so it raises the balance instead.
  own.balance = ToInt16(own.balance - door.time.minutesMoved);
  const std::int16_t minutesLeft = ToInt16(door.time.minutesLeft + door.time.minutesMoved);
  const std::int16_t minutesUsed = ToInt16(door.time.minutesUsed - door.time.minutesMoved);
  Changes changes;
  changes.logWord = kUndoneWord;
  changes.logAmount = ShowNumber(door.time.minutesMoved);
  // The call's result says what stands: nothing moved, the time as the board keeps it.
  changes.reportFile = CallResultFor(door, minutesLeft, minutesUsed, 0);
  CommitWithCallerRecord(door, ledger, own, std::move(changes));
  ReportToSysop(*door.platform.process, door.switches.settings,
                "Kelvorin: " + WithoutControlBytes(door.board.callerName) + " hung up; the board keeps " +
                    "its time from before the door, so the call's net move of " + ShowNumber(door.time.minutesMoved) +
                    " minutes into the bank is undone\n");
  return CallTime{minutesLeft, minutesUsed, 0};
}

}  // namespace kelvorin
