#include "door/report.h"

#include "door/settings.h"

namespace kelvorin {

void ReportToSysop(Process& process, std::string_view text) {
  if (process.ErrorsReachTheCaller())
    process.WriteToLog(text, process.Setting(kErrorLogSetting).value_or(""));
  else
    process.WriteError(text);
}

}  // namespace kelvorin
