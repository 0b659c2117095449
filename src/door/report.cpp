/*
 * Routes a report by the log setting and by whether standard error reaches the caller; an empty
 * setting counts as no file.
 */
#include "door/report.h"

#include "door/settings.h"

namespace kelvorin {

void ReportToSysop(Process& process, const Settings& settings, std::string_view text) {
  const std::string logFile = settings.Get(kErrorLogSetting).value_or("");
  if (!logFile.empty()) process.WriteToLog(text, logFile);
  if (!process.ErrorsReachTheCaller())
    process.WriteError(text);
  else if (logFile.empty())
    process.WriteToLog(text, "");
}

SetAsideNotice SetAsideReport(Process& process, const Settings& settings) {
  // Both are captured by reference, so they must outlive the returned notice.
  return [&process, &settings](const std::string& name, const std::string& movedTo) {
    ReportToSysop(process, settings, "Kelvorin: " + name + " was in the door's way and is now " + movedTo + "\n");
  };
}

}  // namespace kelvorin
