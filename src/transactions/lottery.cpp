/*
 * Sells a ticket and, when that purchase sets off a draw, announces the winner and pays a caller
 * who won. The ticket counts and pending winnings in door.account are the shared state: BuyTicket
 * fills the counts from the recorded purchase, DrawLottery clears them, and ClaimAnnouncedWinnings
 * reads the prize from there.
 */
#include "transactions/lottery.h"

#include "door/colours.h"
#include "door/numbers.h"
#include "door/text.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "transactions/dialogue.h"

namespace kelvorin {

namespace {

void CannotAfford(CallView door) {
  ForeColour(door, kLightRed);
  SendLine(door, "");
  SendText(door, "Pity you can't afford one");
  WaitSeconds(door, 1);
  SendLine(door, "");
  SendText(door, "Just think, you could of won");
  WaitSeconds(door, 1);
  SendLine(door, "");
}

}  // namespace

void BuyTicket(CallView door) {
  TransactionHeading(door, "Buy Lottery Ticket");
  ForeColour(door, kYellow);
  SendLine(door, "They sell for " + ShowNumber(door.switches.ticketCost) + " each");
  if (!AffordsTicket(door.account, door.switches.ticketCost)) return CannotAfford(door);
  if (!ConfirmPrompt(door)) return;
  SendText(door, "Yes");
  // AffordsTicket went by the balance this call holds, but the purchase goes by the file: with 50
  // held, 5 in the file and a cost of 10, the first passes and this is refused.
  const Outcome<Purchase> purchase = RecordPurchase(door);
  if (!purchase.Done()) return CannotAfford(door);
  door.account.ticketsHeld = purchase.value.ticketsHeld;
  door.account.ticketsSold = purchase.value.ticketsSold;
  ForeColour(door, kLightRed);
  SendLine(door, "");
  SendLine(door, "");
  SendText(door, "Done!");
  SendLine(door, "");
  ForeColour(door, kLightGreen);
  SendLine(door, "");
  SendLine(door, "There are now " + ShowNumber(door.account.ticketsSold) + " lottery tickets in total");
  SendText(door, "You own " + ShowNumber(door.account.ticketsHeld) + " of them.");
  WaitSeconds(door, 1);
  SendLine(door, "");
  // Empty unless this purchase set off a draw. The counts are printed before this, because
  // DrawLottery sets both to zero.
  if (purchase.value.drawn) DrawLottery(door, *purchase.value.drawn);
}

void ClaimAnnouncedWinnings(CallView door, bool endLine) {
  ForeColour(door, kLightRed);
  SendLine(door, "");
  SendLine(door, "You have won the lottery!");
  ForeColour(door, kLightGreen);
  SendLine(door, "");
  const std::string more = "You now have " + ShowNumber(door.account.lotteryWinnings) + " minutes more!";
  if (endLine)
    SendLine(door, more);
  else
    SendText(door, more);
  // A prize drawn on another node since the call began stays pending.
  ClaimLotteryWinnings(door, door.account.lotteryWinnings);
  // Cleared only after the claim, which takes its amount from this field; clearing it first would
  // claim zero.
  door.account.lotteryWinnings = 0;
  WaitSeconds(door, 3);
}

void DrawLottery(CallView door, const DrawResult& result) {
  SendLine(door, "");
  ForeColour(door, kYellow);
  SendLine(door, "It's time to choose a lucky lottery winner!");
  ForeColour(door, kLightRed);
  SendText(door, "The person to win " + ShowNumber(result.prize) + " minutes is... ");
  WaitSeconds(door, 5);
  door.account.ticketsHeld = 0;
  if (!CallerWon(door.board.callerName, result)) {
    // The name can be empty, as when the account file holds no ticket to count.
    SendText(door, WithoutControlBytes(result.winnerName));
    WaitSeconds(door, 3);
  } else {
    // ClaimAnnouncedWinnings is given no amount and reads this field, so the prize must be stored
    // before the call.
    door.account.lotteryWinnings = result.prize;
    SendLine(door, "You!");
    ClaimAnnouncedWinnings(door, false);
  }
  // Ends the line that both branches leave open: the winner's name, or the winnings text sent with
  // endLine false.
  SendLine(door, "");
  door.account.ticketsSold = 0;
}

}  // namespace kelvorin
