#include "transactions/deposit.h"

#include "door/colours.h"
#include "door/numbers.h"
#include "dropfiles/drop_files.h"
#include "store/daily_log.h"
#include "store/ledger.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "transactions/dialogue.h"

namespace kelvorin {

namespace {

// The moves of minutes between the time on hand and the account.
struct Direction {
  const char* question;
  const char* tooMuch;
  const char* overCeiling;
  const char* logWord;
  int sign;  // +1: to the account, -1: from it
};

const Direction kDeposit = {"How much time do you wish to deposit [Limit ", "You dont have that much to deposit!",
                            "House Limit is 30,000 minutes in accounts!", kDepositWord, +1};
const Direction kWithdraw = {"How much time do you wish to withdrawl [Limit ",
                             "You don't have that much in storage to withdrawl!",
                             "You cant have more than 30,000 minutes on the board!", kWithdrawWord, -1};

// Moves `value` minutes under the ledger: the caller's record, the board's
// drop file and the log line together. The account's side is checked as
// the file holds it, since another node may have changed it while the
// caller answered; gives the refusal when it no longer allows the move.
const char* CommitMove(Door& door, const Direction& d, std::int16_t value) {
  CallState& call = door.call;
  Ledger ledger(door);
  AccountRecord own = CallerRecord(door, ledger.accounts);
  const std::int32_t balance = own.balance + d.sign * value;
  if (balance < 0) return d.tooMuch;
  if (balance > MinuteCeiling) return d.overCeiling;
  own.balance = static_cast<std::int16_t>(balance);
  const std::int16_t minutesLeft = ToInt16(call.minutesLeft - d.sign * value);
  const std::int16_t minutesUsed = ToInt16(call.minutesUsed + d.sign * value);
  const auto moved = ToInt16(call.minutesMoved + d.sign * value);
  BoardTime time = BoardTimeFor(door, minutesLeft, minutesUsed, moved);
  Changes changes;
  changes.boardFile = std::move(time.carrier);
  changes.reportFile = std::move(time.report);
  changes.logWord = d.logWord;
  changes.logAmount = ShowNumber(value);
  CommitWithCallerRecord(door, ledger, own, changes);
  call.minutesLeft = minutesLeft;
  call.minutesUsed = minutesUsed;
  call.minutesMoved = moved;
  return nullptr;
}

// A board that reads no time back from the door keeps its own clock: a
// deposit there would take no minute from the caller, and a withdrawal
// would give none.
constexpr const char* kClosedHere = "This board keeps its own clock: deposits and withdrawals are closed";

// True, after saying so, where deposits and withdrawals are closed.
bool ClosedHere(Door& door) {
  if (door.call.depositsOpen) return false;
  Refuse(door, kClosedHere);
  WaitSeconds(door, 1);
  return true;
}

void MoveMinutes(Door& door, const Direction& d) {
  CallState& call = door.call;
  for (;;) {
    const std::int16_t source = d.sign > 0 ? call.minutesLeft : call.balance;
    const std::int16_t target = d.sign > 0 ? call.balance : call.minutesLeft;
    std::string amount = AmountPrompt(door, d.question, source, kDigits, d.sign < 0);
    if (amount.empty()) return;
    if (AmountAbove(amount, source)) {
      Refuse(door, d.tooMuch);
      continue;
    }
    if (AmountAbove(amount, MinuteCeiling - std::int64_t{target})) {
      Refuse(door, d.overCeiling);
      continue;
    }
    if (!ConfirmPrompt(door)) continue;
    SendText(door, "Yes");
    // The minutes counted up to this moment, so the board's time is exact.
    WatchCaller(door);
    const char* refusal = CommitMove(door, d, AmountValue(amount));
    if (refusal != nullptr) {
      Refuse(door, refusal);
      WaitSeconds(door, 1);
      return;
    }
    ForeColour(door, kLightRed);
    FinishTransaction(door);
    return;
  }
}

}  // namespace

void Deposit(Door& door) {
  TransactionHeading(door, "Deposit");
  if (ClosedHere(door)) return;
  MoveMinutes(door, kDeposit);
}

void Withdraw(Door& door) {
  TransactionHeading(door, "Withdrawl");
  if (ClosedHere(door)) return;
  SendLine(door, "");
  ForeColour(door, kLightRed);
  SendLine(door, "When you withdrawl your time limit will return to its normal level tomorrow");
  MoveMinutes(door, kWithdraw);
}

}  // namespace kelvorin
