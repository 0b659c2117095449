/*
 * Shows the caller's balance and the menu, waits for a valid key, runs that entry's operation and
 * starts over, so each round shows what the last operation left in the door's records. One table
 * feeds both the display and the key check, and both ask Offered, so an entry that is not shown
 * cannot be chosen either. The loop returns on the entry without an operation; it catches nothing,
 * so an EndOfCall thrown below it ends it too.
 */
#include "call/main_menu.h"

#include "door/colours.h"
#include "door/numbers.h"
#include "door/text.h"
#include "errors/errors.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/window.h"
#include "transactions/casino.h"
#include "transactions/client_list.h"
#include "transactions/deposit.h"
#include "transactions/lending.h"
#include "transactions/log_viewer.h"
#include "transactions/lottery.h"

namespace kelvorin {

namespace {

// The key has to be a capital, as ReadChoice compares it with an upper-cased key press. The echo
// is what the caller sees after choosing; a null operation ends the menu.
struct MenuEntry {
  char key;
  const char* text;
  const char* echo;
  void (*operation)(CallView);
};

// Shown in this order. Keys have to differ, because ReadChoice takes the first match.
const MenuEntry kMenu[] = {
    {'D', ") Deposit time to Account", "Deposit", Deposit},
    {'W', ") Withdrawl from Account", "Withdrawl", Withdraw},
    {'T', ") Show Today's Transactions", "Transactions", ShowDailyLog},
    {'L', ") Lend Time to Another User", "Lend", Lend},
    {'B', ") Buy a lottery ticket", "Buy", BuyTicket},
    {'G', ") Gamble in CASINO", "Gamble", Gamble},
    {'S', ") Show a list of this Bank's Clients", "Show Clients", ShowClientList},
    {'Q', ") Leave your bank", "Quit", nullptr},  // the end of the menu
};

// The lottery needs a /L above 0 and the casino a /G above 0: with /G0 the casino is neither
// listed nor accepted.
bool Offered(const Door& door, char key) {
  if (key == 'B') return door.switches.lotteryOn;
  if (key == 'G') return door.switches.houseLimit > 0;
  return true;
}

void SendPiece(Door& door, int colour, const std::string& text) {
  ForeColour(door, colour);
  SendText(door, text);
}

// Light red text, then a light red number in yellow brackets.
void TextAndNumber(Door& door, const std::string& text, std::int64_t number) {
  SendPiece(door, kLightRed, text);
  SendPiece(door, kYellow, "[");
  SendPiece(door, kLightRed, ShowNumber(number));
  SendPiece(door, kYellow, "]");
}

void BalanceLine(Door& door) {
  TextAndNumber(door, "Balance Presently ", door.account.balance);
  TextAndNumber(door, " Minutes in your account and ", door.time.minutesLeft);
  ForeColour(door, kLightRed);
  SendLine(door, " Minutes on hand");
}

// With /L100 /T5 and 12 tickets sold, the numbers shown are [12], [100] and [5].
void LotteryStatus(Door& door) {
  SendLine(door, "");
  TextAndNumber(door, "The local Lottery has ", door.account.ticketsSold);
  SendPiece(door, kLightRed, " tickets out of it's wanted ");
  SendPiece(door, kYellow, "[");
  SendPiece(door, kLightRed, ShowNumber(door.switches.lotterySize));
  ForeColour(door, kYellow);
  SendLine(door, "]");
  TextAndNumber(door, "Selling today at ", door.switches.ticketCost);
  ForeColour(door, kLightRed);
  SendLine(door, " Minutes a piece. Buy some.");
}

void MenuLines(Door& door) {
  SendLine(door, "");
  for (const MenuEntry& entry : kMenu) {
    if (!Offered(door, entry.key)) continue;
    bool quit = entry.key == 'Q';
    SendPiece(door, quit ? kYellow : kLightGreen, "(");
    SendPiece(door, quit ? kLightGreen : kYellow, std::string(1, entry.key));
    ForeColour(door, quit ? kYellow : kLightGreen);
    SendLine(door, entry.text);
    // Blank lines split the menu into three groups, ending at T, S and Q.
    if (entry.key == 'T' || entry.key == 'S' || quit) SendLine(door, "");
  }
}

// Waits until an offered key comes; a result that is not exactly one character is passed over. The
// reference stays valid because it points into kMenu.
const MenuEntry& ReadChoice(Door& door) {
  for (;;) {
    std::string key = UpperCase(GetKey(door));
    if (key.size() != 1) continue;
    for (const MenuEntry& entry : kMenu)
      if (entry.key == key[0] && Offered(door, entry.key)) return entry;
  }
}

}  // namespace

std::string PromptName(const std::string& firstName) {
  if (firstName.empty()) return "";
  std::string name = firstName;
  // Starts at the second character: "ANNA" becomes "Anna", but "anna" stays as it is. Only A to Z
  // change, so accented letters keep their case.
  for (std::size_t i = 1; i < name.size(); ++i)
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  return name;
}

void MainMenu(Door& door) {
  for (;;) {
    ForeColour(door, kLightGrey);
    BackColour(door, kBlack);
    SendLine(door, "\x0c");
    ForeColour(door, kLightGreen);
    SendLine(door, "Welcome to the BBS Vemo Time Bank");
    ForeColour(door, kYellow);
    SendLine(door, "");
    SendLine(door, "THE BANK OF " + door.board.boardName);
    SendLine(door, "MANAGER " + door.board.sysopFirstName + " " + door.board.sysopLastName);
    SendLine(door, "");
    BalanceLine(door);
    // Winnings are claimed before the menu is offered, then the screen is redrawn with the new
    // figures. The claim has to bring lotteryWinnings down to 0 or end the call, or this branch
    // repeats.
    if (door.account.lotteryWinnings > 0) {
      ClaimAnnouncedWinnings(door, true);
      continue;
    }
    if (door.switches.lotteryOn) LotteryStatus(door);
    MenuLines(door);
    door.promptName = PromptName(door.board.callerFirstName);
    SendPiece(door, kLightGreen, "[");
    SendPiece(door, kYellow, door.promptName);
    SendPiece(door, kLightGreen, "] Transaction: ");
    ShowCursor(door, 0, 7);
    const MenuEntry& choice = ReadChoice(door);
    ForeColour(door, kYellow);
    SendText(door, choice.echo);
    WaitSeconds(door, 1);
    // Tested after the echo, so that "Quit" is shown as well.
    if (choice.operation == nullptr) return;
    choice.operation(door);
  }
}

}  // namespace kelvorin
