#pragma once
// Which line the caller is on, from the port's setting, the drop file and
// what standard input is.

#include <string>

#include "call/door.h"

namespace kelvorin {

// The setting KELVORIN_COMn of the call's port decides; unset, the line the
// board handed over (DOOR32.SYS), else standard input and output when
// standard input is a socket or a pipe (as boards hand a native door its
// caller), or under a board that runs its doors on standard I/O also a
// terminal, else /dev/ttyS0 for port 1 and /dev/ttyS1 for port 2. Error 68
// for a setting that names no line, or a port that has none.
LineChoice ChooseCallerLine(Door& door);

// A setting's line: a device path (",rtscts" after it for hardware flow
// control), "stdio" or "fd:N", the last two with "telnet:" before them when
// the other end speaks telnet.
LineChoice ParseLineSetting(const std::string& text);

// True when the setting of any port puts the caller on standard input and
// output: the sysop's screen cannot be there, from the first moment.
bool LineSettingUsesStdio(Door& door);
// Whether the caller is on standard input and output as far as can be
// known before the drop file is read: a setting says so, or no setting
// names a line and standard input is a socket or a pipe (or, under a board
// that runs its doors on standard I/O, a terminal).
bool CallerSeemsOnStandardIo(Door& door);

}  // namespace kelvorin
