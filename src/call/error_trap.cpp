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

namespace {

constexpr const char* kBankClosedText = "The bank is closed for now; the sysop has been told.";

// The caller, who would otherwise be handed back to the board with no word,
// is told that the door stopped. A line that fails now is a caller gone.
void TellTheCaller(Door& door, int code) {
  if (code == kDeviceIoError) return;
  try {
    if (door.call.baudRate > 0)
      door.platform.line->Write(std::string("\r\n") + kBankClosedText + "\r\n");
    else if (door.platform.process->ErrorsReachTheCaller())  // a board's standard I/O, before the line is opened
      door.platform.process->WriteOutput(std::string("\n") + kBankClosedText + "\n");
  } catch (const RunTimeError&) {
    // Nobody left to tell.
  }
}

}  // namespace

int ErrorTrap(Door& door, int code, const std::string& cause) {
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
  // A board running the door without a screen still tells its sysop why;
  // beside the report, what failed where, in the system's own words.
  Process& process = *door.platform.process;
  if (!process.ScreenShown()) ReportToSysop(process, plain);
  if (!cause.empty()) ReportToSysop(process, "Kelvorin: " + cause + "\n");
  TellTheCaller(door, code);
  return 1;
}

}  // namespace kelvorin
