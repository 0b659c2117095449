/*
 * Ends a call in a fixed order: farewell, cleared screen, account record, the board's time,
 * closing lines, line closed, bulletin. An EndOfCall thrown from a step makes RunTheMode start
 * LogOff again from the top, so any step may run more than once in a call.
 */
#include "call/log_off.h"

#include <string>

#include "bank/deposit.h"
#include "door/colours.h"
#include "door/numbers.h"
#include "door/version.h"
#include "dropfiles/drop_files.h"
#include "store/account_file.h"
#include "store/ledger.h"
#include "sysop/bulletin.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/window.h"

namespace kelvorin {

namespace {

void ClearCallerScreen(Door& door) {
  if (door.terminal.ansiOn) {
    // Goes back to the start of the line, blanks 79 columns, one short of an 80-column row so that
    // the cursor does not wrap, and returns.
    SendText(door, "\x1b[" + ShowNumber(CursorColumn(door)) + "D" + std::string(79, ' ') + "\x1b[79D");
    WaitSeconds(door, 1);
    const int lastRow = CursorRow(door);  // taken once: each step moves the cursor up
    // Steps up and erases one row at a time: a last row of 10 gives seven steps, one of 3 or less
    // gives none.
    for (int row = 4; row <= lastRow; ++row) SendText(door, "\x1b[1A\x1b[K");
    WaitSeconds(door, 1);
  }
  SendLine(door, "\x0c");
}

// Both wait a second, so that the caller can read them.
void SayGoodbye(Door& door, const char* first, const char* second) {
  BackColour(door, kBlack);
  SendLine(door, "");
  SendLine(door, "");
  ForeColour(door, kLightRed);
  SendText(door, first);
  if (second != nullptr) {
    ForeColour(door, kLightGreen);
    SendText(door, second);
  }
  WaitSeconds(door, 1);
}

}  // namespace

// LogOff runs this first; in the sysop's modes EndCall runs it alone, with no save after it.
void SayFarewell(Door& door, EndReason why) {
  switch (why) {
    case EndReason::Quit: return;
    case EndReason::TimeUp: SendLine(door, "Your time limit has expired."); return;
    case EndReason::HungUp:
      SendLine(door, "");
      SendLine(door, "");
      ForeColour(door, kYellow);
      SendText(door, "User Hungup. ");
      ForeColour(door, kLightRed);
      SendLine(door, "SLIME!");
      return;
    case EndReason::SysopEnded: return SayGoodbye(door, "User Logoff Kelvorin complete", nullptr);
    case EndReason::Inactive: return SayGoodbye(door, "User Inactivity. ", "Returning to BBS.");
  }
}

int LogOff(Door& door, EndReason why) {
  SayFarewell(door, why);
  ClearCallerScreen(door);
  ForeColour(door, kLightGreen);
  SendLine(door, "Quit");
  SendLine(door, "");
  ForeColour(door, kLightRed);
  SendText(door, "Saving Account Data... ");
  // The board keeps the caller's time from before the door: so does the bank.
  const bool undone = why == EndReason::HungUp && BoardDropsItsFileOnHangUp(door);
  // Has to come before the save, which then sees the restored time. A caller without a client
  // record has nothing undone, saved or written back.
  if (door.account.clientRecord > 0 && undone) door.time = UndoMinutesMoved(door);
  if (door.account.clientRecord > 0) SaveCallerRecord(door);
  ForeColour(door, kYellow);
  SendLine(door, "Done");
  ForeColour(door, kLightRed);
  SendText(door, "Saving New Board Time... ");
  // Skipped after an undo, since the moved minutes no longer count.
  if (door.account.clientRecord > 0 && !undone) WriteBackBoardTime(door);
  ForeColour(door, kYellow);
  SendLine(door, "Done");
  SendLine(door, "");
  ForeColour(door, kLightGreen);
  SendLine(door, kCreditLine);
  SendLine(door, "Thank you for banking with us");
  SendLine(door, "");
  ForeColour(door, kYellow);
  SendText(door, "Returning you to the bulletin board from this ");
  SendLine(door, "door");
  SendLine(door, "");
  ShowCursor(door, 7, 7);
  // Last use of the line: text for the caller has to be sent before this.
  door.platform.line->Close();
  // The caller is on the way back to the board: the bulletin does not keep them.
  WriteBulletinAfterCall(door);
  return 0;
}

}  // namespace kelvorin
