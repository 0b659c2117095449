#pragma once
#include <memory>
#include <string>

#include "platform/platform.h"

namespace kelvorin {

// How the setting KELVORIN_COMn names a line: a device path, "stdio" or "fd:N".
struct LineSetting {
  enum class Kind { Device, Stdio, Descriptor } kind = Kind::Device;
  std::string device;
  int descriptor = -1;
};

// The setting for COM port `digit`; an unset variable gives /dev/ttyS0 for 1
// and /dev/ttyS1 for 2.
LineSetting LineSettingFor(char digit);
bool AnyLineUsesStdio();

std::unique_ptr<Line> MakePosixLine();
// The descriptor to wait on for the caller's bytes; -1 when closed.
int LineDescriptor(Line& line);
// Puts a terminal line's settings back; safe to call more than once.
void RestoreLine(Line& line);

}  // namespace kelvorin
