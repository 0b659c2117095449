#pragma once
// The lottery: tickets for minutes, the draw when the set number is sold,
// the prize pending in the winner's record until the winner claims it.

#include <cstdint>
#include <optional>
#include <string>

#include "bank/bank_call.h"
#include "bank/rules.h"

namespace kelvorin {

struct DrawResult {
  std::string winnerName;  // trimmed and upper-cased; empty when no ticket matched
  std::int16_t prize = 0;
};

struct Purchase {
  std::int16_t ticketsHeld = 0;  // the caller's, and those sold, after the purchase
  std::int16_t ticketsSold = 0;
  std::optional<DrawResult> drawn;
};

// True when the call's balance pays a ticket.
bool AffordsTicket(const CallerAccount& account, std::int16_t ticketCost);

// The caller pays ticketCost and holds one ticket more, and every record
// counts one more sold, committed together under the ledger; when that fills
// the lottery, the draw as well: the winner's prize becomes pending winnings
// and every ticket is void. TooLittle when the caller's balance, as the file
// holds it, cannot pay.
[[nodiscard]] Outcome<Purchase> RecordPurchase(BankCall door);

// True when the draw's winner is the caller.
bool CallerWon(const std::string& callerName, const DrawResult& result);

// Moves up to `announced` minutes of the caller's pending winnings from the
// file into the call's balance, as far as they fit 16 bits; gives the amount.
std::int16_t ClaimLotteryWinnings(BankCall door, std::int16_t announced);

}  // namespace kelvorin
