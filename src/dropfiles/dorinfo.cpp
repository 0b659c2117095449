// DORINFOx.DEF: read alone (ENiGMA, and boards that write nothing else), and
// as the half of the QuickBBS pair that names the caller and the board. The
// board reads no time back from it.
#include <algorithm>
#include <optional>

#include "door/numbers.h"
#include "door/settings.h"
#include "door/text.h"
#include "dropfiles/kinds.h"
#include "dropfiles/reading.h"
#include "errors/errors.h"

namespace kelvorin {

namespace {

constexpr const char* kDorinfoName = "DORINFO1.DEF";

// The characters a board may give node n in the name DORINFOx.DEF: its
// number for 1 to 9; for 10 and above Synchronet's hex digit, then the
// letters that follow 0 as ENiGMA counts (10 is 0, 11 is A, ...).
std::vector<std::string> DorinfoNamesOfNode(int node) {
  std::vector<std::string> names;
  auto add = [&](char c) { names.push_back(std::string("DORINFO") + c + ".DEF"); };
  if (node >= 1 && node <= 9) add(static_cast<char>('0' + node));
  if (node >= 10 && node <= 15) add(static_cast<char>('A' + node - 10));
  if (node == 10) add('0');
  if (node >= 11 && node <= 36) add(static_cast<char>('A' + node - 11));
  return names;
}

}  // namespace

int NodeNumber(BoardFiles drop) {
  // The door's setting, else Synchronet's node number in the environment.
  for (std::optional<std::string> value :
       {drop.switches.settings.Get(kNodeSetting), drop.platform.process->Setting("SBBSNNUM")}) {
    if (value && NumberValue(*value) > 0) return static_cast<int>(std::min<std::int64_t>(NumberValue(*value), 999));
  }
  return 0;
}

std::string ChosenDorinfo(BoardFiles drop) {
  const int node = NodeNumber(drop);
  std::vector<std::string> names = node > 0 ? DorinfoNamesOfNode(node) : std::vector<std::string>{};
  names.push_back(kDorinfoName);
  if (node == 0)
    for (int n = 2; n <= 36; ++n)
      for (const std::string& name : DorinfoNamesOfNode(n))
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  for (const std::string& name : names)
    if (DropFileThere(drop, name)) return name;
  return "";
}

bool IsDorinfoName(const std::string& name) {
  const std::string upper = UpperCase(name);
  return upper.starts_with("DORINFO") && upper.size() == 12 && upper.ends_with(".DEF");
}

DropFileData ReadDorinfo(BoardFiles drop, const FoundFiles& found) {
  DropFileData data;
  const std::vector<std::string> lines = ReadLines(drop, found.dorinfoName, 12);
  data.boardName = lines[0];
  data.sysopFirstName = lines[1];
  data.sysopLastName = lines[2];
  data.comPortDigit = lines[3].empty() ? "" : lines[3].substr(lines[3].size() - 1);
  data.baudText = BeforeBlank(lines[4]);
  data.callerFirstName = lines[6];
  data.callerLastName = lines[7];
  // 1 ANSI, 2 Avatar (ENiGMA's ANSI), 3 Avatar/0+: every such terminal
  // speaks ANSI, as with DOOR32.SYS and DOOR.SYS.
  data.graphicsFlag = ReadNumber(lines[9]) >= 1 ? 1 : 0;
  // DORINFO1.DEF to DORINFO9.DEF name their node; the letters mean
  // different nodes on different boards.
  if (const char x = found.dorinfoName.size() == 12 ? found.dorinfoName[7] : '\0'; x >= '1' && x <= '9')
    data.node = x - '0';
  data.minutesLeft = MinutesFigure(lines[11], found.dorinfoName + " line 12, the minutes left,");
  const std::string first = Trim(lines[6]);
  const std::string last = Trim(lines[7]);
  // ENiGMA writes the first word of the name on both lines: that names
  // nobody, and must not open an account ("Jane Jane"). Its door32.sys
  // names the caller.
  if (!first.empty() && UpperCase(first) == UpperCase(last)) Raise(kDropFilesDisagree);
  // WWIV writes the whole name on the first line and leaves the second empty.
  if (last.empty())
    SetCallerName(data, first);
  else
    data.callerName = first + " " + last;
  data.title = found.dorinfoName;
  return data;
}

}  // namespace kelvorin
