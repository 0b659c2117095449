#pragma once
#include "call/door.h"

namespace kelvorin {

// The menu's T: today's transactions of every node, paged. A log that cannot
// be read ends the viewer with "No transactions today", not the call.
void ShowDailyLog(Door& door);

}  // namespace kelvorin
