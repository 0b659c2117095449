/*
 * Draws a prompt and a blue field, then edits one line of text in it until Enter. Keys come from
 * GetKey, whose EndOfCall passes straight through, so the entry colours are restored only on
 * Enter.
 */
#include "terminal/field.h"

#include "door/colours.h"
#include "door/numbers.h"
#include "door/text.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/window.h"

namespace kelvorin {

std::string InputField(Terminal terminal, std::string_view prompt, int maxLength, std::string_view allowed) {
  const std::int16_t entryFore = terminal.session.colours.foreColour;
  const std::int16_t entryBack = terminal.session.colours.backColour;
  ForeColour(terminal, kLightGreen);
  SendText(terminal, prompt);
  BackColour(terminal, kBlack);
  ForeColour(terminal, kWhite);
  if (terminal.session.ansiOn) {
    int column = CursorColumn(terminal);
    ForeColour(terminal, kWhite);
    BackColour(terminal, kBlue);
    SendText(terminal, std::string(static_cast<std::size_t>(maxLength), ' '));
    // The blanks left the caller's cursor at the field's end; this moves it back by the field's
    // width, as PlaceCursor does for the window.
    if (terminal.session.baudRate > 0) terminal.platform.line->Write("\x1b[" + ShowNumber(maxLength) + "D");
    PlaceCursor(terminal, column, CursorRow(terminal));
  }
  std::string text;
  for (;;) {
    std::string key = GetKey(terminal);
    if (key.empty()) continue;
    key = UpperCase(key);
    if (key == "\r") {
      ForeColour(terminal, entryFore);
      BackColour(terminal, entryBack);
      SendLine(terminal, "");
      return text;
    }
    if (key == "\b") {
      // Nothing typed, nothing to erase: otherwise backspace would eat into the prompt.
      if (text.empty()) continue;
      WriteWindow(terminal, "\b \b");
      if (terminal.session.baudRate > 0) terminal.platform.line->Write("\b \b");
      // The key is already upper-cased here, so letters in `allowed` must be capitals: "y" is
      // looked up as "Y".
      text.pop_back();
    } else if (key.size() == 1 && text.size() < static_cast<std::size_t>(maxLength) &&
               allowed.find(key[0]) != std::string_view::npos) {
      SendText(terminal, key);
      text += key;
    }
  }
}

}  // namespace kelvorin
