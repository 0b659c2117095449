#include "dropfiles/drop_files.h"

#include <algorithm>
#include <array>
#include <vector>

#include "errors/errors.h"
#include "door/numbers.h"
#include "platform/open_file.h"
#include "store/account_file.h"

namespace kelvorin {

namespace {

constexpr int kMinutesUsedOffset = 387;
constexpr int kLoginTimeOffset = 421;
constexpr int kTimeLimitOffset = 435;

std::int16_t Int16At(const std::uint8_t* bytes, int offset) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}

std::array<std::uint8_t, 2> Int16Bytes(std::int16_t value) {
  auto u = static_cast<std::uint16_t>(value);
  return {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8)};
}

std::string TextAt(const std::uint8_t* bytes, int offset, int width) {
  return std::string(reinterpret_cast<const char*>(bytes + offset), static_cast<std::size_t>(width));
}

// The first 453 bytes of EXITINFO.BBS; bytes behind a short file read as 0.
std::array<std::uint8_t, kExitinfoLength> ReadExitinfo(OpenFile& file) {
  std::array<std::uint8_t, kExitinfoLength> record{};
  file.files->ReadAt(file.handle, 0, record);
  return record;
}

std::array<std::uint8_t, kPcboardSysLength> ReadPcboardSysBytes(Door& door, const std::string& name) {
  std::array<std::uint8_t, kPcboardSysLength> bytes{};
  OpenFile file(*door.platform.files, door.call.dataPath + name, FileAccess::Read);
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
  const std::string exitinfo = door.call.dataPath + "EXITINFO.BBS";
  if (!FileExistsOrRemove(*door.platform.files, exitinfo)) Raise(kFileNotFound);
  {
    OpenFile file(*door.platform.files, exitinfo, FileAccess::Read);
    auto record = ReadExitinfo(file);
    door.call.minutesLeft = Int16At(record.data(), kTimeLimitOffset);
    door.call.minutesUsed = Int16At(record.data(), kMinutesUsedOffset);
    door.call.loginTime = TextAt(record.data(), kLoginTimeOffset, 5);
  }
  ReadDorinfo(door);
}

void ReadPcboard(Door& door) {
  ReadPcboardSys(door);
  door.call.callerName = Trim(door.call.callerName);
  if (!FileExistsOrRemove(*door.platform.files, door.call.dataPath + "PCBoard.DAT")) Raise(kFileNotFound);
  ReadPcboardDat(door);
}

// A new file put in place in one step: a door killed or failing half-way
// leaves the board's file as it was, never empty or short.
void ReplaceDropFile(Door& door, const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string target = door.call.dataPath + name;
  const std::string temporary = door.call.dataPath + "KELVORIN.$$$";
  {
    OpenFile file(*door.platform.files, temporary, FileAccess::Create);
    file.files->WriteAt(file.handle, 0, bytes);
  }
  door.platform.files->Replace(temporary, target);
}

void PutInt16At(std::vector<std::uint8_t>& bytes, int offset, std::int16_t value) {
  if (bytes.size() < static_cast<std::size_t>(offset + 2)) bytes.resize(static_cast<std::size_t>(offset + 2), 0);
  auto pair = Int16Bytes(value);
  bytes[static_cast<std::size_t>(offset)] = pair[0];
  bytes[static_cast<std::size_t>(offset + 1)] = pair[1];
}

void WriteBackQuickbbs(Door& door) {
  std::vector<std::uint8_t> bytes;
  {
    OpenFile file(*door.platform.files, door.call.dataPath + "EXITINFO.BBS", FileAccess::Read);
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
  ReplaceDropFile(door, "EXITINFO.BBS", bytes);
}

void WriteBackPcboard(Door& door) {
  auto bytes = ReadPcboardSysBytes(door, "PCBoard.sys");
  auto zero = Int16Bytes(0);
  auto left = Int16Bytes(door.call.minutesLeft);
  std::copy(zero.begin(), zero.end(), bytes.begin() + 54);
  std::copy(left.begin(), left.end(), bytes.begin() + 61);
  std::copy(left.begin(), left.end(), bytes.begin() + 109);
  ReplaceDropFile(door, "PCBoard.sys", bytes);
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
  TextReader reader(*door.platform.files, call.dataPath + "dorinfo1.deF");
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
  auto bytes = ReadPcboardSysBytes(door, "PCBoard.SYS");
  call.graphicsFlag = bytes[11] == 'Y' ? 1 : 0;
  call.baudText = UpperCase(TextAt(bytes.data(), 18, 5)) == "LOCAL" ? "0" : TextAt(bytes.data(), 13, 5);
  call.comPortDigit = TextAt(bytes.data(), 125, 1);
  if (call.comPortDigit == "0") call.baudText = "0";
  call.minutesLeft = Int16At(bytes.data(), 109);
  call.callerName = UpperCase(TextAt(bytes.data(), 84, 25));
  call.callerFirstName = BeforeBlank(call.callerName);
  call.callerLastName = SecondWord(call.callerName);
}

void ReadPcboardDat(Door& door) {
  TextReader reader(*door.platform.files, door.call.dataPath + "PCBoard.DAT");
  std::string sysop;
  for (int line = 1; line <= 105; ++line) {
    std::string text = ReadLine(reader);
    if (line == 94) door.call.boardName = text;
    if (line == 105) sysop = text;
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
