#include "transactions/deposit.h"

#include "door/colours.h"
#include "door/numbers.h"
#include "store/daily_log.h"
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
    const std::int16_t value = AmountValue(amount);
    call.balance = ToInt16(call.balance + d.sign * value);
    call.minutesUsed = ToInt16(call.minutesUsed + d.sign * value);
    call.minutesLeft = ToInt16(call.minutesLeft - d.sign * value);
    ForeColour(door, kLightRed);
    AppendLogLine(door, d.logWord, ShowNumber(value));
    FinishTransaction(door);
    return;
  }
}

}  // namespace

void Deposit(Door& door) {
  TransactionHeading(door, "Deposit");
  MoveMinutes(door, kDeposit);
}

void Withdraw(Door& door) {
  TransactionHeading(door, "Withdrawl");
  SendLine(door, "");
  ForeColour(door, kLightRed);
  SendLine(door, "When you withdrawl your time limit will return to its normal level tomorrow");
  MoveMinutes(door, kWithdraw);
}

}  // namespace kelvorin
