#include "call/error_trap.h"

#include <chrono>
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
constexpr auto kTimeToRead = std::chrono::seconds(3);

// The caller, who would otherwise be handed back to the board with no word,
// is told that the door stopped, and given the time to read it: boards of
// today clear the screen the moment their door ends. A line that fails now
// is a caller gone.
void TellTheCaller(Door& door, int code) {
  if (code == kDeviceIoError) return;
  try {
    if (door.terminal.baudRate > 0) {
      door.platform.line->Write(std::string("\r\n") + kBankClosedText + "\r\n");
      door.platform.waiter->Wait(kTimeToRead, Wake::OnKeyOrLine);
    } else if (door.platform.process->ErrorsReachTheCaller()) {  // a board's standard I/O, before the line is opened
      door.platform.process->WriteOutput(std::string("\n") + kBankClosedText + "\n");
      door.platform.waiter->Wait(kTimeToRead, Wake::OnKey);
    }
  } catch (const RunTimeError&) {
    // Nobody left to tell.
  }
}

// The fault in one line, for a log or for a pipe that a board logs line by
// line: when, which node, the number with its text, and what failed where.
std::string FaultLine(Door& door, int code, const std::string& cause) {
  const ClockReading now = door.platform.clock->DateAndTime();
  std::string line;
  AppendIsoDate(line, now.date);
  line += " " + now.time + " kelvorin ";
  line += door.board.node > 0 ? "node " + std::to_string(door.board.node) : std::string("node -");
  line += ": error " + ShowNumber(code) + " \"" + ErrorText(code) + "\"";
  if (!cause.empty()) line += ": " + WithoutControlBytes(cause);
  return line + "\n";
}

}  // namespace

int ErrorTrap(Door& door, int code, const std::string& cause) {
  if (code == kDeviceIoError && door.terminal.baudRate > 0) HangUp(door);
  // The sysop's screen, where there is one, shows the whole report.
  Process& process = *door.platform.process;
  process.ScreenShown();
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
  for (const std::string& piece : pieces) WriteWindow(door, piece + "\r\n");
  ShowCursor(door, 7, 7);
  ReportToSysop(process, door.switches.settings, FaultLine(door, code, cause));
  TellTheCaller(door, code);
  return 1;
}

}  // namespace kelvorin
