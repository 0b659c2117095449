// KELVORIN.RES, the call's result beside the drop file, and the token of
// Synchronet's companion script, which reads the result back.
#include "door/delivery.h"
#include "door/numbers.h"
#include "door/text.h"
#include "dropfiles/kinds.h"
#include "dropfiles/reading.h"
#include "errors/errors.h"
#include "platform/open_file.h"

namespace kelvorin {

namespace {

// The file Synchronet's companion script leaves beside the drop file while
// it runs the door: it moves the caller's time by the call's result. One
// call's token: the door takes it away.
constexpr const char* kCompanionName = "KELVORIN.CMP";

}  // namespace

bool UnderSynchronet(BoardFiles drop) {
  return drop.platform.process->Setting("SBBSNODE") || drop.platform.process->Setting("SBBSCTRL");
}

namespace {

// The token's node= and the caller's name= or alias= as the companion
// wrote them, against this call's, and whether it says the caller is exempt
// from the board's time limit; a token that is no regular file under its
// own spelling (a link, another spelling) opens nothing.
CompanionRun ReadToken(BoardFiles drop, const std::string& token) {
  if (!drop.platform.files->SizeAsSpelled(token)) return {};
  std::vector<std::string> lines;
  try {
    TextReader reader(*drop.platform.files, CheckedDropFile(drop, token));
    while (!AtEnd(reader) && lines.size() < 8) lines.push_back(ReadLine(reader));
  } catch (const RunTimeError&) {
    return {};
  }
  bool node = false;
  bool caller = false;
  bool exempt = false;
  const std::optional<std::string> nodeNumber = drop.platform.process->Setting("SBBSNNUM");
  for (const std::string& line : lines) {
    const std::size_t at = line.find('=');
    if (at == std::string::npos) continue;
    const std::string key = line.substr(0, at);
    const std::string value = Trim(line.substr(at + 1));
    if (key == "node") node = nodeNumber && NumberValue(value) == NumberValue(*nodeNumber) && NumberValue(value) > 0;
    if ((key == "name" || key == "alias") && !value.empty() && UpperCase(value) == UpperCase(drop.board.callerName))
      caller = true;
    if (key == "exempt") exempt = UpperCase(value) == "YES";
  }
  if (!node || !caller) return {};
  return CompanionRun{true, exempt};
}

}  // namespace

CompanionRun RunByTheCompanion(BoardFiles drop) {
  if (!UnderSynchronet(drop)) return {};
  const std::string token = drop.board.dataPath + kCompanionName;
  const CompanionRun run = ReadToken(drop, token);
  // One call's token, whatever it holds: a token that stays would be there
  // for the next call too.
  try {
    if (drop.platform.files->Size(token) || drop.platform.files->SizeAsSpelled(token))
      drop.platform.files->Remove(token);
  } catch (const RunTimeError&) {
    return {};
  }
  return run;
}

FileUpdate CallResult(const BoardFiles& drop, const BoardFigures& figures, const std::string& kindName) {
  const BoardCall& call = drop.board;
  const std::string text =
      "name=" + call.callerName + "\nkind=" + kindName + "\nmoved=" + std::to_string(figures.moved) +
      "\nleft=" + std::to_string(figures.minutesLeft) + "\nused=" + std::to_string(figures.minutesUsed) + "\n";
  FileUpdate update;
  update.path = call.dataPath + kResultName;
  update.bytes.assign(text.begin(), text.end());
  update.changed = {{0, update.bytes.size()}};
  update.temporaryName = "KELVORIN.RE$";
  return update;
}

}  // namespace kelvorin
