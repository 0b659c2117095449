/*
 * Leads the caller through a loan: a name is looked up, an amount is asked until it passes or is
 * given up, and the payment follows a confirmation. The check in the loop uses the balances this
 * call has read. PayBorrower can still refuse, since another node may have changed the account
 * file meanwhile.
 */
#include "transactions/lending.h"

#include "bank/lending.h"
#include "door/colours.h"
#include "door/text.h"
#include "terminal/field.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "transactions/dialogue.h"

namespace kelvorin {

namespace {

constexpr const char* kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ .'0123456789";

const char* RefusalText(Refusal refusal) {
  switch (refusal) {
    case Refusal::NoSuchClient: return "User not found";
    case Refusal::ToOneself: return "You can't lend time to yourself!";
    case Refusal::OverCeiling: return "House Limit is 30,000 minutes in accounts!";
    // Covers each refusal not named above, a balance too small among them.
    default: return "You dont have that much in storage to withdrawl!";
  }
}

void ShortRefusal(CallView door, Refusal refusal) {
  SendLine(door, "");
  ForeColour(door, kLightRed);
  SendText(door, RefusalText(refusal));
  WaitSeconds(door, 1);
  SendLine(door, "");
}

}  // namespace

void Lend(CallView door) {
  TransactionHeading(door, "Lending");
  SendLine(door, "");
  ForeColour(door, kYellow);
  SendLine(door, "To which player do you wish to lend time to?");
  std::string wanted = Trim(InputField(door, "=> ", 70, kNameCharacters));
  // Trim makes an answer of spaces alone count as none, which ends the operation without a
  // message.
  if (wanted.empty()) return;
  const Outcome<Borrower> borrower = FindBorrower(door, wanted);
  if (!borrower.Done()) return ShortRefusal(door, borrower.refusal);

  std::string amount;
  for (;;) {
    ForeColour(door, kLightGreen);
    SendLine(door, "");
    SendLine(door, "Found: " + borrower.value.name);
    amount = AmountPrompt(door, "How much time do you wish to lend [Limit ", door.account.balance, kDigits, true);
    if (amount.empty()) return;
    // The typed digits go in as text, up to 70 of them; AmountValue turns them into a number only
    // once this check has passed.
    const Refusal refusal = CheckLoan(door.account, borrower.value, amount);
    if (refusal == Refusal::None) break;
    Refuse(door, RefusalText(refusal));
  }
  if (!ConfirmPrompt(door)) return;
  SendText(door, "Yes");
  // If the call read a balance of 100 but the file now holds 5, a loan of 10 passes the loop and
  // is refused here.
  if (Refusal refusal = PayBorrower(door, borrower.value, AmountValue(amount)); refusal != Refusal::None) {
    Refuse(door, RefusalText(refusal));
    WaitSeconds(door, 1);
    return;
  }
  ForeColour(door, kLightRed);
  FinishTransaction(door);
}

}  // namespace kelvorin
