/*
 * Judges, rolls and books a casino stake. CheckStake tests the typed digits against the balance
 * the call holds; SettleStake does not rely on that and tests the file's balance again under the
 * ledger. The list of names that win is only looked up here and alters neither the die nor the
 * settling.
 */
#include "bank/casino.h"

#include <algorithm>
#include <utility>

#include "door/numbers.h"
#include "door/settings.h"
#include "door/text.h"
#include "store/daily_log.h"
#include "store/ledger.h"

namespace kelvorin {

// The balance is passed twice because the same account pays a lost stake and receives a won one.
Refusal CheckStake(const CallerAccount& account, std::int16_t houseLimit, const std::string& digits) {
  if (AmountAbove(digits, houseLimit)) return Refusal::OverHouseLimit;
  return CheckTransfer(digits, account.balance, account.balance);
}

// The cast cuts off the fraction: with 6 faces from 1, a random 0.5 gives 4.
int DieValue(BankCall door, int faces, int first) {
  return static_cast<int>(door.platform.random->Next() * faces + first);
}

std::vector<std::string> AlwaysWinNames(BankCall door) {
  // Nobody is let win unless the sysop names them: a name built in would
  // win on any board for whoever registered under it.
  std::optional<std::string> setting = door.switches.settings.Get(kAlwaysWinSetting);
  if (!setting) return {};
  std::vector<std::string> names;
  std::size_t start = 0;
  // "ANN;;BOB" gives ANN and BOB: the empty piece is skipped, and the last name ends at the
  // setting's end.
  while (start <= setting->size()) {
    std::size_t end = setting->find(';', start);
    if (end == std::string::npos) end = setting->size();
    std::string name = UpperCase(setting->substr(start, end - start));
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

bool AlwaysWins(BankCall door, const std::string& callerName) {
  const std::vector<std::string> winners = AlwaysWinNames(door);
  return std::find(winners.begin(), winners.end(), UpperCase(callerName)) != winners.end();
}

Refusal SettleStake(BankCall door, bool won, std::int16_t stake) {
  Ledger ledger(door);
  AccountRecord own = CallerRecord(door, ledger.accounts);
  if (own.balance < stake) return Refusal::TooLittle;
  // The sum is an int, so it is compared with the ceiling before being narrowed to 16 bits. Either
  // refusal returns before the commit, leaving the record unchanged.
  if (won && own.balance + stake > MinuteCeiling) return Refusal::OverCeiling;
  own.balance = static_cast<std::int16_t>(won ? own.balance + stake : own.balance - stake);
  Changes changes;
  changes.logWord = won ? kWonWord : kLostWord;
  changes.logAmount = ShowNumber(stake);
  CommitWithCallerRecord(door, ledger, own, std::move(changes));
  return Refusal::None;
}

}  // namespace kelvorin
