/*
 * Reads one line of input, echoing each accepted key to the caller and the local screen. With ANSI
 * on it first paints a blue field as wide as the longest entry and moves both cursors back to its
 * start.
 */
#include "terminal/field.h"

#include "door/colours.h"
#include "door/numbers.h"
#include "door/text.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/window.h"

namespace kelvorin {

std::string InputField(Door& door, std::string_view prompt, int maxLength, std::string_view allowed) {
  const std::int16_t entryFore = door.colours.foreColour;
  const std::int16_t entryBack = door.colours.backColour;
  ForeColour(door, kLightGreen);
  SendText(door, prompt);
  BackColour(door, kBlack);
  ForeColour(door, kWhite);
  if (door.call.ansiOn) {
    // Taken before the blanks move the cursor. The caller's terminal goes back by a relative move,
    // the local window to this saved column.
    int column = CursorColumn(door);
    ForeColour(door, kWhite);
    BackColour(door, kBlue);
    SendText(door, std::string(static_cast<std::size_t>(maxLength), ' '));
    if (door.call.baudRate > 0) door.platform.line->Write("\x1b[" + ShowNumber(maxLength) + "D");
    PlaceCursor(door, column, CursorRow(door));
  }
  std::string text;
  for (;;) {
    std::string key = GetKey(door);
    if (key.empty()) continue;
    // Done before the lookup, so `allowed` must hold capitals: a small letter in it could not
    // match.
    key = UpperCase(key);
    if (key == "\r") {
      // Restored before SendLine, so the line end already carries the colour change.
      ForeColour(door, entryFore);
      BackColour(door, entryBack);
      SendLine(door, "");
      return text;
    }
    if (key == "\b") {
      if (text.empty()) continue;
      WriteWindow(door, "\b \b");
      if (door.call.baudRate > 0) door.platform.line->Write("\b \b");
      text.pop_back();
    } else if (key.size() == 1 && text.size() < static_cast<std::size_t>(maxLength) &&
               allowed.find(key[0]) != std::string_view::npos) {
      SendText(door, key);
      text += key;
    }
  }
}

}  // namespace kelvorin
