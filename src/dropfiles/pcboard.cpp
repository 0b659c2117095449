// PCBoard 14.x: PCBOARD.SYS with PCBOARD.DAT, chosen by /PCB14. The board
// reads PCBOARD.SYS back after the door: the caller's new time goes there.
#include <algorithm>
#include <array>

#include "door/delivery.h"
#include "door/little_endian.h"
#include "door/text.h"
#include "dropfiles/kinds.h"
#include "dropfiles/reading.h"
#include "errors/errors.h"
#include "platform/open_file.h"

namespace kelvorin {

namespace {

constexpr const char* kPcboardDatName = "PCBOARD.DAT";
constexpr int kPcboardSysLength = 128;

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

using PcboardSys = std::array<std::uint8_t, kPcboardSysLength>;

std::string PcboardSysPath(const BoardFiles& drop) { return drop.board.dataPath + RowOf(DropKind::PcBoard).file; }

// The file's first 128 bytes, and its identity; error 62 for a shorter file.
PcboardSys ReadPcboardSysBytes(BoardFiles drop, FileIdentity& identity) {
  PcboardSys bytes{};
  OpenFile file(*drop.platform.files, CheckedDropFile(drop, PcboardSysPath(drop)), FileAccess::Read);
  identity = drop.platform.files->Identity(file.handle);
  if (file.files->ReadAt(file.handle, 0, bytes) < bytes.size()) Raise(kInputPastEnd);
  return bytes;
}

std::string CallerNameIn(const PcboardSys& bytes) { return UpperCase(TextAt(bytes.data(), kPcbCallerNameOffset, 25)); }

void ReadPcboardSys(BoardFiles drop, DropFileData& data, KindState& state) {
  FileIdentity identity;
  auto bytes = ReadPcboardSysBytes(drop, identity);
  state.identity = identity;
  data.graphicsFlag = bytes[kPcbGraphicsOffset] == 'Y' ? 1 : 0;
  const bool local = UpperCase(TextAt(bytes.data(), kPcbConnectOffset, 5)) == "LOCAL";
  data.baudText = local ? "0" : TextAt(bytes.data(), kPcbBaudOffset, 5);
  data.comPortDigit = TextAt(bytes.data(), kPcbComPortOffset, 1);
  if (data.comPortDigit == "0") data.baudText = "0";
  data.minutesLeft = GetInt16(&bytes[kPcbMinutesLeftOffset]);
  CheckMinutes(data.minutesLeft, "PCBOARD.SYS, at its minutes left,");
  data.callerName = CallerNameIn(bytes);
  data.callerFirstName = BeforeBlank(data.callerName);
  data.callerLastName = SecondWord(data.callerName);
}

void ReadPcboardDat(BoardFiles drop, DropFileData& data) {
  TextReader reader(*drop.platform.files, CheckedDropFile(drop, drop.board.dataPath + kPcboardDatName));
  std::string sysop;
  for (int line = 1; line <= kSysopNameLine; ++line) {
    std::string text = ReadLine(reader);
    if (line == kBoardNameLine) data.boardName = text;
    if (line == kSysopNameLine) sysop = text;
  }
  data.sysopFirstName = BeforeBlank(sysop);
  data.sysopLastName = SecondWord(sysop);
}

}  // namespace

DropFileData ReadPcboard(BoardFiles drop, const FoundFiles&) {
  DropFileData data;
  auto state = std::make_shared<KindState>();
  ReadPcboardSys(drop, data, *state);
  data.callerName = Trim(data.callerName);
  if (!DropFileThere(drop, kPcboardDatName)) RaiseMissing(drop, drop.board.dataPath + kPcboardDatName);
  ReadPcboardDat(drop, data);
  data.state = std::move(state);
  return data;
}

FileUpdate PcboardTime(BoardFiles drop, const KindState*, const BoardFigures& figures) {
  FileUpdate update;
  update.path = PcboardSysPath(drop);
  update.expected = drop.boardFileIdentity;
  // PCBoard 14.5 and later write 144 bytes, Renegade 149: the file keeps
  // its length and every byte but the three words.
  update.bytes = ReadWholeFile(drop, update.path, update.expected);
  if (update.bytes.size() < kPcboardSysLength) Raise(kInputPastEnd);
  PcboardSys sys{};
  std::copy_n(update.bytes.begin(), sys.size(), sys.begin());
  if (update.expected) CheckCallerNamed(drop, {CallerNameIn(sys)});
  PutInt16(&update.bytes[kPcbMinutesUsedOffset], 0);
  PutInt16(&update.bytes[kPcbTimeAllowedOffset], figures.minutesLeft);
  PutInt16(&update.bytes[kPcbMinutesLeftOffset], figures.minutesLeft);
  // The three words alone: the caller's name between them is the board's.
  update.changed = {{kPcbMinutesUsedOffset, 2}, {kPcbTimeAllowedOffset, 2}, {kPcbMinutesLeftOffset, 2}};
  return update;
}

}  // namespace kelvorin
