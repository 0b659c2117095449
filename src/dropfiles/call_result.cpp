// KELVORIN.RES, the call's result beside the drop file, and the token of
// Synchronet's companion script, which reads the result back.
#include "door/numbers.h"
#include "dropfiles/kinds.h"
#include "errors/errors.h"

namespace kelvorin {

namespace {

// The file Synchronet's companion script leaves beside the drop file while
// it runs the door: it moves the caller's time by the call's result. One
// call's token: the door takes it away.
constexpr const char* kCompanionName = "KELVORIN.CMP";

}  // namespace

bool UnderSynchronet(Door& door) {
  return door.platform.process->Setting("SBBSNODE") || door.platform.process->Setting("SBBSCTRL");
}

bool RunByTheCompanion(Door& door) {
  if (!UnderSynchronet(door) || !door.platform.files->Size(door.call.dataPath + kCompanionName)) return false;
  try {
    door.platform.files->Remove(door.call.dataPath + kCompanionName);
  } catch (const RunTimeError&) {
    return false;  // a token that stays would open the next call too
  }
  return true;
}

FileUpdate CallResult(const Door& door, const BoardFigures& figures, const std::string& kindName) {
  const CallState& call = door.call;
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
