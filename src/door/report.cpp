#include "door/report.h"

#include "door/settings.h"

namespace kelvorin {

void ReportToSysop(Process& process, std::string_view text) {
  const std::string logFile = process.Setting(kErrorLogSetting).value_or("");
  if (!logFile.empty()) process.WriteToLog(text, logFile);
  if (!process.ErrorsReachTheCaller())
    process.WriteError(text);
  else if (logFile.empty())
    process.WriteToLog(text, "");
}

SetAsideNotice SetAsideReport(Process& process) {
  return [&process](const std::string& name, const std::string& movedTo) {
    ReportToSysop(process, "Kelvorin: " + name + " was in the door's way and is now " + movedTo + "\n");
  };
}

}  // namespace kelvorin
