#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "door/door.h"

namespace kelvorin {

struct DrawResult {
  std::string winnerName;  // trimmed and upper-cased; empty when no ticket matched
  std::int16_t prize = 0;
};

// One ticket for ticketCost minutes; the purchase that fills the lottery draws it.
void BuyTicket(Door& door);
// Announces a draw; a caller who won claims the prize at once.
void DrawLottery(Door& door, const DrawResult& result);

struct Purchase {
  std::int16_t ticketsHeld = 0;  // the caller's, and those sold, after the purchase
  std::int16_t ticketsSold = 0;
  std::optional<DrawResult> drawn;
};

// The caller pays ticketCost and holds one ticket more, and every record
// counts one more sold, committed together under the ledger; when that fills
// the lottery, the draw as well: the winner's prize becomes pending winnings
// and every ticket is void. Nothing when the caller's balance, as the file
// holds it, cannot pay.
std::optional<Purchase> RecordPurchase(Door& door);

// Moves up to `announced` minutes of the caller's pending winnings from the
// file into the call's balance, as far as they fit 16 bits; gives the amount.
std::int16_t ClaimLotteryWinnings(Door& door, std::int16_t announced);

}  // namespace kelvorin
