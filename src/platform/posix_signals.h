#pragma once
// A board's SIGHUP and SIGTERM, and the one place the door waits, which
// such a signal ends.

#include <memory>

#include "platform/platform.h"
#include "platform/posix_line.h"
#include "platform/posix_terminal.h"

namespace kelvorin {

// Catches SIGHUP and SIGTERM from here on, and ignores SIGPIPE.
void CatchEndSignals();
// True once SIGHUP or SIGTERM arrived: the board wants its line back.
bool EndSignalArrived();

// Waits on the caller's line, the sysop's keyboard and the signals; the
// sysop's screen is drawn before each wait.
std::unique_ptr<Waiter> MakePosixWaiter(PosixTerminal& terminal, const Screen& screen, PosixLine& line);

}  // namespace kelvorin
