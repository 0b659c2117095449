#include "dropfiles/drop_files.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "door/little_endian.h"
#include "door/numbers.h"
#include "errors/errors.h"
#include "platform/open_file.h"

namespace kelvorin {

namespace {

// EXITINFO.BBS: the three fields the door reads, where each layout keeps
// them; the first and the last are written back. RemoteAccess also keeps
// the caller's name, as a string with its length first.
struct ExitinfoLayout {
  int minutesUsed;
  int loginTime;
  int timeLimit;
  int callerName;  // -1: none
};
constexpr ExitinfoLayout kQuickbbsLayout = {387, 421, 435, -1};
constexpr ExitinfoLayout kRemoteAccessLayout = {721, 1279, 1293, 241};
constexpr int kNameLength = 35;

const ExitinfoLayout& LayoutOf(const CallState& call) {
  return call.remoteAccessLayout ? kRemoteAccessLayout : kQuickbbsLayout;
}

// PCBOARD.SYS: the fields the door reads and the three numbers it writes back.
constexpr int kPcbGraphicsOffset = 11;     // "Y": ANSI
constexpr int kPcbBaudOffset = 13;         // 5 characters
constexpr int kPcbConnectOffset = 18;      // 5 characters, "LOCAL" for a local call
constexpr int kPcbMinutesUsedOffset = 54;  // set to 0 at the end
constexpr int kPcbTimeAllowedOffset = 61;
constexpr int kPcbCallerNameOffset = 84;  // 25 characters
constexpr int kPcbMinutesLeftOffset = 109;
constexpr int kPcbComPortOffset = 125;  // "0" for a local call

// PCBOARD.DAT: the lines of the board's name and of the sysop's name.
constexpr int kBoardNameLine = 94;
constexpr int kSysopNameLine = 105;

std::string TextAt(const std::uint8_t* bytes, int offset, int width) {
  return std::string(reinterpret_cast<const char*>(bytes + offset), static_cast<std::size_t>(width));
}

// The record of EXITINFO.BBS up to the last field the door uses; bytes
// behind a short file read as 0.
using ExitinfoRecord = std::array<std::uint8_t, kRemoteAccessLayout.timeLimit + 2>;
ExitinfoRecord ReadExitinfo(OpenFile& file) {
  ExitinfoRecord record{};
  file.files->ReadAt(file.handle, 0, record);
  return record;
}

// The name in a record that carries one; empty otherwise.
std::string ExitinfoCallerName(const ExitinfoRecord& record, const ExitinfoLayout& layout) {
  if (layout.callerName < 0) return "";
  const int length = std::min<int>(record[static_cast<std::size_t>(layout.callerName)], kNameLength);
  return Trim(TextAt(record.data(), layout.callerName + 1, length));
}

// No board writes a drop file anywhere near this size; a larger one (or a
// link to something endless) is refused before it is read.
constexpr std::int64_t kLargestDropFile = 64 * 1024;

const std::string& CheckedDropFile(Door& door, const std::string& path) {
  std::optional<std::int64_t> size = door.platform.files->Size(path);
  if (size && *size > kLargestDropFile) Raise(kPathFileAccessError);
  return path;
}

std::array<std::uint8_t, kPcboardSysLength> ReadPcboardSysBytes(Door& door) {
  std::array<std::uint8_t, kPcboardSysLength> bytes{};
  OpenFile file(*door.platform.files, CheckedDropFile(door, door.call.dataPath + kPcboardSysName), FileAccess::Read);
  if (file.files->ReadAt(file.handle, 0, bytes) < bytes.size()) Raise(kInputPastEnd);
  return bytes;
}

std::string BeforeBlank(const std::string& text) { return text.substr(0, text.find(' ')); }

// The word after the first blank, up to the next blank.
std::string SecondWord(const std::string& text) {
  std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return "";
  return BeforeBlank(text.substr(blank + 1));
}

// The caller's name as one text, and its first word and the rest.
void SetCallerName(CallState& call, const std::string& name) {
  call.callerName = name;
  call.callerFirstName = BeforeBlank(name);
  const std::size_t blank = name.find(' ');
  call.callerLastName = blank == std::string::npos ? "" : Trim(name.substr(blank + 1));
}

void ReadQuickbbs(Door& door) {
  CallState& call = door.call;
  const std::string exitinfo = call.dataPath + kExitinfoName;
  if (!FileExistsOrRemove(*door.platform.files, exitinfo)) Raise(kFileNotFound);
  std::string exitinfoName;
  {
    OpenFile file(*door.platform.files, CheckedDropFile(door, exitinfo), FileAccess::Read);
    call.remoteAccessLayout = file.Length() >= kRemoteAccessExitinfoLength;
    const ExitinfoLayout& layout = LayoutOf(call);
    auto record = ReadExitinfo(file);
    call.minutesLeft = GetInt16(&record[static_cast<std::size_t>(layout.timeLimit)]);
    call.minutesUsed = GetInt16(&record[static_cast<std::size_t>(layout.minutesUsed)]);
    call.loginTime = TextAt(record.data(), layout.loginTime, 5);
    exitinfoName = ExitinfoCallerName(record, layout);
  }
  ReadDorinfo(door);
  // Two files of one call that name two callers: one of them was left by
  // another call, and serving either could open someone else's account.
  if (!exitinfoName.empty() && UpperCase(exitinfoName) != UpperCase(call.callerName)) Raise(kDropFilesDisagree);
}

void ReadPcboard(Door& door) {
  ReadPcboardSys(door);
  door.call.callerName = Trim(door.call.callerName);
  if (!FileExistsOrRemove(*door.platform.files, door.call.dataPath + kPcboardDatName)) Raise(kFileNotFound);
  ReadPcboardDat(door);
}

// A file shorter than the field grows to hold it, with zeros between.
void PutInt16At(std::vector<std::uint8_t>& bytes, int offset, std::int16_t value) {
  if (bytes.size() < static_cast<std::size_t>(offset + 2)) bytes.resize(static_cast<std::size_t>(offset + 2), 0);
  PutInt16(&bytes[static_cast<std::size_t>(offset)], value);
}

std::vector<std::uint8_t> ReadWholeFile(Door& door, const std::string& path) {
  OpenFile file(*door.platform.files, CheckedDropFile(door, path), FileAccess::Read);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(file.Length(), kLargestDropFile)));
  bytes.resize(file.files->ReadAt(file.handle, 0, bytes));
  return bytes;
}

// The minutes since the board logged the caller on. The clock starts the day
// again at midnight: that counts only when midnight really passed, between
// the log-on and the door's start or during the call, not when the clock
// was merely set back.
//
// "Now" is the moment up to which the minutes left were counted, so that the
// limit written holds exactly the minutes the caller has.
int MinutesSinceLogOn(Door& door, const std::string& loginTime) {
  const Watch& watch = door.watch;
  const bool counted = !watch.countedTime.empty();
  const int login = MinutesSinceMidnight(loginTime);
  int now = MinutesSinceMidnight(counted ? watch.countedTime : door.platform.clock->Time());
  const bool midnightBeforeStart = door.call.startMinutes < login;
  const bool midnightDuringCall = (counted ? watch.countedDate : door.platform.clock->Date()) != door.call.startDate;
  if (now < login && (midnightBeforeStart || midnightDuringCall)) now += 1440;
  return now - login;
}

FileUpdate QuickbbsTime(Door& door, std::int16_t minutesLeft, std::int16_t minutesUsed) {
  const ExitinfoLayout& layout = LayoutOf(door.call);
  FileUpdate update;
  update.path = door.call.dataPath + kExitinfoName;
  update.bytes = ReadWholeFile(door, update.path);
  ExitinfoRecord record{};
  std::copy_n(update.bytes.begin(), std::min(update.bytes.size(), record.size()), record.begin());
  door.call.loginTime = TextAt(record.data(), layout.loginTime, 5);
  std::int16_t limit = ToInt16(MinutesSinceLogOn(door, door.call.loginTime) + minutesLeft);
  // Only the door's two fields change: every other byte, and the file's
  // length beyond them, stay as the board wrote them.
  PutInt16At(update.bytes, layout.minutesUsed, minutesUsed);
  PutInt16At(update.bytes, layout.timeLimit, limit);
  update.changedFrom = static_cast<std::size_t>(layout.minutesUsed);
  update.changedTo = static_cast<std::size_t>(layout.timeLimit + 2);
  return update;
}

FileUpdate PcboardTime(Door& door, std::int16_t minutesLeft) {
  auto sys = ReadPcboardSysBytes(door);
  PutInt16(&sys[kPcbMinutesUsedOffset], 0);
  PutInt16(&sys[kPcbTimeAllowedOffset], minutesLeft);
  PutInt16(&sys[kPcbMinutesLeftOffset], minutesLeft);
  FileUpdate update;
  update.path = door.call.dataPath + kPcboardSysName;
  update.bytes.assign(sys.begin(), sys.end());  // 128 bytes, whatever the board's file held beyond
  update.changedFrom = kPcbMinutesUsedOffset;
  update.changedTo = kPcbMinutesLeftOffset + 2;
  return update;
}

}  // namespace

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

bool DropFileThere(Door& door, const std::string& name) {
  return FileExistsOrRemove(*door.platform.files, door.call.dataPath + name);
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
// none is, so that its missing file is the one reported.
DropKind FoundKind(Door& door, const std::string& dorinfo) {
  if (!dorinfo.empty() && DropFileThere(door, kExitinfoName)) return DropKind::QuickBbs;
  if (DropFileThere(door, kDoor32Name)) return DropKind::Door32;
  if (DropFileThere(door, kDoorSysName)) return DropKind::DoorSys;
  if (!dorinfo.empty()) return DropKind::Dorinfo;
  return DropKind::QuickBbs;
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

// Maximus's user record: 460 bytes, the name first (ended by a 0), the
// minutes left this call at 110. With Reread, Maximus adds to the call the
// change the door made there.
constexpr std::int64_t kMaximusRecordLength = 460;
constexpr int kMaximusTimeRemainingOffset = 110;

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

FileUpdate MaximusTime(Door& door, std::int16_t moved) {
  FileUpdate update;
  update.path = door.call.maximusUserFile;
  update.bytes = ReadWholeFile(door, update.path);
  if (static_cast<std::int64_t>(update.bytes.size()) != kMaximusRecordLength) Raise(kPathFileAccessError);
  PutInt16(&update.bytes[kMaximusTimeRemainingOffset], ToInt16(door.call.maximusTimeRemaining - moved));
  update.changedFrom = kMaximusTimeRemainingOffset;
  update.changedTo = kMaximusTimeRemainingOffset + 2;
  update.inPlace = true;
  return update;
}

bool BoardReadsTimeBack(Door& door) {
  const DropKind kind = door.call.dropKind;
  if (!door.call.maximusUserFile.empty()) return true;
  if (RunByTheCompanion(door)) return true;
  return (kind == DropKind::QuickBbs || kind == DropKind::PcBoard) && !UnderSynchronet(door);
}

// What a kind without the board's and the sysop's names takes from the settings.
void NamesFromSettings(Door& door) {
  CallState& call = door.call;
  call.boardName = door.platform.process->Setting(kBoardNameSetting).value_or("The BBS");
  const std::string sysop = Trim(door.platform.process->Setting(kSysopNameSetting).value_or("Sysop"));
  call.sysopFirstName = BeforeBlank(sysop);
  call.sysopLastName = SecondWord(sysop);
}

}  // namespace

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

void ReadDropFiles(Door& door) {
  CallState& call = door.call;
  call.minutesMoved = 0;
  std::optional<std::string> named = DropFileNamedByThePath(door);
  if (!named) named = door.platform.process->Setting(kDropFileSetting);
  call.dorinfoName = ChosenDorinfo(door);
  if (call.pcBoardMode) {
    call.dropKind = DropKind::PcBoard;
  } else if (named && !named->empty()) {
    call.dropKind = KindNamed(*named);
    call.pcBoardMode = call.dropKind == DropKind::PcBoard;
    // A DORINFOx.DEF named is the one, with EXITINFO.BBS beside it or alone.
    if (call.dropKind == DropKind::Dorinfo && UpperCase(*named).rfind("DORINFO", 0) == 0 && named->size() == 12) {
      call.dorinfoName = *named;
      if (DropFileThere(door, kExitinfoName)) call.dropKind = DropKind::QuickBbs;
    }
  } else {
    call.dropKind = FoundKind(door, call.dorinfoName);
  }
  if (call.dorinfoName.empty()) call.dorinfoName = kDorinfoName;  // its absence is the error to report
  switch (call.dropKind) {
    case DropKind::QuickBbs: ReadQuickbbs(door); break;
    case DropKind::PcBoard: ReadPcboard(door); break;
    case DropKind::Door32: ReadDoor32(door); break;
    case DropKind::DoorSys: ReadDoorSys(door); break;
    case DropKind::Dorinfo: ReadDorinfo(door); break;
  }
  FindMaximusRecord(door);
  call.depositsOpen = BoardReadsTimeBack(door) ||
                      UpperCase(door.platform.process->Setting(kOpenDepositsSetting).value_or("")) == "OPEN";
  call.minutesLeft = ToInt16(call.minutesLeft + 1);
  for (std::string* text : {&call.callerName, &call.callerFirstName, &call.callerLastName, &call.boardName,
                            &call.sysopFirstName, &call.sysopLastName})
    *text = WithoutControlBytes(*text);
  call.sysopFirstName = UpperCase(call.sysopFirstName);
  call.sysopLastName = UpperCase(call.sysopLastName);
}

void ReadDorinfo(Door& door) {
  CallState& call = door.call;
  TextReader reader(*door.platform.files, CheckedDropFile(door, call.dataPath + call.dorinfoName));
  std::string lines[12];
  for (std::string& line : lines) line = ReadLine(reader);
  call.boardName = lines[0];
  call.sysopFirstName = lines[1];
  call.sysopLastName = lines[2];
  call.comPortDigit = lines[3].empty() ? "" : lines[3].substr(lines[3].size() - 1);
  call.baudText = BeforeBlank(lines[4]);
  call.callerFirstName = lines[6];
  call.callerLastName = lines[7];
  call.graphicsFlag = ReadNumber(lines[9]);
  // Read alone, the file may come from ENiGMA, which writes 2 for ANSI.
  if (call.dropKind == DropKind::Dorinfo && call.graphicsFlag == 2) call.graphicsFlag = 1;
  call.minutesLeft = ReadNumber(lines[11]);
  std::string first = Trim(lines[6]);
  std::string last = Trim(lines[7]);
  call.callerName = last.empty() ? first : first + " " + last;
}

void ReadPcboardSys(Door& door) {
  CallState& call = door.call;
  auto bytes = ReadPcboardSysBytes(door);
  call.graphicsFlag = bytes[kPcbGraphicsOffset] == 'Y' ? 1 : 0;
  const bool local = UpperCase(TextAt(bytes.data(), kPcbConnectOffset, 5)) == "LOCAL";
  call.baudText = local ? "0" : TextAt(bytes.data(), kPcbBaudOffset, 5);
  call.comPortDigit = TextAt(bytes.data(), kPcbComPortOffset, 1);
  if (call.comPortDigit == "0") call.baudText = "0";
  call.minutesLeft = GetInt16(&bytes[kPcbMinutesLeftOffset]);
  call.callerName = UpperCase(TextAt(bytes.data(), kPcbCallerNameOffset, 25));
  call.callerFirstName = BeforeBlank(call.callerName);
  call.callerLastName = SecondWord(call.callerName);
}

void ReadPcboardDat(Door& door) {
  TextReader reader(*door.platform.files, CheckedDropFile(door, door.call.dataPath + kPcboardDatName));
  std::string sysop;
  for (int line = 1; line <= kSysopNameLine; ++line) {
    std::string text = ReadLine(reader);
    if (line == kBoardNameLine) door.call.boardName = text;
    if (line == kSysopNameLine) sysop = text;
  }
  door.call.sysopFirstName = BeforeBlank(sysop);
  door.call.sysopLastName = SecondWord(sysop);
}

void ReadDoor32(Door& door) {
  CallState& call = door.call;
  TextReader reader(*door.platform.files, CheckedDropFile(door, call.dataPath + kDoor32Name));
  std::string lines[10];
  for (std::string& line : lines) line = ReadLine(reader);
  const std::int64_t commType = NumberValue(lines[0]);
  const std::int64_t handle = NumberValue(lines[1]);
  // -1: the board gives the door its standard input and output, whatever
  // line 1 says (Synchronet writes 0, ENiGMA 2).
  if (handle == -1)
    call.handedLine = HandedLine{HandedLine::Kind::Stdio, -1};
  else if (commType == 2 || commType == 1)
    call.handedLine = HandedLine{commType == 2 ? HandedLine::Kind::Telnet : HandedLine::Kind::Serial,
                                 static_cast<int>(std::clamp<std::int64_t>(handle, 0, 65535))};
  const bool remote = call.handedLine.kind != HandedLine::Kind::None;
  call.comPortDigit = remote ? "1" : "0";
  // A remote call that gives no rate is still one.
  call.baudText = !remote ? "0" : NumberValue(lines[2]) > 0 ? Trim(lines[2]) : "38400";
  const std::string name = Trim(lines[5]).empty() ? Trim(lines[6]) : Trim(lines[5]);
  SetCallerName(call, name);
  // 1 ANSI, 2 Avatar, 3 RIP, 4 the most the terminal has: each shows ANSI.
  const std::string emulation = UpperCase(Trim(lines[9]));
  call.graphicsFlag = emulation == "ANSI" || emulation == "AVATAR" || emulation == "RIP" || NumberValue(emulation) >= 1;
  // WWIV writes the seconds left where the minutes belong.
  const bool seconds = UpperCase(Trim(lines[3])).rfind("WWIV", 0) == 0;
  call.minutesLeft = ToInt16(NumberValue(lines[8]) / (seconds ? 60 : 1));
  NamesFromSettings(door);
}

void ReadDoorSys(Door& door) {
  CallState& call = door.call;
  TextReader reader(*door.platform.files, CheckedDropFile(door, call.dataPath + kDoorSysName));
  // The first 31 lines are in both forms; the sysop's name only in the long one.
  std::vector<std::string> lines(35);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i >= 31 && AtEnd(reader)) break;
    lines[i] = ReadLine(reader);
  }
  std::string port = Trim(lines[0]);  // COM1:, COM0: for a local call
  if (!port.empty() && port.back() == ':') port.pop_back();
  call.comPortDigit = port.empty() ? "" : port.substr(port.size() - 1);
  call.baudText = call.comPortDigit == "0" ? "0" : Trim(lines[1]);
  SetCallerName(call, Trim(lines[9]));
  call.minutesLeft = ReadNumber(lines[18]);
  call.graphicsFlag = UpperCase(Trim(lines[19])) == "GR" ? 1 : 0;
  NamesFromSettings(door);
  if (!Trim(lines[34]).empty()) {
    call.sysopFirstName = BeforeBlank(Trim(lines[34]));
    call.sysopLastName = SecondWord(Trim(lines[34]));
  }
}

std::optional<FileUpdate> BoardTimeFor(Door& door, std::int16_t minutesLeft, std::int16_t minutesUsed) {
  if (door.call.pcBoardMode) return PcboardTime(door, minutesLeft);
  if (door.call.dropKind == DropKind::QuickBbs) return QuickbbsTime(door, minutesLeft, minutesUsed);
  if (!door.call.maximusUserFile.empty())
    return MaximusTime(door, ToInt16(door.call.minutesMoved + door.call.minutesLeft - minutesLeft));
  return std::nullopt;
}

FileUpdate CallResultFor(const Door& door, std::int16_t minutesLeft, std::int16_t minutesUsed, std::int16_t moved) {
  const CallState& call = door.call;
  const std::string text = "name=" + call.callerName + "\nkind=" + DropKindName(call) +
                           "\nmoved=" + std::to_string(moved) + "\nleft=" + std::to_string(minutesLeft) +
                           "\nused=" + std::to_string(minutesUsed) + "\n";
  FileUpdate update;
  update.path = call.dataPath + kResultName;
  update.bytes.assign(text.begin(), text.end());
  update.changedTo = update.bytes.size();
  update.temporaryName = "KELVORIN.RE$";
  return update;
}

void WriteBackBoardTime(Door& door) {
  CallState& call = door.call;
  const FileUpdate result = CallResultFor(door, call.minutesLeft, call.minutesUsed, call.minutesMoved);
  std::optional<FileUpdate> update = BoardTimeFor(door, call.minutesLeft, call.minutesUsed);
  if (!update) return ReplaceFile(*door.platform.files, result);  // the board's only news of the call
  ReplaceFile(*door.platform.files, *update);
  try {
    ReplaceFile(*door.platform.files, result);
  } catch (const RunTimeError&) {
    // The drop file carried the time: the result only reports it.
  }
}

}  // namespace kelvorin
