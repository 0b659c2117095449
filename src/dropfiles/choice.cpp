// Which drop files a call reads, and whether the board takes its time back
// from them.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "door/little_endian.h"
#include "door/numbers.h"
#include "door/settings.h"
#include "dropfiles/drop_file_parts.h"
#include "dropfiles/drop_files.h"
#include "errors/errors.h"
#include "platform/open_file.h"

namespace kelvorin {

namespace {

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

// The node's number as the board gives it: the sysop's setting, or
// Synchronet's; 0 when neither says.
int NodeNumber(Door& door) {
  for (const char* name : {kNodeSetting, "SBBSNNUM"}) {
    std::optional<std::string> value = door.platform.process->Setting(name);
    if (value && NumberValue(*value) > 0) return static_cast<int>(std::min<std::int64_t>(NumberValue(*value), 999));
  }
  return 0;
}

// The DORINFOx.DEF of this call: the node's own when the board says which
// node this is (a DORINFO1.DEF beside it may be another door's), else
// DORINFO1.DEF, else the first other one there; empty when there is none.
std::string ChosenDorinfo(Door& door) {
  const int node = NodeNumber(door);
  std::vector<std::string> names = node > 0 ? DorinfoNamesOfNode(node) : std::vector<std::string>{};
  names.push_back(kDorinfoName);
  if (node == 0)
    for (int n = 2; n <= 36; ++n)
      for (const std::string& name : DorinfoNamesOfNode(n))
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  for (const std::string& name : names)
    if (DropFileThere(door, name)) return name;
  return "";
}

// The kind a setting names: a word or one of the kind's file names.
DropKind KindNamed(const std::string& text) {
  const std::string name = UpperCase(Trim(text));
  if (name == "QUICKBBS" || name == "EXITINFO" || name == kExitinfoName) return DropKind::QuickBbs;
  if (name == "PCBOARD" || name == kPcboardSysName) return DropKind::PcBoard;
  if (name == "DOOR32" || name == kDoor32Name) return DropKind::Door32;
  if (name == "DOORSYS" || name == "DOOR" || name == kDoorSysName) return DropKind::DoorSys;
  if (name == "DORINFO" || (name.rfind("DORINFO", 0) == 0 && name.size() == 12 && name.ends_with(".DEF")))
    return DropKind::Dorinfo;
  Raise(kBadFileName);
}

// The first kind whose files are in the data path; the QuickBBS pair when
// none is, so that its missing file is the one reported. The DORINFOx.DEF
// of the QuickBBS pair or of a DORINFOx.DEF alone is looked for only where
// it can be the one: without EXITINFO.BBS, after DOOR32.SYS and DOOR.SYS.
DropKind FoundKind(Door& door) {
  CallState& call = door.call;
  const bool exitinfo = DropFileThere(door, kExitinfoName);
  if (exitinfo) {
    call.dorinfoName = ChosenDorinfo(door);
    if (!call.dorinfoName.empty()) return DropKind::QuickBbs;
  }
  if (DropFileThere(door, kDoor32Name)) return DropKind::Door32;
  if (DropFileThere(door, kDoorSysName)) return DropKind::DoorSys;
  if (!exitinfo) call.dorinfoName = ChosenDorinfo(door);
  return call.dorinfoName.empty() ? DropKind::QuickBbs : DropKind::Dorinfo;
}

// Synchronet leaves SBBSNODE and SBBSCTRL in a door's environment. It reads
// no time back from the QuickBBS pair or from PCBOARD.SYS.
bool UnderSynchronet(Door& door) {
  return door.platform.process->Setting("SBBSNODE") || door.platform.process->Setting("SBBSCTRL");
}

// The file Synchronet's companion script leaves beside the drop file while
// it runs the door: it moves the caller's time by the call's result. One
// call's token: the door takes it away.
constexpr const char* kCompanionName = "KELVORIN.CMP";

bool RunByTheCompanion(Door& door) {
  if (!UnderSynchronet(door) || !door.platform.files->Size(door.call.dataPath + kCompanionName)) return false;
  try {
    door.platform.files->Remove(door.call.dataPath + kCompanionName);
  } catch (const RunTimeError&) {
    return false;  // a token that stays would open the next call too
  }
  return true;
}

void FindMaximusRecord(Door& door) {
  CallState& call = door.call;
  call.maximusUserFile.clear();
  std::optional<std::string> named = door.platform.process->Setting(kMaximusUserSetting);
  if (!named || Trim(*named).empty()) return;
  std::string path = Trim(*named);
  if (path[0] != '/' && path[0] != '\\') path = call.dataPath + path;
  try {
    OpenFile file(*door.platform.files, path, FileAccess::Read);
    if (file.Length() != kMaximusRecordLength) return;
    std::array<std::uint8_t, kMaximusRecordLength> record{};
    file.files->ReadAt(file.handle, 0, record);
    std::string stored = TextAt(record.data(), 0, 36);
    stored = stored.substr(0, stored.find('\0'));
    if (UpperCase(Trim(stored)) != UpperCase(call.callerName)) return;
    call.maximusTimeRemaining = GetInt16(&record[kMaximusTimeRemainingOffset]);
    call.maximusUserFile = path;
  } catch (const RunTimeError&) {
    // Not there or not readable: Maximus's time stays out of reach.
  }
}

// The board takes the caller's time back from its drop file: QuickBBS's,
// RemoteAccess's or PCBoard's pair, not under Synchronet, or Maximus's record.
bool DropFileCarriesTime(Door& door) {
  const DropKind kind = door.call.dropKind;
  if (!door.call.maximusUserFile.empty()) return true;
  return (kind == DropKind::QuickBbs || kind == DropKind::PcBoard) && !UnderSynchronet(door);
}

// A data path that names a drop file itself (as a board's %F gives it):
// the path becomes its directory, and the file's name the kind to read.
std::optional<std::string> DropFileNamedByThePath(Door& door) {
  CallState& call = door.call;
  const std::string path = call.dataPath.substr(0, call.dataPath.size() - 1);
  try {
    if (path.empty() || !door.platform.files->Size(path)) return std::nullopt;
  } catch (const RunTimeError&) {
    return std::nullopt;  // a path that is not there: its drop file is what goes missing
  }
  const std::size_t slash = path.find_last_of("/\\");
  call.dataPath = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The kind named by a drop file in the data path, or by the setting:
// that kind, and for a DORINFOx.DEF named, that file, with EXITINFO.BBS
// beside it or alone.
DropKind NamedKind(Door& door, const std::string& named) {
  CallState& call = door.call;
  const DropKind kind = KindNamed(named);
  call.pcBoardMode = kind == DropKind::PcBoard;
  if (kind != DropKind::QuickBbs && kind != DropKind::Dorinfo) return kind;
  call.dorinfoName = ChosenDorinfo(door);
  if (kind == DropKind::QuickBbs || UpperCase(named).rfind("DORINFO", 0) != 0 || named.size() != 12) return kind;
  call.dorinfoName = named;
  return DropFileThere(door, kExitinfoName) ? DropKind::QuickBbs : DropKind::Dorinfo;
}

// PCBoard's pair with /PCB14, else the kind a name says, else the first found.
DropKind ChosenKind(Door& door) {
  if (door.call.pcBoardMode) return DropKind::PcBoard;
  std::optional<std::string> named = DropFileNamedByThePath(door);
  if (!named) named = door.platform.process->Setting(kDropFileSetting);
  if (named && !named->empty()) return NamedKind(door, *named);
  return FoundKind(door);
}

}  // namespace

void ReadDropFiles(Door& door) {
  CallState& call = door.call;
  call.minutesMoved = 0;
  call.dorinfoName.clear();
  call.dropKind = ChosenKind(door);
  if (call.dorinfoName.empty()) call.dorinfoName = kDorinfoName;  // its absence is the error to report
  switch (call.dropKind) {
    case DropKind::QuickBbs: ReadQuickbbs(door); break;
    case DropKind::PcBoard: ReadPcboard(door); break;
    case DropKind::Door32: ReadDoor32(door); break;
    case DropKind::DoorSys: ReadDoorSys(door); break;
    case DropKind::Dorinfo: ReadDorinfo(door); break;
  }
  FindMaximusRecord(door);
  call.resultCarriesTime = RunByTheCompanion(door);
  call.depositsOpen = DropFileCarriesTime(door) || call.resultCarriesTime ||
                      UpperCase(door.platform.process->Setting(kOpenDepositsSetting).value_or("")) == "OPEN";
  call.minutesLeft = ToInt16(call.minutesLeft + 1);
  for (std::string* text : {&call.callerName, &call.callerFirstName, &call.callerLastName, &call.boardName,
                            &call.sysopFirstName, &call.sysopLastName})
    *text = WithoutControlBytes(*text);
  call.sysopFirstName = UpperCase(call.sysopFirstName);
  call.sysopLastName = UpperCase(call.sysopLastName);
}

}  // namespace kelvorin
