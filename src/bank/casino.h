#pragma once
// The casino: a stake on one roll of the die, 1 to 3 winning it and 4 to 6
// losing it.

#include <string>
#include <vector>

#include "bank/bank_call.h"
#include "bank/rules.h"

namespace kelvorin {

// The refusal of staking `digits` minutes: above the house limit, above the
// balance, or a win that would pass the ceiling.
[[nodiscard]] Refusal CheckStake(const CallerAccount& account, std::int16_t houseLimit, const std::string& digits);

// A face of the die: `first` to `first + faces - 1`.
int DieValue(BankCall door, int faces, int first);
inline bool StakeWins(int die) { return die <= 3; }

// The names that always win: KELVORIN_ALWAYS_WIN, names separated by ";";
// unset or empty, nobody.
std::vector<std::string> AlwaysWinNames(BankCall door);
bool AlwaysWins(BankCall door, const std::string& callerName);

// The stake won or lost, with its log line, checked against the balance as
// the file holds it now.
[[nodiscard]] Refusal SettleStake(BankCall door, bool won, std::int16_t stake);

}  // namespace kelvorin
