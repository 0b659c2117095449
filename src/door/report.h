#pragma once
// Reports for the sysop, outside the screen.

#include <string_view>

#include "platform/open_file.h"
#include "platform/platform.h"

namespace kelvorin {

// On standard error, unless that is the caller's own line (a board that
// forwards the door's standard error to its caller): then in the board's
// log, the file KELVORIN_ERROR_LOG names, else the system log.
void ReportToSysop(Process& process, std::string_view text);

// Reports each thing moved out of the way of a name of the door's own, so
// that the sysop can look at what was planted there.
SetAsideNotice SetAsideReport(Process& process);

}  // namespace kelvorin
