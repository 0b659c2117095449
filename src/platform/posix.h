#pragma once
// The POSIX side of the platform: what serves a real run of the door, one
// file per service. Files, the clock and the random source stand alone;
// the rest (the caller's line, the sysop's terminal, the signals with the
// waiter, the process) come together in MakePosixPlatform.

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelvorin {

class PosixTerminal;

// The DOS command tail made from the program's arguments: joined by single
// blanks, the first written in DOS notation ("/" as "\") so that a Unix data
// path never reads as a switch.
std::string CommandTail(const std::vector<std::string>& arguments);

// Maps an errno of a file operation to the run-time error whose text fits.
int FileErrorCode(int error);

std::unique_ptr<Files> MakePosixFiles(std::string workingDirectory);
std::unique_ptr<Clock> MakePosixClock();
// Uniform fractions; every seed is mixed with a value the system gives once.
std::unique_ptr<Random> MakePosixRandom();
std::unique_ptr<Process> MakePosixProcess(PosixTerminal& terminal);

struct PosixPlatform;
struct PosixPlatformDeleter {
  void operator()(PosixPlatform* posix) const;
};
using PosixPlatformPtr = std::unique_ptr<PosixPlatform, PosixPlatformDeleter>;
// Everything a real run needs; the screen is shown with ncurses when
// standard input and output are a terminal and the caller is not on them.
PosixPlatformPtr MakePosixPlatform();
Platform& PlatformOf(PosixPlatform& posix);
// Puts the terminals back as they were; called once, at the end. The sysop's
// modes leave their screen on standard output, as a DOS screen stays after
// the program.
void ShutDown(PosixPlatform& posix, bool sysopMode);

}  // namespace kelvorin
