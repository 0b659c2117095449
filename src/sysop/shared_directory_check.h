#pragma once
// kelvorin CHECK: run at once on two machines that share the bank's
// directory, it tells the sysop whether each machine reads under the lock
// what the other wrote under it, as the books need. The two take turns at
// a file of their own beside the bank's, through the very reads, writes and
// locks the door's commits make, and remove it again.

#include "transactions/call_view.h"

namespace kelvorin {

constexpr const char* kCheckFileName = "KELVORIN.CHK";

// Gives the exit code: 0 when the two machines saw each other's every
// write at once; 1 when one did not, or no other machine took part.
int CheckSharedDirectory(CallView door);

}  // namespace kelvorin
