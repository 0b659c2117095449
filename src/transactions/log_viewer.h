#pragma once
#include "transactions/call_view.h"

namespace kelvorin {

// The menu's T: today's transactions of every node, paged. A log that cannot
// be read ends the viewer with "No transactions today", not the call.
void ShowDailyLog(CallView door);

}  // namespace kelvorin
