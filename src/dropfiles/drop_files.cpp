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

// EXITINFO.BBS: the three fields the door reads; the first and the last
// are written back.
constexpr int kMinutesUsedOffset = 387;
constexpr int kLoginTimeOffset = 421;
constexpr int kTimeLimitOffset = 435;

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

// The first 453 bytes of EXITINFO.BBS; bytes behind a short file read as 0.
std::array<std::uint8_t, kExitinfoLength> ReadExitinfo(OpenFile& file) {
  std::array<std::uint8_t, kExitinfoLength> record{};
  file.files->ReadAt(file.handle, 0, record);
  return record;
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

void ReadQuickbbs(Door& door) {
  const std::string exitinfo = door.call.dataPath + kExitinfoName;
  if (!FileExistsOrRemove(*door.platform.files, exitinfo)) Raise(kFileNotFound);
  {
    OpenFile file(*door.platform.files, CheckedDropFile(door, exitinfo), FileAccess::Read);
    auto record = ReadExitinfo(file);
    door.call.minutesLeft = GetInt16(&record[kTimeLimitOffset]);
    door.call.minutesUsed = GetInt16(&record[kMinutesUsedOffset]);
    door.call.loginTime = TextAt(record.data(), kLoginTimeOffset, 5);
  }
  ReadDorinfo(door);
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
  FileUpdate update;
  update.path = door.call.dataPath + kExitinfoName;
  update.bytes = ReadWholeFile(door, update.path);
  std::array<std::uint8_t, kExitinfoLength> record{};
  std::copy_n(update.bytes.begin(), std::min(update.bytes.size(), record.size()), record.begin());
  door.call.loginTime = TextAt(record.data(), kLoginTimeOffset, 5);
  std::int16_t limit = ToInt16(MinutesSinceLogOn(door, door.call.loginTime) + minutesLeft);
  // Only the door's two fields change: every other byte, and the file's
  // length beyond them, stay as the board wrote them.
  PutInt16At(update.bytes, kMinutesUsedOffset, minutesUsed);
  PutInt16At(update.bytes, kTimeLimitOffset, limit);
  update.changedFrom = kMinutesUsedOffset;
  update.changedTo = kTimeLimitOffset + 2;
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

void ReadDropFiles(Door& door) {
  if (door.call.pcBoardMode)
    ReadPcboard(door);
  else
    ReadQuickbbs(door);
  CallState& call = door.call;
  call.minutesLeft = ToInt16(call.minutesLeft + 1);
  for (std::string* text : {&call.callerName, &call.callerFirstName, &call.callerLastName, &call.boardName,
                            &call.sysopFirstName, &call.sysopLastName})
    *text = WithoutControlBytes(*text);
  call.sysopFirstName = UpperCase(call.sysopFirstName);
  call.sysopLastName = UpperCase(call.sysopLastName);
}

void ReadDorinfo(Door& door) {
  CallState& call = door.call;
  TextReader reader(*door.platform.files, CheckedDropFile(door, call.dataPath + kDorinfoName));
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

FileUpdate BoardTimeFor(Door& door, std::int16_t minutesLeft, std::int16_t minutesUsed) {
  return door.call.pcBoardMode ? PcboardTime(door, minutesLeft) : QuickbbsTime(door, minutesLeft, minutesUsed);
}

void WriteBackBoardTime(Door& door) {
  ReplaceFile(*door.platform.files, BoardTimeFor(door, door.call.minutesLeft, door.call.minutesUsed));
}

}  // namespace kelvorin
