// DOOR.SYS, in its 52 lines or the first 31 (Maximus NG). The board reads
// no time back from it.
#include <algorithm>

#include "door/numbers.h"
#include "door/text.h"
#include "dropfiles/kinds.h"
#include "dropfiles/reading.h"

namespace kelvorin {

DropFileData ReadDoorSys(BoardFiles drop, const FoundFiles&) {
  DropFileData data;
  // The first 31 lines are in both forms; the sysop's name and the alias
  // only in the long one.
  const std::vector<std::string> lines = ReadLines(drop, RowOf(DropKind::DoorSys).file, 31, 36);
  std::string port = Trim(lines[0]);  // COM1:, COM0: for a local call
  if (!port.empty() && port.back() == ':') port.pop_back();
  data.comPortDigit = port.empty() ? "" : port.substr(port.size() - 1);
  data.baudText = data.comPortDigit == "0" ? "0" : Trim(lines[1]);
  data.node = static_cast<int>(std::clamp<std::int64_t>(NumberValue(lines[3]), 0, 999));
  SetCallerName(data, NameForTheBank(drop, lines[9], lines[35]));
  data.minutesLeft = MinutesFigure(lines[18], "DOOR.SYS line 19, the minutes left,");
  // GR is ANSI; RIP terminals (Renegade writes RIP) speak ANSI too.
  const std::string graphics = UpperCase(Trim(lines[19]));
  data.graphicsFlag = graphics == "GR" || graphics == "RIP" ? 1 : 0;
  NamesFromSettings(drop, data);
  if (const std::string sysop = Trim(lines[34]); !sysop.empty()) {
    data.sysopFirstName = BeforeBlank(sysop);
    data.sysopLastName = SecondWord(sysop);
  }
  return data;
}

}  // namespace kelvorin
