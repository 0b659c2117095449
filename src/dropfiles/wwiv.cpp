// WWIV's user record, beside the drop file of any kind: WWIV writes the
// caller's record to data/user.lst just before the door and reads it back
// as soon as the door exits, and counts the record's `extratime` (seconds,
// a 32-bit float at 872) in the time it gives after the door. A deposit
// takes its minutes from that field, a withdrawal adds them, in place,
// under WWIV's own lock on the file (flock), as WWIV's own time bank does.
#include <filesystem>
#include <nlohmann/json.hpp>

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

constexpr const char* kChainName = "CHAIN.TXT";
// WWIV 5's record, unless its config.json says another length.
constexpr std::int64_t kWwivRecordLength = 1024;
constexpr int kWwivNameLength = 31;  // upper case, ended by a 0
constexpr int kExtraTimeOffset = 872;

struct WwivRecord final : KindState {
  std::string path;
  std::int64_t at = 0;  // the record's first byte
  std::int64_t length = kWwivRecordLength;
  std::string handle;  // the record's name, as chain.txt gives it
};

std::string NameIn(std::span<const std::uint8_t> record) {
  const std::string stored = TextAt(record.data(), 0, kWwivNameLength);
  return stored.substr(0, stored.find('\0'));
}

std::shared_ptr<const KindState> NoRecord(BoardFiles drop, const std::string& path, const std::string& why) {
  ReportToSysop(*drop.platform.process, drop.switches.settings,
                "Kelvorin: WWIV's user record in " + path + " " + why + "; deposits and withdrawals stay closed\n");
  return nullptr;
}

// A path WWIV gives, as the board meant it: a relative one in WWIV's root,
// where WWIV starts the door.
std::string FromWwivsRoot(BoardFiles drop, const std::string& path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\' || drop.switches.startDirectory.empty()) return path;
  return drop.switches.startDirectory + "/" + path;
}

// `userreclen` wherever config.json holds it; nothing when it does not.
std::optional<std::int64_t> RecordLengthIn(const nlohmann::json& json) {
  if (!json.is_object() && !json.is_array()) return std::nullopt;
  for (const auto& [key, value] : json.items()) {
    if (key == "userreclen" && value.is_number_integer()) return value.get<std::int64_t>();
    if (std::optional<std::int64_t> found = RecordLengthIn(value)) return found;
  }
  return std::nullopt;
}

// The record length of WWIV's config.json, in WWIV's root or beside its
// data directory; WWIV 5's 1024 where neither has one.
std::int64_t RecordLength(BoardFiles drop, const std::string& dataDirectory) {
  std::filesystem::path data = std::filesystem::path(dataDirectory).lexically_normal();
  if (!data.has_filename()) data = data.parent_path();
  for (const std::string& path : {FromWwivsRoot(drop, "config.json"), (data.parent_path() / "config.json").string()}) {
    try {
      if (!drop.platform.files->Size(path)) continue;
      const std::vector<std::uint8_t> bytes = ReadWholeFile(drop, path);
      const nlohmann::json config = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
      if (std::optional<std::int64_t> length = RecordLengthIn(config)) return *length;
    } catch (const RunTimeError&) {
      // An unreadable config leaves the length WWIV 5 writes.
    }
  }
  return kWwivRecordLength;
}

// The user.lst the setting names, else the one in chain.txt's data directory.
std::string UserListPath(BoardFiles drop, const std::string& dataDirectory) {
  const std::string named = Trim(drop.switches.settings.Get(kWwivUsersSetting).value_or(""));
  if (!named.empty()) return FromWwivsRoot(drop, named);
  return dataDirectory + (dataDirectory.ends_with('/') || dataDirectory.ends_with('\\') ? "" : "/") + "user.lst";
}

}  // namespace

std::shared_ptr<const KindState> FindWwivRecord(BoardFiles drop) {
  if (!DropFileThere(drop, kChainName)) return nullptr;
  std::vector<std::string> chain;
  try {
    chain = ReadLines(drop, kChainName, 18);
  } catch (const RunTimeError&) {
    return NoRecord(drop, kChainName, "cannot be found: chain.txt is cut short");
  }
  const std::int64_t user = NumberValue(chain[0]);
  const std::string dataDirectory = FromWwivsRoot(drop, Trim(chain[17]));
  const std::string path = UserListPath(drop, dataDirectory);
  // chain.txt is this call's: it names the caller (its handle, or its real name).
  if (!NamesTheCaller(drop.board.callerName, {chain[1], chain[2]})) return NoRecord(drop, path, "is not this caller's");
  auto record = std::make_shared<WwivRecord>();
  record->path = path;
  record->handle = UpperCase(Trim(chain[1]));
  record->length = RecordLength(drop, dataDirectory);
  if (user < 1 || record->length < kExtraTimeOffset + 4) return NoRecord(drop, path, "cannot be found by chain.txt");
  record->at = user * record->length;
  try {
    OpenFile file(*drop.platform.files, path, FileAccess::Read);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(record->length));
    if (file.files->ReadAt(file.handle, record->at, bytes) != bytes.size())
      return NoRecord(drop, path, "has no record " + ShowNumber(user));
    if (UpperCase(NameIn(bytes)) != record->handle) return NoRecord(drop, path, "names another caller");
    record->identity = drop.platform.files->Identity(file.handle);
  } catch (const RunTimeError&) {
    return NoRecord(drop, path, "cannot be read");
  }
  return record;
}

FileUpdate WwivTime(BoardFiles drop, const KindState& state, const BoardFigures& figures) {
  const auto& record = static_cast<const WwivRecord&>(state);
  // The minutes this commit moves into the bank: the call's moves before it
  // are in the record already.
  const std::int64_t towardsBank = figures.moved - drop.time.minutesMoved;
  FileUpdate update;
  update.path = record.path;
  update.expected = drop.boardFileIdentity;
  update.bytes.resize(static_cast<std::size_t>(record.length));
  update.changed = {{kExtraTimeOffset, 4}};
  update.inPlace = true;
  const std::string handle = record.handle;
  update.record =
      FileUpdate::Record{record.at, [handle, towardsBank](std::span<std::uint8_t> bytes) {
                           // Still the caller's record, under WWIV's lock.
                           if (UpperCase(NameIn(bytes)) != handle) Raise(kDropFilesDisagree);
                           const float seconds = GetFloat32(&bytes[kExtraTimeOffset]);
                           PutFloat32(&bytes[kExtraTimeOffset], seconds - static_cast<float>(towardsBank * 60));
                         }};
  return update;
}

}  // namespace kelvorin
