#pragma once
// The call room, at the top of the house: the program's entry and modes, the
// start of a call, the menu, the log-off and the error trap. Only main.cpp
// includes it.
//
// The program's entry: the command tail, the settings, the choice of mode.

#include <string>
#include <string_view>

#include "call/door.h"

namespace kelvorin {

enum class Mode { Door, Documentation, Editor, EditorOfTheCopy, Report, ReportJson, Bulletin, Check };

// The number written right after `switchText` in the command line;
// `absent` when the switch is not there or carries no number (a bare /T
// keeps the price it had, rather than making tickets free).
std::int16_t SwitchValue(const std::string& commandLine, std::string_view switchText, std::int16_t absent = 0);

// Fills the Switches from the DOS command tail and says which
// mode the first word chooses.
Mode ReadCommandLine(Door& door, const std::string& tail);

// Runs the whole program on `door` and gives its exit code. The end of a
// call (EndOfCall) and every run-time error unwind to here, and are answered
// with LogOff or the error trap.
int RunProgram(Door& door, const std::string& tail);

}  // namespace kelvorin
