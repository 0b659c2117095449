#include "call/error_trap.h"

#include <string>

#include "door/numbers.h"
#include "door/report.h"
#include "door/text.h"
#include "door/version.h"
#include "errors/error_text.h"
#include "errors/errors.h"
#include "terminal/watch.h"
#include "terminal/window.h"

namespace kelvorin {

int ErrorTrap(Door& door, int code) {
  if (code == kDeviceIoError && door.call.baudRate > 0) HangUp(door);
  SetWindow(door, 1, 1, 80, 25);
  const std::string pieces[] = {
      "",
      "\x1b[31;40mError in " + std::string(kVersionText) + " (XQ 4.5 Code #" + ShowNumber(code) + ")",
      "",
      "Description   : \"" + ErrorText(code) + "\"",
      "",
      "\x1b[37mProgram Usage : Kelvorin.exe [Path to Dorinfo1.Def & Exitinfo.Bbs] <Switches>",
      "Example       : Kelvorin.exe D:\\QuickBBS /G<amount> /L<amount> /T<amount>",
      "Remember      : Kelvorin ONLY works as a TYPE 15 exit",
      "For Help      : Run Kelvorin.EXE ? [With a Question mark]",
      "Common Errors : The most common error number (#53) indicates that the path to",
      "                the QuickBBS or PCBoard data files is wrong in the command line",
  };
  std::string plain;
  for (const std::string& piece : pieces) {
    WriteWindow(door, piece + "\r\n");
    plain += WithoutEscapes(piece) + "\n";
  }
  ShowCursor(door, 7, 7);
  // A board running the door without a screen still tells its sysop why.
  if (!door.platform.process->ScreenShown()) ReportToSysop(*door.platform.process, plain);
  return 1;
}

}  // namespace kelvorin
