#pragma once
#include "bank/lottery.h"
#include "transactions/call_view.h"

namespace kelvorin {

// One ticket for ticketCost minutes; the purchase that fills the lottery draws it.
void BuyTicket(CallView door);
// Announces a draw; a caller who won claims the prize at once.
void DrawLottery(CallView door, const DrawResult& result);

// The caller's pending winnings told and claimed. The closing text ends its
// line when `endLine`.
void ClaimAnnouncedWinnings(CallView door, bool endLine);

}  // namespace kelvorin
