#pragma once
// Lending: minutes from the caller's account into another client's.

#include <cstdint>
#include <string>

#include "bank/bank_call.h"
#include "bank/rules.h"

namespace kelvorin {

struct Borrower {
  std::int32_t record = 0;
  std::int16_t balance = 0;
  std::string name;  // trimmed, upper-cased
};

// The client of that name (trimmed, upper-cased), as the file holds it now;
// refused when there is none, or when it is the caller.
[[nodiscard]] Outcome<Borrower> FindBorrower(BankCall door, const std::string& wanted);

// The refusal of lending `digits` minutes, as the call and the borrower
// last read stand.
[[nodiscard]] Refusal CheckLoan(const CallerAccount& account, const Borrower& borrower, const std::string& digits);

// Moves the amount from the caller's record to the borrower's, both as the
// file holds them now (another node may have changed either while the
// caller answered), with the log line.
[[nodiscard]] Refusal PayBorrower(BankCall door, const Borrower& borrower, std::int16_t amount);

}  // namespace kelvorin
