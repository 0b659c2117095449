#include "terminal/field.h"

#include "door/numbers.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/window.h"
#include "door/version.h"

namespace kelvorin {

std::string InputField(Door& door, std::string_view prompt, int maxLength, std::string_view allowed) {
  const std::int16_t entryFore = door.colours.foreColour;
  const std::int16_t entryBack = door.colours.backColour;
  ForeColour(door, 10);
  SendText(door, prompt);
  BackColour(door, 0);
  ForeColour(door, 15);
  if (door.call.ansiOn) {
    int column = CursorColumn(door);
    ForeColour(door, 15);
    BackColour(door, 1);
    SendText(door, std::string(static_cast<std::size_t>(maxLength), ' '));
    if (door.call.baudRate > 0) door.platform.line->Write("\x1b[" + ShowNumber(maxLength) + "D");
    PlaceCursor(door, column, CursorRow(door));
  }
  std::string text;
  for (;;) {
    std::string key = GetKey(door);
    if (key.empty()) continue;
    key = UpperCase(key);
    if (key == "\r") {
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

void StatusBar(Door& door) {
  SetWindow(door, 1, 1, 80, 25);
  WriteWindow(door, "\x0c");
  PlaceCursor(door, 1, 1);
  WriteWindow(door, "\x1b[36;44m");
  PlaceCursor(door, 1, 1);
  WriteWindow(door, std::string(79, ' '));
  PlaceCursor(door, 33, 1);
  WriteWindow(door, kVersionText);
  if (door.call.pcBoardMode) {
    PlaceCursor(door, 68, 1);
    WriteWindow(door, "PCBoard 14.x");
  } else {
    PlaceCursor(door, 67, 1);
    WriteWindow(door, "QuickBBS 2.0x");
  }
  PlaceCursor(door, 1, 25);
  WriteWindow(door, std::string(79, ' '));
  PlaceCursor(door, 1, 25);
  // A name longer than the row would wrap and scroll the whole screen.
  WriteWindow(door, door.call.callerName.substr(0, 79));
  PlaceCursor(door, 63, 25);
  WriteWindow(door, "\x1b[0;36;44m[ESC] User Logoff");
  PlaceCursor(door, 64, 25);
  WriteWindow(door, "\x1b[0m");
  SetWindow(door, 1, 2, 80, 24);
  BackColour(door, 0);
  PlaceCursor(door, CursorColumn(door), 2);
  ShowCursor(door, 0, 7);
}

}  // namespace kelvorin
