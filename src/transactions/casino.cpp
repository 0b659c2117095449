/*
 * Plays one round of the time gamble: a stake is asked for and confirmed, the die is rolled on
 * both screens, and SettleStake books the result before it is announced. The last digit rolled
 * stands unless the sysop's space bar or AlwaysWins has it drawn again. The sysop's hint on row 25
 * spans the whole round from the roll on, so each return after it is shown has to remove it.
 */
#include "transactions/casino.h"

#include "bank/casino.h"
#include "door/colours.h"
#include "door/numbers.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/status_bar.h"
#include "transactions/dialogue.h"

namespace kelvorin {

namespace {

// The 100 looks at the sysop's keyboard of one step of the roll, spread
// over about 30 ms so that the roll can be watched and a space still counts.
constexpr int kKeyboardReads = 100;
constexpr std::chrono::microseconds kBetweenReads{300};

// The default takes in every other refusal, None among them, so callers test for None first.
std::string RefusalText(const CallView& door, Refusal refusal) {
  switch (refusal) {
    case Refusal::OverHouseLimit: return "House Limit is " + ShowNumber(door.switches.houseLimit) + "!";
    case Refusal::OverCeiling: return "House Limit is 30,000 possible minutes in accounts!";
    default: return "You dont have that much in storage to gamble with!";
  }
}

struct RollResult {
  int lastDie = 0;
  bool spacePressed = false;  // the sysop's space bar during the roll
};

// The rolling digits on the caller's screen.
RollResult Roll(CallView door) {
  // A Next of 0.5 gives 25 + 50 = 75 steps, which at 30 ms of waiting each last about 2.25
  // seconds.
  int steps = static_cast<int>(door.platform.random->Next() * 50) + 50;
  door.platform.random->Reseed(door.platform.clock->SecondsSinceMidnight());
  RollResult result;
  for (int step = 0; step < steps; ++step) {
    // Each step backs over the digit before it; the first backs over the second blank after the
    // question, so the digit stays in one place.
    SendText(door, "\b");
    result.lastDie = DieValue(door, 6, 1);
    SendText(door, ShowNumber(result.lastDie));
    // The reads go on after a space is seen, so the roll keeps its pace, and a space in any step
    // counts for the whole roll.
    for (int read = 0; read < kKeyboardReads; ++read) {
      if (door.platform.keyboard->Poll() == " ") result.spacePressed = true;
      door.platform.waiter->Wait(kBetweenReads, Wake::Never);
    }
  }
  return result;
}

std::string StakeAsked(CallView door) {
  const std::string allowed = std::string(kDigits) + "\x01\x02";
  // A refused stake or an unconfirmed one asks again; only an empty answer or a confirmed stake
  // leaves the loop.
  for (;;) {
    std::string stake =
        AmountPrompt(door, "How much time do you wish to Gamble with [Limit ", door.account.balance, allowed);
    if (stake.empty()) return stake;
    if (Refusal refusal = CheckStake(door.account, door.switches.houseLimit, stake); refusal != Refusal::None) {
      Refuse(door, RefusalText(door, refusal));
    } else if (ConfirmPrompt(door)) {
      SendLine(door, "Yes");
      return stake;
    }
  }
}

}  // namespace

void Gamble(CallView door) {
  TransactionHeading(door, "Time Gamble");
  std::string stakeText = StakeAsked(door);
  if (stakeText.empty()) return;
  const std::int16_t stake = AmountValue(stakeText);

  // The visible text is exactly the 16 cells that a StatusHint saves; the colour sequences take
  // none.
  const StatusHint hint = ShowStatusHint(door, "\x1b[35;44m[Space] for loss\x1b[0;33m");
  SendLine(door, "");
  SendText(door, "Rolling the DICE (1-3 wins):  ");
  ForeColour(door, kLightGreen);
  SendText(door, "");
  const RollResult roll = Roll(door);
  int die = roll.lastDie;
  if (roll.spacePressed) die = DieValue(door, 3, 4);
  // Comes after the space bar's draw from the losing side, and so overrides it.
  if (AlwaysWins(door, door.board.callerName)) die = DieValue(door, 3, 1);
  SendText(door, "\b");
  SendLine(door, ShowNumber(die));

  ForeColour(door, kLightRed);
  SendLine(door, "");
  const bool won = StakeWins(die);
  // The stake passed CheckStake before the roll, but settling can still refuse it; the round then
  // ends with neither a win nor a loss announced.
  if (Refusal refusal = SettleStake(door, won, stake); refusal != Refusal::None) {
    Refuse(door, RefusalText(door, refusal));
    WaitSeconds(door, 1);
    RemoveStatusHint(door, hint);
    return;
  }
  if (won) {
    SendLine(door, "You WON!");
    SendText(door, "Balance now " + ShowNumber(door.account.balance));
  } else {
    SendLine(door, "Too BAD!");
    SendLine(door, "Balance now " + ShowNumber(door.account.balance));
    SendText(door, "What a pity, take my sympathy");
  }
  WaitSeconds(door, 3);
  RemoveStatusHint(door, hint);
  SendLine(door, "");
}

}  // namespace kelvorin
