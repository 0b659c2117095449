// DOOR32.SYS, as Mystic, Synchronet, ENiGMA, WWIV and Maximus NG write it:
// the board hands the door its line already open. The board reads no time
// back from it.
#include <algorithm>

#include "door/numbers.h"
#include "door/text.h"
#include "dropfiles/kinds.h"
#include "dropfiles/reading.h"

namespace kelvorin {

DropFileData ReadDoor32(BoardFiles drop, const FoundFiles&) {
  DropFileData data;
  // Line 11, the node, where the board writes it.
  const std::vector<std::string> lines = ReadLines(drop, RowOf(DropKind::Door32).file, 10, 11);
  data.node = static_cast<int>(std::clamp<std::int64_t>(NumberValue(lines[10]), 0, 999));
  const std::int64_t commType = NumberValue(lines[0]);
  const std::int64_t handle = NumberValue(lines[1]);
  const int descriptor = static_cast<int>(std::clamp<std::int64_t>(handle, -1, 65535));
  const bool wwiv = UpperCase(Trim(lines[3])).rfind("WWIV", 0) == 0;
  // -1: the board gives the door its standard input and output, whatever
  // line 1 says (Synchronet writes 0, ENiGMA 2).
  if (handle == -1)
    data.handedLine = HandedLine{HandedLine::Kind::Stdio, -1};
  else if (commType == 2)
    // Synchronet speaks telnet to the caller itself and escapes what the
    // door sends: its socket for the door carries plain data.
    data.handedLine =
        HandedLine{UnderSynchronet(drop) ? HandedLine::Kind::Socket : HandedLine::Kind::Telnet, descriptor};
  else if (commType == 1)
    data.handedLine = HandedLine{HandedLine::Kind::Serial, descriptor};
  else if (wwiv && handle > 0)
    // WWIV writes comm type 0 off Windows, with the caller's socket on
    // line 2 all the same.
    data.handedLine = HandedLine{HandedLine::Kind::StdioOrTelnet, descriptor};
  const bool remote = data.handedLine.kind != HandedLine::Kind::None;
  data.comPortDigit = remote ? "1" : "0";
  // A remote call that gives no rate is still one.
  data.baudText = !remote ? "0" : NumberValue(lines[2]) > 0 ? Trim(lines[2]) : "38400";
  SetCallerName(data, NameForTheBank(drop, lines[5], lines[6]));
  // 1 ANSI, 2 Avatar, 3 RIP, 4 the most the terminal has: each shows ANSI.
  const std::string emulation = UpperCase(Trim(lines[9]));
  data.graphicsFlag = emulation == "ANSI" || emulation == "AVATAR" || emulation == "RIP" || NumberValue(emulation) >= 1;
  // WWIV writes the seconds left where the minutes belong.
  data.minutesLeft = MinutesFigure(lines[8], "DOOR32.SYS line 9, the time left,", wwiv ? 60 : 1);
  NamesFromSettings(drop, data);
  return data;
}

}  // namespace kelvorin
