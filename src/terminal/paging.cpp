/*
 * Pauses long output after each page and takes its questions off the screen again. PageLines
 * counts the lines its callback sends and asks MorePrompt when a page is full; ErasePrompt then
 * clears the row, so a prompt has to start in column 1.
 */
#include "terminal/paging.h"

#include "door/colours.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/window.h"

namespace kelvorin {

namespace {

constexpr int kLinesPerPage = 20;

// Backs over everything left of the cursor on its row.
void ErasePrompt(Door& door, bool resetBackColour) {
  // Read once, since the loop itself moves the cursor. The 29-character question leaves it in
  // column 30, which gives 29 erasures.
  int column = CursorColumn(door);
  for (int i = 0; i < column - 1; ++i) {
    if (resetBackColour) BackColour(door, kBlack);
    SendText(door, "\b \b");
  }
}

PageAnswer ReadPageAnswer(Door& door) {
  for (;;) {
    std::string key = GetKey(door);
    if (key == "Y" || key == "y" || key == "\r") return PageAnswer::More;
    if (key == "N" || key == "n") return PageAnswer::Stop;
    if (key == "X" || key == "x") return PageAnswer::NonStop;
  }
}

}  // namespace

PageAnswer MorePrompt(Door& door, bool resetBackColour) {
  const std::int16_t back = door.colours.backColour;
  const std::int16_t fore = door.colours.foreColour;
  BackColour(door, kBlue);
  ForeColour(door, kLightGrey);
  SendText(door, "More [Y]es/(N)o/(X)Non-stop? ");
  // Put back before the wait, so the erasing already uses the colours in force at entry, or black
  // behind them when asked for.
  BackColour(door, back);
  ForeColour(door, fore);
  const PageAnswer answer = ReadPageAnswer(door);
  ErasePrompt(door, resetBackColour);
  return answer;
}

void PageLines(Door& door, int linesShown, bool resetBackColour, const std::function<bool()>& sendNextLine) {
  bool nonStop = false;
  while (sendNextLine()) {
    // Each true from the callback must stand for one line sent. Starting with 3 lines shown, the
    // question comes after 17 more, then after every 20.
    if (nonStop || ++linesShown < kLinesPerPage) continue;
    switch (MorePrompt(door, resetBackColour)) {
      case PageAnswer::More: linesShown = 0; break;
      case PageAnswer::Stop: return;
      case PageAnswer::NonStop: nonStop = true; break;
    }
  }
}

void PressEnterAndErase(Door& door) {
  ForeColour(door, kLightMagenta);
  SendText(door, "Press [Enter] to Continue: ");
  WaitForKey(door, '\r');
  ErasePrompt(door, true);
}

}  // namespace kelvorin
