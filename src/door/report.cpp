/*
 * Sends messages for the sysop to standard error or to a log, choosing anew at each report.
 */
#include "door/report.h"

#include "door/settings.h"

namespace kelvorin {

void ReportToSysop(Process& process, std::string_view text) {
  if (process.ErrorsReachTheCaller())
    process.WriteToLog(text, process.Setting(kErrorLogSetting).value_or(""));
  else
    process.WriteError(text);
}

SetAsideNotice SetAsideReport(Process& process) {
  // The notice holds `process` by reference, so it must not outlive it.
  return [&process](const std::string& name, const std::string& movedTo) {
    ReportToSysop(process, "Kelvorin: " + name + " was in the door's way and is now " + movedTo + "\n");
  };
}

}  // namespace kelvorin
