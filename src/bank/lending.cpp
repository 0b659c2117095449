/*
 * Finds another client by name and moves minutes from the caller's account into that client's.
 * FindBorrower's result feeds CheckLoan, which uses the balances already read, and then
 * PayBorrower, which reads both records again under the ledger. PayBorrower relies on FindBorrower
 * having refused the caller's own record, because it edits the two records as separate copies.
 */
#include "bank/lending.h"

#include <utility>

#include "door/little_endian.h"
#include "door/numbers.h"
#include "door/text.h"
#include "platform/open_file.h"
#include "store/account_file.h"
#include "store/daily_log.h"
#include "store/ledger.h"

namespace kelvorin {

Outcome<Borrower> FindBorrower(BankCall door, const std::string& wanted) {
  Outcome<Borrower> found{Refusal::NoSuchClient, {}};
  AccountFile accounts(door);
  FileLock lock = LockAllRecords(accounts, false);
  FirstRecordWhere(accounts, [&](const std::uint8_t* record, std::int32_t n) {
    if (!NameMatches(std::string_view(reinterpret_cast<const char*>(record), kNameLength), wanted)) return false;
    found = {Refusal::None, Borrower{n, GetInt16(record + kBalanceOffset), wanted}};
    return true;
  });
  // Both sides would be the one record.
  if (found.Done() &&
      (found.value.record == door.account.clientRecord || wanted == ComparableName(door.board.callerName)))
    found.refusal = Refusal::ToOneself;
  // After ToOneself the value still holds the record found, so Done() has to be tested before it
  // is used.
  return found;
}

Refusal CheckLoan(const CallerAccount& account, const Borrower& borrower, const std::string& digits) {
  return CheckTransfer(digits, account.balance, borrower.balance);
}

Refusal PayBorrower(BankCall door, const Borrower& borrower, std::int16_t amount) {
  Ledger ledger(door);
  AccountRecord own = CallerRecord(door, ledger.accounts);
  AccountRecord record = ReadRecord(ledger.accounts, borrower.record);
  if (own.balance < amount) return Refusal::TooLittle;
  // The sum is an int, so 29990 plus 20 is seen as 30010 and refused before the narrowing below.
  if (record.balance + amount > MinuteCeiling) return Refusal::OverCeiling;
  own.balance = static_cast<std::int16_t>(own.balance - amount);
  record.name = PadTo(borrower.name, kNameLength);
  record.balance = static_cast<std::int16_t>(record.balance + amount);
  Changes changes;
  // The borrower's record goes as a step of the commit that also writes the caller's.
  changes.steps.push_back(SetRecord{borrower.record, record});
  changes.logWord = kLendWord;
  changes.logAmount = ShowNumber(amount);
  changes.otherAccount = Trim(borrower.name);
  CommitWithCallerRecord(door, ledger, own, std::move(changes));
  return Refusal::None;
}

}  // namespace kelvorin
