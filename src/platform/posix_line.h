#pragma once
#include <memory>
#include <string>

#include "platform/platform.h"

namespace kelvorin {

// How the setting KELVORIN_COMn names a line: a device path, "stdio" or
// "fd:N", the last two with "telnet:" before them when the other end speaks
// telnet.
struct LineSetting {
  enum class Kind { Device, Stdio, Descriptor } kind = Kind::Device;
  std::string device;
  int descriptor = -1;
  bool telnet = false;
  bool rtsCts = false;  // hardware flow control on a device: ",rtscts" after its path
};

// The setting for COM port `digit`. Unset, the line the board handed over
// (DOOR32.SYS), else standard input and output when standard input is a
// socket or a pipe (as boards hand a native door its caller), else
// /dev/ttyS0 for 1 and /dev/ttyS1 for 2. Error 68 for a setting that names
// no line.
LineSetting LineSettingFor(char digit, HandedLine handed);
LineSetting ParseLineSetting(const std::string& text);
bool AnyLineUsesStdio();

class PosixLine;
struct PosixLineDeleter {
  void operator()(PosixLine* line) const;
};
using PosixLinePtr = std::unique_ptr<PosixLine, PosixLineDeleter>;

PosixLinePtr MakePosixLine();
Line& LineOf(PosixLine& line);
// The descriptor to wait on for the caller's bytes; -1 when closed.
int LineDescriptor(const PosixLine& line);
// True once the line has been the door's standard input and output.
bool LineUsedStdio(const PosixLine& line);
// Sends what the door has gathered for the caller; error 57 when the caller is gone.
void FlushLine(PosixLine& line);
// Puts a terminal line's settings back; safe to call more than once.
void RestoreLine(PosixLine& line);

}  // namespace kelvorin
