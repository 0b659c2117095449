// Maximus's user record (lastus.bbs), beside the drop file of any kind: with
// Reread, Maximus adds to the call the change the door made to the minutes
// left there. A setting names the file; it counts when it is the caller's.
#include <array>

#include "door/delivery.h"
#include "door/little_endian.h"
#include "door/numbers.h"
#include "door/report.h"
#include "door/settings.h"
#include "door/text.h"
#include "dropfiles/kinds.h"
#include "dropfiles/reading.h"
#include "errors/errors.h"
#include "platform/open_file.h"

namespace kelvorin {

namespace {

// 460 bytes, the name first (ended by a 0), the alias at 72, the minutes
// left this call at 110. On an alias board the name is the real name and
// the drop file names the alias: either is the caller.
constexpr std::int64_t kMaximusRecordLength = 460;
constexpr int kMaximusTimeRemainingOffset = 110;
constexpr int kMaximusNameLength = 36;
constexpr int kMaximusAliasOffset = 72;
constexpr int kMaximusAliasLength = 21;

struct MaximusRecord final : KindState {
  std::string path;
  std::int16_t timeRemaining = 0;  // as Maximus wrote them
};

std::string TextEndedByZero(const std::uint8_t* bytes, int offset, int length) {
  std::string stored = TextAt(bytes, offset, length);
  return stored.substr(0, stored.find('\0'));
}

std::string NameIn(const std::uint8_t* bytes) { return TextEndedByZero(bytes, 0, kMaximusNameLength); }
std::string AliasIn(const std::uint8_t* bytes) {
  return TextEndedByZero(bytes, kMaximusAliasOffset, kMaximusAliasLength);
}

// Deposits stay closed without the record: the sysop hears why.
std::shared_ptr<const KindState> NoRecord(BoardFiles drop, const std::string& path, const char* why) {
  ReportToSysop(*drop.platform.process, drop.switches.settings,
                "Kelvorin: the Maximus user record " + path + " " + why + "; deposits and withdrawals stay closed\n");
  return nullptr;
}

}  // namespace

std::shared_ptr<const KindState> FindMaximusRecord(BoardFiles drop) {
  const BoardCall& call = drop.board;
  std::optional<std::string> named = drop.switches.settings.Get(kMaximusUserSetting);
  if (!named || Trim(*named).empty()) return nullptr;
  std::string path = Trim(*named);
  if (path[0] != '/' && path[0] != '\\') path = call.dataPath + path;
  try {
    OpenFile file(*drop.platform.files, path, FileAccess::Read);
    if (file.Length() != kMaximusRecordLength) return NoRecord(drop, path, "is not 460 bytes long");
    std::array<std::uint8_t, kMaximusRecordLength> bytes{};
    file.files->ReadAt(file.handle, 0, bytes);
    if (!NamesTheCaller(call.callerName, {NameIn(bytes.data()), AliasIn(bytes.data())}))
      return NoRecord(drop, path, "names another caller");
    auto record = std::make_shared<MaximusRecord>();
    record->identity = drop.platform.files->Identity(file.handle);
    record->path = path;
    record->timeRemaining = GetInt16(&bytes[kMaximusTimeRemainingOffset]);
    return record;
  } catch (const RunTimeError&) {
    return NoRecord(drop, path, "cannot be read");  // Maximus's time stays out of reach
  }
}

FileUpdate MaximusTime(BoardFiles drop, const KindState& state, const BoardFigures& figures) {
  const auto& record = static_cast<const MaximusRecord&>(state);
  FileUpdate update;
  update.path = record.path;
  update.expected = drop.boardFileIdentity;
  update.bytes = ReadWholeFile(drop, update.path, update.expected);
  if (static_cast<std::int64_t>(update.bytes.size()) != kMaximusRecordLength) Raise(kPathFileAccessError);
  // A record swapped for another caller's mid-call is not this call's.
  CheckCallerNamed(drop, {NameIn(update.bytes.data()), AliasIn(update.bytes.data())});
  PutInt16(&update.bytes[kMaximusTimeRemainingOffset], ToInt16(record.timeRemaining - figures.moved));
  update.changed = {{kMaximusTimeRemainingOffset, 2}};
  update.inPlace = true;
  return update;
}

}  // namespace kelvorin
