// QuickBBS 2.0x and RemoteAccess 2.x: EXITINFO.BBS beside a DORINFOx.DEF.
// The board reads EXITINFO.BBS back after the door: the caller's new time
// goes there.
#include <algorithm>
#include <array>

#include "door/delivery.h"
#include "door/little_endian.h"
#include "door/numbers.h"
#include "door/text.h"
#include "dropfiles/kinds.h"
#include "dropfiles/reading.h"
#include "errors/errors.h"
#include "platform/open_file.h"

namespace kelvorin {

namespace {

// An EXITINFO.BBS this long or longer is laid out as RemoteAccess 2.x (and
// EleBBS) write it; a shorter one as QuickBBS does.
constexpr int kRemoteAccessExitinfoLength = 2363;

// EXITINFO.BBS: the three fields the door reads, where each layout keeps
// them; the first and the last are written back. RemoteAccess also keeps
// the caller's name and handle, each a string with its length first; with
// its handle switch, DORINFO1.DEF names the caller by the handle.
//
// QuickBBS's time limit counts from the log-on; RemoteAccess's is the
// minutes left (the day's limit less the minutes used).
struct ExitinfoLayout {
  int minutesUsed;
  int loginTime;
  int timeLimit;
  int callerName;    // -1: none
  int callerHandle;  // -1: none
  bool limitIsMinutesLeft;
};
constexpr ExitinfoLayout kQuickbbsLayout = {387, 421, 435, -1, -1, false};
constexpr ExitinfoLayout kRemoteAccessLayout = {721, 1279, 1293, 241, 507, true};
constexpr int kExitinfoNameLength = 35;
// QuickBBS's record up to the end of its time limit, the last field the door uses.
constexpr int kQuickbbsLength = kQuickbbsLayout.timeLimit + 2;

struct ExitinfoState final : KindState {
  bool remoteAccess = false;
};

const ExitinfoState* ExitinfoOf(const KindState* state) { return dynamic_cast<const ExitinfoState*>(state); }

// A call whose drop files were not read writes QuickBBS's layout.
const ExitinfoLayout& LayoutOf(const KindState* state) {
  const ExitinfoState* exitinfo = ExitinfoOf(state);
  return exitinfo != nullptr && exitinfo->remoteAccess ? kRemoteAccessLayout : kQuickbbsLayout;
}

// The record of EXITINFO.BBS up to the last field the door uses; bytes
// behind a short file read as 0.
using ExitinfoRecord = std::array<std::uint8_t, kRemoteAccessLayout.timeLimit + 2>;
ExitinfoRecord ReadExitinfo(OpenFile& file) {
  ExitinfoRecord record{};
  file.files->ReadAt(file.handle, 0, record);
  return record;
}

// The string at `offset` of a record that carries one; empty otherwise.
std::string ExitinfoText(const ExitinfoRecord& record, int offset) {
  if (offset < 0) return "";
  const int length = std::min<int>(record[static_cast<std::size_t>(offset)], kExitinfoNameLength);
  return Trim(TextAt(record.data(), offset + 1, length));
}

// Whether the record names no caller (QuickBBS's, or a blank one), or names
// this one by name or handle.
bool ExitinfoNamesTheCaller(const std::string& caller, const ExitinfoRecord& record, const ExitinfoLayout& layout) {
  const std::string name = ExitinfoText(record, layout.callerName);
  const std::string handle = ExitinfoText(record, layout.callerHandle);
  return (name.empty() && handle.empty()) || NamesTheCaller(caller, {name, handle});
}

// The minutes since the board logged the caller on. The clock starts the day
// again at midnight: that counts only when midnight really passed, between
// the log-on and the door's start or during the call, not when the clock
// was merely set back.
//
// "Now" is the moment up to which the minutes left were counted, so that the
// limit written holds exactly the minutes the caller has.
int MinutesSinceLogOn(BoardFiles drop, const std::string& loginTime) {
  const bool counted = !drop.countedTime.empty();
  const int login = MinutesSinceMidnight(loginTime);
  int now = MinutesSinceMidnight(counted ? drop.countedTime : drop.platform.clock->Time());
  const bool midnightBeforeStart = drop.switches.startMinutes < login;
  const bool midnightDuringCall = (counted ? drop.countedDate : drop.platform.clock->Date()) != drop.switches.startDate;
  if (now < login && (midnightBeforeStart || midnightDuringCall)) now += 1440;
  return now - login;
}

}  // namespace

DropFileData ReadQuickbbs(BoardFiles drop, const FoundFiles& found) {
  const std::string exitinfo = drop.board.dataPath + RowOf(DropKind::QuickBbs).file;
  if (!FileOfTwoBytesOrMore(*drop.platform.files, exitinfo)) RaiseMissing(drop, exitinfo);
  auto state = std::make_shared<ExitinfoState>();
  std::int16_t minutesUsed = 0;
  std::string loginTime;
  ExitinfoRecord record{};
  {
    OpenFile file(*drop.platform.files, CheckedDropFile(drop, exitinfo), FileAccess::Read);
    // A file too short for the fields the door reads and writes back is no
    // board's: the door would make one of its own bytes.
    const std::int64_t length = file.Length();
    if (length < kQuickbbsLength)
      Raise(kInputPastEnd, "EXITINFO.BBS is " + std::to_string(length) + " bytes, shorter than its " +
                               std::to_string(kQuickbbsLength) + " bytes up to the time limit");
    state->remoteAccess = length >= kRemoteAccessExitinfoLength;
    state->identity = drop.platform.files->Identity(file.handle);
    const ExitinfoLayout& layout = LayoutOf(state.get());
    record = ReadExitinfo(file);
    minutesUsed = GetInt16(&record[static_cast<std::size_t>(layout.minutesUsed)]);
    loginTime = TextAt(record.data(), layout.loginTime, 5);
  }
  CheckTimeOfDay(loginTime, "EXITINFO.BBS, at its log-on time,");
  // The minutes left are DORINFOx.DEF's.
  DropFileData data = ReadDorinfo(drop, found);
  data.minutesUsed = minutesUsed;
  data.loginTime = loginTime;
  // Two files of one call that name two callers: one of them was left by
  // another call, and serving either could open someone else's account.
  if (!ExitinfoNamesTheCaller(data.callerName, record, LayoutOf(state.get()))) Raise(kDropFilesDisagree);
  data.title = state->remoteAccess ? "RemoteAccess 2.x" : "QuickBBS 2.0x";
  data.state = std::move(state);
  return data;
}

bool InRemoteAccessLayout(const KindState* state) {
  const ExitinfoState* exitinfo = ExitinfoOf(state);
  return exitinfo != nullptr && exitinfo->remoteAccess;
}

FileUpdate QuickbbsTime(BoardFiles drop, const KindState* state, const BoardFigures& figures) {
  const ExitinfoLayout& layout = LayoutOf(state);
  FileUpdate update;
  update.path = drop.board.dataPath + RowOf(DropKind::QuickBbs).file;
  update.expected = drop.boardFileIdentity;
  update.bytes = ReadWholeFile(drop, update.path, update.expected);
  ExitinfoRecord record{};
  std::copy_n(update.bytes.begin(), std::min(update.bytes.size(), record.size()), record.begin());
  // RemoteAccess's record names its caller: it must still name this one.
  if (update.expected && !ExitinfoNamesTheCaller(drop.board.callerName, record, layout)) Raise(kDropFilesDisagree);
  drop.board.loginTime = TextAt(record.data(), layout.loginTime, 5);
  // EleBBS's unlimited time, 32767 minutes left, stays unlimited.
  const std::int16_t minutesLeft = drop.board.unlimitedTime ? kUnlimitedMinutes : figures.minutesLeft;
  const std::int16_t limit = layout.limitIsMinutesLeft
                                 ? minutesLeft
                                 : ToInt16(MinutesSinceLogOn(drop, drop.board.loginTime) + figures.minutesLeft);
  // Only the door's two fields change: every other byte, and the file's
  // length beyond them, stay as the board wrote them.
  PutInt16At(update.bytes, layout.minutesUsed, figures.minutesUsed);
  PutInt16At(update.bytes, layout.timeLimit, limit);
  update.changed = {{static_cast<std::size_t>(layout.minutesUsed), 2}, {static_cast<std::size_t>(layout.timeLimit), 2}};
  return update;
}

}  // namespace kelvorin
