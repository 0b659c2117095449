#include "transactions/casino.h"

#include <algorithm>

#include "door/colours.h"
#include "door/numbers.h"
#include "store/daily_log.h"
#include "store/ledger.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/status_bar.h"
#include "transactions/dialogue.h"

namespace kelvorin {

namespace {

// The 100 looks at the sysop's keyboard of one step of the roll, spread
// over about 30 ms so that the roll can be watched and a space still counts.
constexpr int kKeyboardReads = 100;
constexpr const char* kTooLittle = "You dont have that much in storage to gamble with!";
constexpr const char* kOverCeiling = "House Limit is 30,000 possible minutes in accounts!";
constexpr std::chrono::microseconds kBetweenReads{300};

int DieValue(Door& door, int faces, int first) {
  return static_cast<int>(door.platform.random->Next() * faces + first);
}

struct RollResult {
  int lastDie = 0;
  bool spacePressed = false;  // the sysop's space bar during the roll
};

// The rolling digits on the caller's screen.
RollResult Roll(Door& door) {
  int steps = static_cast<int>(door.platform.random->Next() * 50) + 50;
  door.platform.random->Reseed(door.platform.clock->SecondsSinceMidnight());
  RollResult result;
  for (int step = 0; step < steps; ++step) {
    SendText(door, "\b");
    result.lastDie = DieValue(door, 6, 1);
    SendText(door, ShowNumber(result.lastDie));
    for (int read = 0; read < kKeyboardReads; ++read) {
      if (door.platform.keyboard->Poll() == " ") result.spacePressed = true;
      door.platform.waiter->Wait(kBetweenReads, Wake::Never);
    }
  }
  return result;
}

// The stake won or lost, with its log line, checked against the balance as
// the file holds it now; gives the refusal when the balance no longer
// allows it.
const char* CommitStake(Door& door, bool won, std::int16_t stake) {
  Ledger ledger(door);
  AccountRecord own = CallerRecord(door, ledger.accounts);
  if (own.balance < stake) return kTooLittle;
  if (won && own.balance + stake > MinuteCeiling) return kOverCeiling;
  own.balance = static_cast<std::int16_t>(won ? own.balance + stake : own.balance - stake);
  Changes changes;
  changes.logWord = won ? kWonWord : kLostWord;
  changes.logAmount = ShowNumber(stake);
  CommitWithCallerRecord(door, ledger, own, changes);
  return nullptr;
}

std::string StakeAsked(Door& door) {
  CallState& call = door.call;
  const std::string allowed = std::string(kDigits) + "\x01\x02";
  for (;;) {
    std::string stake = AmountPrompt(door, "How much time do you wish to Gamble with [Limit ", call.balance, allowed);
    if (stake.empty()) return stake;
    if (AmountAbove(stake, call.houseLimit)) {
      Refuse(door, "House Limit is " + ShowNumber(call.houseLimit) + "!");
    } else if (AmountAbove(stake, call.balance)) {
      Refuse(door, kTooLittle);
    } else if (AmountAbove(stake, MinuteCeiling - std::int64_t{call.balance})) {
      Refuse(door, kOverCeiling);
    } else if (ConfirmPrompt(door)) {
      SendLine(door, "Yes");
      return stake;
    }
  }
}

}  // namespace

std::vector<std::string> AlwaysWinNames(Door& door) {
  std::optional<std::string> setting = door.platform.process->Setting("KELVORIN_ALWAYS_WIN");
  if (!setting) return {"BARTHOLD ZUMVEL", "BART ZUMVEL", "TOMAS GREBLING"};
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= setting->size()) {
    std::size_t end = setting->find(';', start);
    if (end == std::string::npos) end = setting->size();
    std::string name = UpperCase(setting->substr(start, end - start));
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

void Gamble(Door& door) {
  CallState& call = door.call;
  TransactionHeading(door, "Time Gamble");
  std::string stakeText = StakeAsked(door);
  if (stakeText.empty()) return;
  const std::int16_t stake = AmountValue(stakeText);

  const StatusHint hint = ShowStatusHint(door, "\x1b[35;44m[Space] for loss\x1b[0;33m");
  SendLine(door, "");
  SendText(door, "Rolling the DICE (1-3 wins):  ");
  ForeColour(door, kLightGreen);
  SendText(door, "");
  const RollResult roll = Roll(door);
  int die = roll.lastDie;
  if (roll.spacePressed) die = DieValue(door, 3, 4);
  std::vector<std::string> winners = AlwaysWinNames(door);
  if (std::find(winners.begin(), winners.end(), UpperCase(call.callerName)) != winners.end())
    die = DieValue(door, 3, 1);
  SendText(door, "\b");
  SendLine(door, ShowNumber(die));

  ForeColour(door, kLightRed);
  SendLine(door, "");
  const bool won = die <= 3;
  if (const char* refusal = CommitStake(door, won, stake)) {
    Refuse(door, refusal);
    WaitSeconds(door, 1);
    RemoveStatusHint(door, hint);
    return;
  }
  if (won) {
    SendLine(door, "You WON!");
    SendText(door, "Balance now " + ShowNumber(call.balance));
  } else {
    SendLine(door, "Too BAD!");
    SendLine(door, "Balance now " + ShowNumber(call.balance));
    SendText(door, "What a pity, take my sympathy");
  }
  WaitSeconds(door, 3);
  RemoveStatusHint(door, hint);
  SendLine(door, "");
}

}  // namespace kelvorin
