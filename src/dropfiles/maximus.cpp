// Maximus's user record (lastus.bbs), beside the drop file of any kind: with
// Reread, Maximus adds to the call the change the door made to the minutes
// left there. A setting names the file; it counts when it is the caller's.
#include <array>

#include "door/little_endian.h"
#include "door/numbers.h"
#include "door/settings.h"
#include "door/text.h"
#include "dropfiles/kinds.h"
#include "dropfiles/reading.h"
#include "errors/errors.h"
#include "platform/open_file.h"

namespace kelvorin {

namespace {

// 460 bytes, the name first (ended by a 0), the minutes left this call at 110.
constexpr std::int64_t kMaximusRecordLength = 460;
constexpr int kMaximusTimeRemainingOffset = 110;
constexpr int kMaximusNameLength = 36;

struct MaximusRecord final : KindState {
  std::string path;
  std::int16_t timeRemaining = 0;  // as Maximus wrote them
};

std::string NameIn(const std::uint8_t* bytes) {
  std::string stored = TextAt(bytes, 0, kMaximusNameLength);
  return stored.substr(0, stored.find('\0'));
}

}  // namespace

std::shared_ptr<const KindState> FindMaximusRecord(Door& door) {
  const CallState& call = door.call;
  std::optional<std::string> named = door.platform.process->Setting(kMaximusUserSetting);
  if (!named || Trim(*named).empty()) return nullptr;
  std::string path = Trim(*named);
  if (path[0] != '/' && path[0] != '\\') path = call.dataPath + path;
  try {
    OpenFile file(*door.platform.files, path, FileAccess::Read);
    if (file.Length() != kMaximusRecordLength) return nullptr;
    std::array<std::uint8_t, kMaximusRecordLength> bytes{};
    file.files->ReadAt(file.handle, 0, bytes);
    if (UpperCase(Trim(NameIn(bytes.data()))) != UpperCase(call.callerName)) return nullptr;
    auto record = std::make_shared<MaximusRecord>();
    record->identity = door.platform.files->Identity(file.handle);
    record->path = path;
    record->timeRemaining = GetInt16(&bytes[kMaximusTimeRemainingOffset]);
    return record;
  } catch (const RunTimeError&) {
    return nullptr;  // not there or not readable: Maximus's time stays out of reach
  }
}

FileUpdate MaximusTime(Door& door, const KindState& state, const BoardFigures& figures) {
  const auto& record = static_cast<const MaximusRecord&>(state);
  FileUpdate update;
  update.path = record.path;
  update.expected = door.call.boardFileIdentity;
  update.bytes = ReadWholeFile(door, update.path, update.expected);
  if (static_cast<std::int64_t>(update.bytes.size()) != kMaximusRecordLength) Raise(kPathFileAccessError);
  // A record swapped for another caller's mid-call is not this call's.
  CheckCallerNamed(door, NameIn(update.bytes.data()));
  PutInt16(&update.bytes[kMaximusTimeRemainingOffset], ToInt16(record.timeRemaining - figures.moved));
  update.changed = {{kMaximusTimeRemainingOffset, 2}};
  update.inPlace = true;
  return update;
}

}  // namespace kelvorin
