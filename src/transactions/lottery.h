#pragma once
#include <string>

#include "call/call_state.h"

namespace kelvorin {

// One ticket for ticketCost minutes; the purchase that fills the lottery draws it.
void BuyTicket(Door& door);
void DrawLottery(Door& door);

// The caller's ticket and one more sold in every record, in a single pass
// under the file's lock.
void RecordPurchase(Door& door);

struct DrawResult {
  std::string winnerName;  // empty when no ticket matched
  std::int16_t prize = 0;
};

// Chooses the winning ticket and starts a new lottery, in one pass under the
// file's lock, with the count of tickets the file holds at that moment.
DrawResult Draw(Door& door, double fraction);

}  // namespace kelvorin
