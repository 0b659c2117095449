#include "transactions/deposit.h"

#include "bank/deposit.h"
#include "door/colours.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/watch.h"
#include "transactions/dialogue.h"

namespace kelvorin {

namespace {

// What the caller reads of each move.
struct MoveTexts {
  const char* question;
  const char* tooMuch;
  const char* overCeiling;
};

const MoveTexts kDepositTexts = {"How much time do you wish to deposit [Limit ", "You dont have that much to deposit!",
                                 "House Limit is 30,000 minutes in accounts!"};
const MoveTexts kWithdrawTexts = {"How much time do you wish to withdrawl [Limit ",
                                  "You don't have that much in storage to withdrawl!",
                                  "You cant have more than 30,000 minutes on the board!"};

const char* RefusalText(const MoveTexts& texts, Refusal refusal) {
  return refusal == Refusal::TooLittle ? texts.tooMuch : texts.overCeiling;
}

// A board that reads no time back from the door keeps its own clock: a
// deposit there would take no minute from the caller, and a withdrawal
// would give none.
constexpr const char* kClosedHere = "This board keeps its own clock: deposits and withdrawals are closed";
// Nor would it from a caller whose time is unlimited.
constexpr const char* kClosedForUnlimited = "Your time here is unlimited: deposits and withdrawals are closed";

// Nor in the sysop's local test, which has no board.
constexpr const char* kClosedInALocalTest = "A local test has no board: deposits and withdrawals are closed";

// True, after saying so, where deposits and withdrawals are closed.
bool ClosedHere(CallView door) {
  if (door.board.depositsOpen) return false;
  Refuse(door, door.switches.localTest    ? kClosedInALocalTest
               : door.board.unlimitedTime ? kClosedForUnlimited
                                          : kClosedHere);
  WaitSeconds(door, 1);
  return true;
}

void AskAndMove(CallView door, MinutesMove move, const MoveTexts& texts) {
  const bool withdrawal = move == MinutesMove::Withdrawal;
  for (;;) {
    std::string amount = AmountPrompt(
        door, texts.question, MoveSource(door.account, door.time, move, door.board.depositMargin), kDigits, withdrawal);
    if (amount.empty()) return;
    if (Refusal refusal = CheckMinutesMove(door.account, door.time, move, amount, door.board.depositMargin);
        refusal != Refusal::None) {
      Refuse(door, RefusalText(texts, refusal));
      continue;
    }
    if (!ConfirmPrompt(door)) continue;
    SendText(door, "Yes");
    // The minutes counted up to this moment, so the board's time is exact.
    WatchCaller(door);
    const Outcome<CallTime> moved = MoveMinutes(door, move, AmountValue(amount));
    if (!moved.Done()) {
      Refuse(door, RefusalText(texts, moved.refusal));
      WaitSeconds(door, 1);
      return;
    }
    door.time = moved.value;
    ForeColour(door, kLightRed);
    FinishTransaction(door);
    return;
  }
}

}  // namespace

void Deposit(CallView door) {
  TransactionHeading(door, "Deposit");
  if (ClosedHere(door)) return;
  AskAndMove(door, MinutesMove::Deposit, kDepositTexts);
}

void Withdraw(CallView door) {
  TransactionHeading(door, "Withdrawl");
  if (ClosedHere(door)) return;
  SendLine(door, "");
  ForeColour(door, kLightRed);
  SendLine(door, "When you withdrawl your time limit will return to its normal level tomorrow");
  AskAndMove(door, MinutesMove::Withdrawal, kWithdrawTexts);
}

}  // namespace kelvorin
