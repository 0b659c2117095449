#pragma once
// The caller's line: a serial device, a socket or a terminal, with telnet
// spoken on it where the other end speaks it.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace kelvorin {

class PosixLine;
struct PosixLineDeleter {
  void operator()(PosixLine* line) const;
};
using PosixLinePtr = std::unique_ptr<PosixLine, PosixLineDeleter>;

PosixLinePtr MakePosixLine();
Line& LineOf(PosixLine& line);
// The descriptor to wait on for the caller's bytes; -1 when closed.
int LineDescriptor(const PosixLine& line);
// The caller's bytes already taken in and not yet read, with no system call.
std::size_t BufferedKeys(const PosixLine& line);
// One read of the line, after a wait that found it ready.
void TakeWhatArrived(PosixLine& line);
// Sends what the door has gathered for the caller; error 57 when the caller is gone.
void FlushLine(PosixLine& line);
// Puts a terminal line's settings back; safe to call more than once.
void RestoreLine(PosixLine& line);

}  // namespace kelvorin
