/*
 * Shows long text a page at a time: a callback supplies the lines, and one key decides what
 * follows each full page. Prompts are wiped by backing over the row, so each has to start in
 * column 1. The waits for a key poll GetKey, and an EndOfCall from there passes straight through.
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
void ErasePrompt(Terminal terminal, bool resetBackColour) {
  // Read once, since each pass moves the cursor: after the 29 characters of the More question it
  // is 30, which gives 29 passes.
  int column = CursorColumn(terminal);
  for (int i = 0; i < column - 1; ++i) {
    if (resetBackColour) BackColour(terminal, kBlack);
    SendText(terminal, "\b \b");
  }
}

PageAnswer ReadPageAnswer(Terminal terminal) {
  for (;;) {
    std::string key = GetKey(terminal);
    if (key == "Y" || key == "y" || key == "\r") return PageAnswer::More;
    if (key == "N" || key == "n") return PageAnswer::Stop;
    if (key == "X" || key == "x") return PageAnswer::NonStop;
  }
}

}  // namespace

PageAnswer MorePrompt(Terminal terminal, bool resetBackColour) {
  const std::int16_t back = terminal.session.colours.backColour;
  const std::int16_t fore = terminal.session.colours.foreColour;
  BackColour(terminal, kBlue);
  ForeColour(terminal, kLightGrey);
  SendText(terminal, "More [Y]es/(N)o/(X)Non-stop? ");
  // Put back before the key is read, so that the erasing already goes out in the earlier colours.
  BackColour(terminal, back);
  ForeColour(terminal, fore);
  const PageAnswer answer = ReadPageAnswer(terminal);
  ErasePrompt(terminal, resetBackColour);
  return answer;
}

void PageLines(Terminal terminal, int linesShown, bool resetBackColour, const std::function<bool()>& sendNextLine) {
  bool nonStop = false;
  while (sendNextLine()) {
    // The line is already out when it is counted: from a start of 7 the question comes after 13
    // lines, then after every 20.
    if (nonStop || ++linesShown < kLinesPerPage) continue;
    switch (MorePrompt(terminal, resetBackColour)) {
      case PageAnswer::More: linesShown = 0; break;
      case PageAnswer::Stop: return;
      case PageAnswer::NonStop: nonStop = true; break;
    }
  }
}

void PressEnterAndErase(Terminal terminal) {
  ForeColour(terminal, kLightMagenta);
  SendText(terminal, "Press [Enter] to Continue: ");
  WaitForKey(terminal, '\r');
  ErasePrompt(terminal, true);
}

}  // namespace kelvorin
