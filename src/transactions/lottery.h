#pragma once
#include "bank/lottery.h"
#include "call/door.h"

namespace kelvorin {

// One ticket for ticketCost minutes; the purchase that fills the lottery draws it.
void BuyTicket(Door& door);
// Announces a draw; a caller who won claims the prize at once.
void DrawLottery(Door& door, const DrawResult& result);

// The caller's pending winnings told and claimed. The closing text ends its
// line when `endLine`.
void ClaimAnnouncedWinnings(Door& door, bool endLine);

}  // namespace kelvorin
