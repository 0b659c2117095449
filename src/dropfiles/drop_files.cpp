#include "dropfiles/drop_files.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "door/little_endian.h"
#include "door/numbers.h"
#include "dropfiles/drop_file_parts.h"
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

std::array<std::uint8_t, kPcboardSysLength> ReadPcboardSysBytes(Door& door) {
  std::array<std::uint8_t, kPcboardSysLength> bytes{};
  OpenFile file(*door.platform.files, CheckedDropFile(door, door.call.dataPath + kPcboardSysName), FileAccess::Read);
  if (file.files->ReadAt(file.handle, 0, bytes) < bytes.size()) Raise(kInputPastEnd);
  return bytes;
}

}  // namespace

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

namespace {

// A file shorter than the field grows to hold it, with zeros between.
void PutInt16At(std::vector<std::uint8_t>& bytes, int offset, std::int16_t value) {
  if (bytes.size() < static_cast<std::size_t>(offset + 2)) bytes.resize(static_cast<std::size_t>(offset + 2), 0);
  PutInt16(&bytes[static_cast<std::size_t>(offset)], value);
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
  if (const std::string sysop = Trim(lines[34]); !sysop.empty()) {
    call.sysopFirstName = BeforeBlank(sysop);
    call.sysopLastName = SecondWord(sysop);
  }
}

namespace {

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

// The board's drop file with the caller's new time; nothing for a kind the
// board reads no time back from.
std::optional<FileUpdate> DropFileTime(Door& door, std::int16_t minutesLeft, std::int16_t minutesUsed,
                                       std::int16_t moved) {
  if (door.call.pcBoardMode) return PcboardTime(door, minutesLeft);
  if (door.call.dropKind == DropKind::QuickBbs) return QuickbbsTime(door, minutesLeft, minutesUsed);
  if (!door.call.maximusUserFile.empty()) return MaximusTime(door, moved);
  return std::nullopt;
}

FileUpdate CallResult(const Door& door, std::int16_t minutesLeft, std::int16_t minutesUsed, std::int16_t moved) {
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

}  // namespace

BoardTime BoardTimeFor(Door& door, std::int16_t minutesLeft, std::int16_t minutesUsed, std::int16_t moved) {
  std::optional<FileUpdate> dropFile = DropFileTime(door, minutesLeft, minutesUsed, moved);
  FileUpdate result = CallResult(door, minutesLeft, minutesUsed, moved);
  if (dropFile && !door.call.resultCarriesTime) return BoardTime{std::move(*dropFile), std::move(result)};
  return BoardTime{std::move(result), std::move(dropFile)};
}

void WriteBackBoardTime(Door& door) {
  CallState& call = door.call;
  BoardTime time = BoardTimeFor(door, call.minutesLeft, call.minutesUsed, call.minutesMoved);
  ReplaceFile(*door.platform.files, time.carrier);
  if (time.report) ReplaceFileIfItCan(*door.platform.files, *time.report);
}

}  // namespace kelvorin
