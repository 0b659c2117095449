#pragma once
#include "call/call_state.h"

namespace kelvorin {

// One ticket for ticketCost minutes; the purchase that fills the lottery draws it.
void BuyTicket(Door& door);
void DrawLottery(Door& door);

}  // namespace kelvorin
