/*
 * Decides which line reaches the caller: standard I/O, an open descriptor or a serial device.
 * ChooseCallerLine takes a non-empty setting for the port digit first and otherwise falls back on
 * the drop file's handed line, then standard input, then the COM port. A descriptor from the drop
 * file is checked for its kind before it is used, while one from a setting is only checked as a
 * number. The last two functions answer whether standard I/O is the caller's without choosing a
 * line.
 */
#include "call/caller_line.h"

#include <cstdlib>
#include <optional>

#include "door/settings.h"
#include "dropfiles/kinds.h"
#include "errors/errors.h"

namespace kelvorin {

namespace {

std::optional<std::string> PortSetting(Door& door, char digit) {
  return door.switches.settings.Get(std::string(kLinePortSetting) + digit);
}

bool IsSocketOrTerminal(DescriptorKind kind) {
  return kind == DescriptorKind::Socket || kind == DescriptorKind::Terminal;
}

// Whether the handed descriptor is a line of the kind the drop file says:
// a data file, a pipe or a descriptor that is not open is no line.
bool IsHandedLine(Door& door, const HandedLine& handed) {
  const DescriptorKind there = door.platform.process->KindOfDescriptor(handed.descriptor);
  switch (handed.kind) {
    case HandedLine::Kind::Serial: return there == DescriptorKind::Terminal;
    // Mystic on Unix hands its own pseudo-terminal as descriptor 0, and
    // relays telnet through it unescaped.
    case HandedLine::Kind::Telnet:
      // A terminal passes for telnet only as descriptor 0; as descriptor 5, say, it is refused and
      // a socket is required.
      return there == DescriptorKind::Socket || (handed.descriptor == 0 && IsSocketOrTerminal(there));
    default: return there == DescriptorKind::Socket;
  }
}

LineChoice HandedDescriptor(Door& door, const HandedLine& handed) {
  if (!IsHandedLine(door, handed)) Raise(kDeviceUnavailable);
  LineChoice choice;
  choice.kind = LineChoice::Kind::Descriptor;
  choice.descriptor = handed.descriptor;
  // StdioOrTelnet comes here only when descriptor 0 is neither a socket nor a terminal, which
  // leaves the telnet reading.
  choice.telnet = handed.kind == HandedLine::Kind::Telnet || handed.kind == HandedLine::Kind::StdioOrTelnet;
  return choice;
}

// A board that runs its doors on standard I/O (Synchronet) has its caller
// there, whatever COM port a drop file of the DOS days names: a terminal, a
// socket or a pipe on standard input.
bool StdioBoardsCallerOnStandardInput(Door& door) {
  Process& process = *door.platform.process;
  // Both users of this test have already tried for a socket or pipe on any board, so what it adds
  // for them is the terminal, which counts only under these boards.
  return UnderSynchronet(door) &&
         (process.StandardInputIsSocketOrPipe() || process.KindOfDescriptor(0) == DescriptorKind::Terminal);
}

LineChoice DefaultLine(Door& door, char digit) {
  const HandedLine& handed = door.board.handedLine;
  LineChoice choice;
  // This kind leaves two readings open, and what descriptor 0 really is settles it.
  if (handed.kind == HandedLine::Kind::StdioOrTelnet) {
    if (IsSocketOrTerminal(door.platform.process->KindOfDescriptor(0)))
      choice.kind = LineChoice::Kind::Stdio;
    else
      choice = HandedDescriptor(door, handed);
  } else if (handed.kind == HandedLine::Kind::Telnet || handed.kind == HandedLine::Kind::Socket ||
             handed.kind == HandedLine::Kind::Serial) {
    choice = HandedDescriptor(door, handed);
  } else if (handed.kind == HandedLine::Kind::Stdio || door.platform.process->StandardInputIsSocketOrPipe() ||
             StdioBoardsCallerOnStandardInput(door)) {
    choice.kind = LineChoice::Kind::Stdio;
  } else if (digit == '1' || digit == '2') {
    // COM ports count from 1 and the ttyS devices from 0, so digit '1' gives /dev/ttyS0 and '2'
    // gives /dev/ttyS1.
    choice.device = std::string("/dev/ttyS") + static_cast<char>(digit - 1);
  } else {
    Raise(kDeviceUnavailable);
  }
  return choice;
}

}  // namespace

LineChoice ChooseCallerLine(Door& door) {
  const std::string& port = door.board.comPortDigit;
  // Only the last character counts, and an empty port reads as '0', which can still have a setting
  // but has no serial device in DefaultLine.
  const char digit = port.empty() ? '0' : port.back();
  std::optional<std::string> setting = PortSetting(door, digit);
  LineChoice choice = setting && !setting->empty() ? ParseLineSetting(*setting) : DefaultLine(door, digit);
  choice.baudRate = door.terminal.baudRate;
  return choice;
}

LineChoice ParseLineSetting(const std::string& value) {
  LineChoice choice;
  std::string text = value;
  if (text.starts_with("telnet:")) {
    choice.telnet = true;
    text = text.substr(7);
    // Telnet goes with stdio or a descriptor only: "telnet:fd:7" goes on as "fd:7", while
    // "telnet:/dev/ttyS0" is refused.
    if (text != "stdio" && !text.starts_with("fd:")) Raise(kDeviceUnavailable);
  }
  if (text == "stdio") {
    choice.kind = LineChoice::Kind::Stdio;
  } else if (text.starts_with("fd:")) {
    choice.kind = LineChoice::Kind::Descriptor;
    char* end = nullptr;
    const long fd = std::strtol(text.c_str() + 3, &end, 10);
    // Refuses "fd:" with no digits, trailing characters as in "fd:12x", and numbers outside 0 to
    // 65535, so the cast to int cannot lose anything.
    if (end == text.c_str() + 3 || *end != '\0' || fd < 0 || fd > 65535) Raise(kDeviceUnavailable);
    choice.descriptor = static_cast<int>(fd);
  } else {
    const std::string flowControl = ",rtscts";
    // "/dev/ttyS1,rtscts" becomes the device /dev/ttyS1 with flow control on; the size test keeps
    // the suffix alone from leaving an empty device name.
    if (text.size() > flowControl.size() && text.ends_with(flowControl)) {
      choice.rtsCts = true;
      text.resize(text.size() - flowControl.size());
    }
    choice.device = text;
  }
  return choice;
}

bool LineSettingUsesStdio(Door& door) {
  for (char digit = '0'; digit <= '9'; ++digit) {
    std::optional<std::string> value = PortSetting(door, digit);
    if (value && (*value == "stdio" || *value == "telnet:stdio")) return true;
  }
  return false;
}

bool CallerSeemsOnStandardIo(Door& door) {
  if (LineSettingUsesStdio(door)) return true;
  // Once a port setting is present and none names stdio, the answer is no, whatever standard input
  // is; only without settings does the kind of descriptor 0 decide.
  for (char digit = '0'; digit <= '9'; ++digit)
    if (PortSetting(door, digit)) return false;
  return door.platform.process->StandardInputIsSocketOrPipe() || StdioBoardsCallerOnStandardInput(door);
}

}  // namespace kelvorin
