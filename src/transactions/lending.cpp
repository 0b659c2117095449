#include "transactions/lending.h"

#include <optional>

#include "door/colours.h"
#include "door/little_endian.h"
#include "door/numbers.h"
#include "store/account_file.h"
#include "store/daily_log.h"
#include "store/ledger.h"
#include "terminal/field.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "transactions/dialogue.h"

namespace kelvorin {

namespace {

constexpr const char* kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ .'0123456789";
constexpr const char* kTooLittle = "You dont have that much in storage to withdrawl!";
constexpr const char* kOverCeiling = "House Limit is 30,000 minutes in accounts!";

struct Borrower {
  int record;
  std::int16_t balance;
  std::string name;  // trimmed, upper-cased
};

std::optional<Borrower> FindBorrower(Door& door, const std::string& wanted) {
  AccountFile accounts(door);
  FileLock lock = LockAllRecords(accounts, false);
  door.call.recordCount = RecordCount(accounts);
  std::optional<Borrower> found;
  FirstRecordWhere(accounts, [&](const std::uint8_t* record, std::int32_t n) {
    if (!NameMatches(std::string_view(reinterpret_cast<const char*>(record), kNameLength), wanted)) return false;
    found = Borrower{n, GetInt16(record + kBalanceOffset), wanted};
    return true;
  });
  return found;
}

// Moves the amount from the caller's record to the borrower's, both as the
// file holds them now (another node may have changed either while the
// caller answered), with the log line; gives the refusal when the move no
// longer fits.
const char* PayBorrower(Door& door, const Borrower& borrower, std::int16_t amount) {
  Ledger ledger(door);
  AccountRecord own = CallerRecord(door, ledger.accounts);
  AccountRecord record = ReadRecord(ledger.accounts, borrower.record);
  if (own.balance < amount) return kTooLittle;
  if (record.balance + amount > MinuteCeiling) return kOverCeiling;
  own.balance = static_cast<std::int16_t>(own.balance - amount);
  record.name = PadTo(borrower.name, kNameLength);
  record.balance = static_cast<std::int16_t>(record.balance + amount);
  Changes changes;
  changes.steps.push_back(SetRecord{borrower.record, record});
  changes.logWord = kLendWord;
  changes.logAmount = ShowNumber(amount);
  CommitWithCallerRecord(door, ledger, own, changes);
  return nullptr;
}

void ShortRefusal(Door& door, const char* message) {
  SendLine(door, "");
  ForeColour(door, kLightRed);
  SendText(door, message);
  WaitSeconds(door, 1);
  SendLine(door, "");
}

}  // namespace

void Lend(Door& door) {
  CallState& call = door.call;
  TransactionHeading(door, "Lending");
  SendLine(door, "");
  ForeColour(door, kYellow);
  SendLine(door, "To which player do you wish to lend time to?");
  std::string wanted = Trim(InputField(door, "=> ", 70, kNameCharacters));
  if (wanted.empty()) return;
  std::optional<Borrower> borrower = FindBorrower(door, wanted);
  if (!borrower) return ShortRefusal(door, "User not found");
  // Both sides would be the one record.
  if (borrower->record == call.clientRecord || borrower->name == ComparableName(call.callerName))
    return ShortRefusal(door, "You can't lend time to yourself!");

  std::string amount;
  for (;;) {
    ForeColour(door, kLightGreen);
    SendLine(door, "");
    SendLine(door, "Found: " + borrower->name);
    amount = AmountPrompt(door, "How much time do you wish to lend [Limit ", call.balance, kDigits, true);
    if (amount.empty()) return;
    if (AmountAbove(amount, call.balance)) {
      Refuse(door, kTooLittle);
    } else if (AmountAbove(amount, MinuteCeiling - std::int64_t{borrower->balance})) {
      Refuse(door, kOverCeiling);
    } else {
      break;
    }
  }
  if (!ConfirmPrompt(door)) return;
  SendText(door, "Yes");
  if (const char* refusal = PayBorrower(door, *borrower, AmountValue(amount))) {
    Refuse(door, refusal);
    WaitSeconds(door, 1);
    return;
  }
  ForeColour(door, kLightRed);
  FinishTransaction(door);
}

}  // namespace kelvorin
