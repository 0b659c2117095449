#pragma once
// Deposit and withdrawal: minutes between the board's time on hand and the
// account, with the board's drop file changed in the same commit.

#include <cstdint>
#include <string>

#include "bank/bank_call.h"
#include "bank/rules.h"

namespace kelvorin {

enum class MinutesMove : std::uint8_t {
  Deposit,     // from the time on hand into the account
  Withdrawal,  // from the account back to the time on hand
};

// The call's own side of the move: where the minutes come from and where
// they go, as the call knows them; a deposit leaves `depositMargin`
// minutes on hand.
std::int16_t MoveSource(const CallerAccount& account, const CallTime& time, MinutesMove move,
                        std::int16_t depositMargin);
[[nodiscard]] Refusal CheckMinutesMove(const CallerAccount& account, const CallTime& time, MinutesMove move,
                                       const std::string& digits, std::int16_t depositMargin);

// Moves `amount` minutes under the ledger: the caller's record, the board's
// drop file and the log line together. The account's side is checked as
// the file holds it, since another node may have changed it while the
// caller answered. Gives the call's time as the move leaves it, for the
// caller to take, as every move's outcome is taken.
[[nodiscard]] Outcome<CallTime> MoveMinutes(BankCall door, MinutesMove move, std::int16_t amount);

// Puts back, in one commit, the call's net move between the board's time
// and the bank, for a board that keeps the time it had before the door
// when its caller hangs up. Minutes deposited and then lent or spent leave
// the account owing them: none is made. Gives the call's time then.
[[nodiscard]] CallTime UndoMinutesMoved(BankCall door);

}  // namespace kelvorin
