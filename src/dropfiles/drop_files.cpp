#include "dropfiles/drop_files.h"

#include <algorithm>
#include <array>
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

// A temporary name in the data path for the write-back.
constexpr const char* kTemporaryName = "KELVORIN.$$$";

std::string TextAt(const std::uint8_t* bytes, int offset, int width) {
  return std::string(reinterpret_cast<const char*>(bytes + offset), static_cast<std::size_t>(width));
}

// The first 453 bytes of EXITINFO.BBS; bytes behind a short file read as 0.
std::array<std::uint8_t, kExitinfoLength> ReadExitinfo(OpenFile& file) {
  std::array<std::uint8_t, kExitinfoLength> record{};
  file.files->ReadAt(file.handle, 0, record);
  return record;
}

std::array<std::uint8_t, kPcboardSysLength> ReadPcboardSysBytes(Door& door) {
  std::array<std::uint8_t, kPcboardSysLength> bytes{};
  OpenFile file(*door.platform.files, door.call.dataPath + kPcboardSysName, FileAccess::Read);
  if (file.files->ReadAt(file.handle, 0, bytes) < bytes.size()) Raise(kInputPastEnd);
  return bytes;
}

int MinutesSinceMidnight(const std::string& hhmm) {
  std::string text = hhmm;
  text.resize(5, ' ');
  return static_cast<int>(NumberValue(text.substr(0, 2)) * 60 + NumberValue(text.substr(3, 2)));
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
    OpenFile file(*door.platform.files, exitinfo, FileAccess::Read);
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

// A new file put in place in one step: a door killed or failing half-way
// leaves the board's file as it was, never empty or short.
void ReplaceDropFile(Door& door, const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string target = door.call.dataPath + name;
  const std::string temporary = door.call.dataPath + kTemporaryName;
  {
    OpenFile file(*door.platform.files, temporary, FileAccess::Create);
    file.files->WriteAt(file.handle, 0, bytes);
  }
  door.platform.files->Replace(temporary, target);
}

// A file shorter than the field grows to hold it, with zeros between.
void PutInt16At(std::vector<std::uint8_t>& bytes, int offset, std::int16_t value) {
  if (bytes.size() < static_cast<std::size_t>(offset + 2)) bytes.resize(static_cast<std::size_t>(offset + 2), 0);
  PutInt16(&bytes[static_cast<std::size_t>(offset)], value);
}

void WriteBackQuickbbs(Door& door) {
  std::vector<std::uint8_t> bytes;
  {
    OpenFile file(*door.platform.files, door.call.dataPath + kExitinfoName, FileAccess::Read);
    bytes.resize(static_cast<std::size_t>(file.Length()));
    bytes.resize(file.files->ReadAt(file.handle, 0, bytes));
  }
  std::array<std::uint8_t, kExitinfoLength> record{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
  door.call.loginTime = TextAt(record.data(), kLoginTimeOffset, 5);
  int loginMinutes = MinutesSinceMidnight(door.call.loginTime);
  int nowMinutes = MinutesSinceMidnight(door.platform.clock->Time().substr(0, 5));
  // A call over midnight: the clock has started the day again.
  if (nowMinutes < loginMinutes) nowMinutes += 1440;
  std::int16_t limit = ToInt16(nowMinutes + door.call.minutesLeft - loginMinutes);
  // Only the door's two fields change: every other byte, and the file's
  // length beyond them, stay as the board wrote them.
  PutInt16At(bytes, kMinutesUsedOffset, door.call.minutesUsed);
  PutInt16At(bytes, kTimeLimitOffset, limit);
  ReplaceDropFile(door, kExitinfoName, bytes);
}

void WriteBackPcboard(Door& door) {
  auto bytes = ReadPcboardSysBytes(door);
  PutInt16(&bytes[kPcbMinutesUsedOffset], 0);
  PutInt16(&bytes[kPcbTimeAllowedOffset], door.call.minutesLeft);
  PutInt16(&bytes[kPcbMinutesLeftOffset], door.call.minutesLeft);
  ReplaceDropFile(door, kPcboardSysName, bytes);
}

}  // namespace

void ReadDropFiles(Door& door) {
  if (door.call.pcBoardMode)
    ReadPcboard(door);
  else
    ReadQuickbbs(door);
  door.call.minutesLeft = ToInt16(door.call.minutesLeft + 1);
  door.call.sysopFirstName = UpperCase(door.call.sysopFirstName);
  door.call.sysopLastName = UpperCase(door.call.sysopLastName);
}

void ReadDorinfo(Door& door) {
  CallState& call = door.call;
  TextReader reader(*door.platform.files, call.dataPath + kDorinfoName);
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
  TextReader reader(*door.platform.files, door.call.dataPath + kPcboardDatName);
  std::string sysop;
  for (int line = 1; line <= kSysopNameLine; ++line) {
    std::string text = ReadLine(reader);
    if (line == kBoardNameLine) door.call.boardName = text;
    if (line == kSysopNameLine) sysop = text;
  }
  door.call.sysopFirstName = BeforeBlank(sysop);
  door.call.sysopLastName = SecondWord(sysop);
}

void WriteBackBoardTime(Door& door) {
  if (door.call.pcBoardMode)
    WriteBackPcboard(door);
  else
    WriteBackQuickbbs(door);
}

}  // namespace kelvorin
