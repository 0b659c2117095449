#include "transactions/lending.h"

#include <optional>

#include "door/colours.h"
#include "door/numbers.h"
#include "store/account_file.h"
#include "store/daily_log.h"
#include "terminal/field.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "transactions/dialogue.h"

namespace kelvorin {

namespace {

constexpr const char* kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ .'0123456789";

struct Borrower {
  int record;
  std::int16_t balance;
  std::string name;  // trimmed, upper-cased
};

std::optional<Borrower> FindBorrower(Door& door, const std::string& wanted) {
  AccountFile accounts(door);
  FileLock lock = LockAllRecords(accounts, false);
  door.call.recordCount = RecordCount(accounts);
  std::vector<AccountRecord> records = ReadAllRecords(accounts);
  for (std::size_t i = 0; i < records.size(); ++i)
    if (NameMatches(records[i].name, wanted)) return Borrower{static_cast<int>(i + 1), records[i].balance, wanted};
  return std::nullopt;
}

// Adds the amount to what the borrower's record holds now, since another
// node may have changed it while the caller answered; false when that would
// carry the borrower past the ceiling.
bool PayBorrower(Door& door, const Borrower& borrower, std::int16_t amount) {
  AccountFile accounts(door);
  FileLock lock = LockRecord(accounts, borrower.record, true);
  AccountRecord record = ReadRecord(accounts, borrower.record);
  if (record.balance + amount > MinuteCeiling) return false;
  record.name = PadTo(borrower.name, kNameLength);
  record.balance = static_cast<std::int16_t>(record.balance + amount);
  WriteRecord(accounts, borrower.record, record);
  return true;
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
  // The caller's own balance lives in the call and is stored at log-off, so
  // a lend to oneself could only lose minutes.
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
      Refuse(door, "You dont have that much in storage to withdrawl!");
    } else if (AmountAbove(amount, MinuteCeiling - std::int64_t{borrower->balance})) {
      Refuse(door, "House Limit is 30,000 minutes in accounts!");
    } else {
      break;
    }
  }
  if (!ConfirmPrompt(door)) return;
  SendText(door, "Yes");
  const std::int16_t value = AmountValue(amount);
  if (!PayBorrower(door, *borrower, value)) {
    Refuse(door, "House Limit is 30,000 minutes in accounts!");
    WaitSeconds(door, 1);
    return;
  }
  call.balance = ToInt16(call.balance - value);
  ForeColour(door, kLightRed);
  AppendLogLine(door, kLendWord, ShowNumber(value));
  FinishTransaction(door);
}

}  // namespace kelvorin
