// The console's ANSI interpreter and the window writer on the 80x25 screen.
#include <cstdint>
#include <string_view>

#include "call/door.h"
#include "platform/screen.h"
#include "terminal/window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvorin;
  if (size < 4) return 0;
  Screen screen;
  Door door;
  door.platform.screen = &screen;
  // A window of the input's choosing, but a sensible one, as callers give.
  int left = 1 + data[0] % 80, top = 1 + data[1] % 25;
  int right = left + data[2] % (81 - left), bottom = top + data[3] % (26 - top);
  SetWindow(door, left, top, right, bottom);
  PlaceCursor(door, left, top);
  std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
  WriteWindow(door, text);
  ConsoleWrite(screen, text);
  if (screen.row < 0 || screen.row >= kScreenRows || screen.column < 0 || screen.column >= kScreenColumns)
    __builtin_trap();
  return 0;
}
