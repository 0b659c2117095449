#pragma once
// Reports for the sysop, outside the screen.

#include <string_view>

#include "door/settings.h"
#include "platform/open_file.h"
#include "platform/platform.h"

namespace kelvorin {

// In the file KELVORIN_ERROR_LOG names, when it names one; and on standard
// error (a board's log, or the sysop's terminal), unless that is the
// caller's own line: then, with no file named, in the system log.
void ReportToSysop(Process& process, const Settings& settings, std::string_view text);

// Reports each thing moved out of the way of a name of the door's own, so
// that the sysop can look at what was planted there.
SetAsideNotice SetAsideReport(Process& process, const Settings& settings);

}  // namespace kelvorin
