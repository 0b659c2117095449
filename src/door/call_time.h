#pragma once
// The caller's time on the board's clock as the call goes: begun from what
// the drop files said, counted down minute by minute by the terminal's
// watch, and moved by the bank's deposits and withdrawals.

#include <cstdint>

namespace kelvorin {

struct CallTime {
  std::int16_t minutesLeft = 0;
  std::int16_t minutesUsed = 0;  // today, as the board counts them
  // The minutes this call's deposits took from the board's time, less
  // those its withdrawals gave back.
  std::int16_t minutesMoved = 0;
};

}  // namespace kelvorin
