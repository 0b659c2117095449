#include "bank/deposit.h"

#include <utility>

#include "door/numbers.h"
#include "door/report.h"
#include "door/text.h"
#include "dropfiles/drop_files.h"
#include "store/daily_log.h"
#include "store/ledger.h"

namespace kelvorin {

namespace {

int Sign(MinutesMove move) { return move == MinutesMove::Deposit ? +1 : -1; }

}  // namespace

std::int16_t MoveSource(const CallState& call, MinutesMove move) {
  return move == MinutesMove::Deposit ? call.minutesLeft : call.balance;
}

Refusal CheckMinutesMove(const CallState& call, MinutesMove move, const std::string& digits) {
  const std::int16_t target = move == MinutesMove::Deposit ? call.balance : call.minutesLeft;
  return CheckTransfer(digits, MoveSource(call, move), target);
}

Refusal MoveMinutes(Door& door, MinutesMove move, std::int16_t amount) {
  CallState& call = door.call;
  const int sign = Sign(move);
  Ledger ledger(door);
  AccountRecord own = CallerRecord(door, ledger.accounts);
  const std::int32_t balance = own.balance + sign * amount;
  if (balance < 0) return Refusal::TooLittle;
  if (balance > MinuteCeiling) return Refusal::OverCeiling;
  own.balance = static_cast<std::int16_t>(balance);
  const std::int16_t minutesLeft = ToInt16(call.minutesLeft - sign * amount);
  const std::int16_t minutesUsed = ToInt16(call.minutesUsed + sign * amount);
  const auto moved = ToInt16(call.minutesMoved + sign * amount);
  BoardTime time = BoardTimeFor(door, minutesLeft, minutesUsed, moved);
  Changes changes;
  changes.boardFile = std::move(time.carrier);
  changes.towardsBank = static_cast<std::int16_t>(sign * amount);
  changes.reportFile = std::move(time.report);
  changes.logWord = move == MinutesMove::Deposit ? kDepositWord : kWithdrawWord;
  changes.logAmount = ShowNumber(amount);
  CommitWithCallerRecord(door, ledger, own, std::move(changes));
  call.minutesLeft = minutesLeft;
  call.minutesUsed = minutesUsed;
  call.minutesMoved = moved;
  return Refusal::None;
}

void UndoMinutesMoved(Door& door) {
  CallState& call = door.call;
  if (call.minutesMoved == 0) return;
  Ledger ledger(door);
  AccountRecord own = CallerRecord(door, ledger.accounts);
  own.balance = ToInt16(own.balance - call.minutesMoved);
  const std::int16_t minutesLeft = ToInt16(call.minutesLeft + call.minutesMoved);
  const std::int16_t minutesUsed = ToInt16(call.minutesUsed - call.minutesMoved);
  Changes changes;
  changes.logWord = kUndoneWord;
  changes.logAmount = ShowNumber(call.minutesMoved);
  // The call's result says what stands: nothing moved, the time as the board keeps it.
  changes.reportFile = CallResultFor(door, minutesLeft, minutesUsed, 0);
  CommitWithCallerRecord(door, ledger, own, std::move(changes));
  ReportToSysop(*door.platform.process, "Kelvorin: " + WithoutControlBytes(call.callerName) +
                                            " hung up; the board keeps " +
                                            "its time from before the door, so the call's net move of " +
                                            ShowNumber(call.minutesMoved) + " minutes into the bank is undone\n");
  call.minutesLeft = minutesLeft;
  call.minutesUsed = minutesUsed;
  call.minutesMoved = 0;
}

}  // namespace kelvorin
