#include "sysop/shared_directory_check.h"

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "door/numbers.h"
#include "errors/errors.h"
#include "platform/open_file.h"

namespace kelvorin {

namespace {

// Each machine's writes, in turn with the other's.
constexpr int kTurns = 50;
// How long a machine waits for the other to begin, and then for its next turn.
constexpr std::chrono::seconds kWaitForTheOther{90};
constexpr std::chrono::seconds kWaitForATurn{10};

// The file: a header, rewritten in place at every turn (as a balance is in
// the account file), with the last writer's id and the count of entries;
// then the entries, one a turn (as a line of the log), each its writer's id
// and its place. All in hexadecimal.
constexpr std::size_t kEntryLength = 16;
struct Entry {
  std::uint32_t writer = 0;
  std::uint32_t place = 0;
};

std::array<std::uint8_t, kEntryLength> Encoded(const Entry& entry) {
  char text[kEntryLength + 1];
  std::snprintf(text, sizeof text, "%08X%08X", entry.writer, entry.place);
  std::array<std::uint8_t, kEntryLength> bytes{};
  for (std::size_t i = 0; i < kEntryLength; ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
  return bytes;
}

std::optional<Entry> Decoded(const std::uint8_t* bytes) {
  std::string text(reinterpret_cast<const char*>(bytes), kEntryLength);
  unsigned writer = 0;
  unsigned place = 0;
  if (std::sscanf(text.c_str(), "%8X%8X", &writer, &place) != 2) return std::nullopt;
  return Entry{writer, place};
}

// What a machine read of the file under the lock.
struct Seen {
  std::vector<Entry> entries;
  bool whole = true;  // every entry in its place: nothing written over
  int mine = 0;
  bool other = false;
};

Seen ReadEntries(Files& files, int handle, std::uint32_t me) {
  Seen seen;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(files.Length(handle)));
  bytes.resize(files.ReadAt(handle, 0, bytes));
  if (bytes.empty()) return seen;
  const std::optional<Entry> header = bytes.size() >= kEntryLength ? Decoded(bytes.data()) : std::nullopt;
  seen.whole = header && bytes.size() % kEntryLength == 0;
  for (std::size_t at = kEntryLength; at + kEntryLength <= bytes.size(); at += kEntryLength) {
    const std::optional<Entry> entry = Decoded(&bytes[at]);
    if (!entry || entry->place != seen.entries.size()) seen.whole = false;
    if (!entry) continue;
    seen.entries.push_back(*entry);
    if (entry->writer == me)
      ++seen.mine;
    else
      seen.other = true;
  }
  // The header in place and the entries behind it tell the same.
  if (header &&
      (header->place != seen.entries.size() || (!seen.entries.empty() && header->writer != seen.entries.back().writer)))
    seen.whole = false;
  return seen;
}

enum class Outcome { Coherent, NotSeen, WrittenOver, Alone };

struct Turns {
  Outcome outcome = Outcome::Coherent;
  int written = 0;
  int seen = 0;            // the other machine's entries this one saw
  bool wroteLast = false;  // this machine wrote the last entry: the other reads on after it
};

// The two machines' turns; this one's id is `me`.
Turns TakeTurns(CallView door, OpenFile& file, std::uint32_t me) {
  Files& files = *file.files;
  Clock& clock = *door.platform.clock;
  std::chrono::milliseconds lastProgress = clock.Monotonic();
  bool otherSeen = false;
  for (;;) {
    Seen seen;
    {
      const FileLock lock(file, 0, 0, true);
      seen = ReadEntries(files, file.handle, me);
      if (!seen.whole)
        return {Outcome::WrittenOver, seen.mine, static_cast<int>(seen.entries.size()) - seen.mine, false};
      const bool myTurn = seen.entries.empty() || seen.entries.back().writer != me;
      if (myTurn && seen.mine < kTurns) {
        const auto place = static_cast<std::uint32_t>(seen.entries.size());
        const std::int64_t at = (std::int64_t{place} + 1) * static_cast<std::int64_t>(kEntryLength);
        files.WriteAt(file.handle, at, Encoded(Entry{me, place}));
        files.WriteAt(file.handle, 0, Encoded(Entry{me, place + 1}));
        seen.entries.push_back(Entry{me, place});
        ++seen.mine;
        lastProgress = clock.Monotonic();
      }
    }
    const int others = static_cast<int>(seen.entries.size()) - seen.mine;
    if (seen.other && !otherSeen) lastProgress = clock.Monotonic();
    otherSeen = otherSeen || seen.other;
    if (seen.mine >= kTurns && others >= kTurns)
      return {Outcome::Coherent, seen.mine, others, seen.entries.back().writer == me};
    const auto waited = clock.Monotonic() - lastProgress;
    if (!otherSeen && waited > kWaitForTheOther) return {Outcome::Alone, seen.mine, 0, false};
    if (otherSeen && waited > kWaitForATurn) return {Outcome::NotSeen, seen.mine, others, false};
    door.platform.waiter->Wait(std::chrono::milliseconds(20), Wake::Never);
  }
}

std::string Said(const Turns& turns) {
  const std::string counts =
      " (" + ShowNumber(turns.written) + " writes of this machine, " + ShowNumber(turns.seen) + " of the other seen)";
  switch (turns.outcome) {
    case Outcome::Coherent:
      return "Kelvorin: this machine and the other saw each other's every write under the lock at once" + counts +
             ": the bank's directory keeps the books between them.\n";
    case Outcome::NotSeen:
      return "Kelvorin: this machine did not see the other machine's next write under the lock within 10 s" + counts +
             ": the file system serves this machine what it cached. The bank's directory does not keep the books "
             "between them; see \"Several machines\" in the sysop's guide for the mount and volume options.\n";
    case Outcome::WrittenOver:
      return "Kelvorin: a write of one machine went over the other's under the lock" + counts +
             ": the file system serves a machine what it cached (or a check stopped midway left its " + kCheckFileName +
             ", now removed: run both again). The bank's directory does not keep the books "
             "between them; see \"Several machines\" in the sysop's guide for the mount and volume options.\n";
    case Outcome::Alone: break;
  }
  return "Kelvorin: no other machine took part in 90 s: run kelvorin CHECK on the other machine at the same time, "
         "in the bank's directory as that machine mounts it.\n";
}

}  // namespace

int CheckSharedDirectory(CallView door) {
  Files& files = *door.platform.files;
  const auto me = static_cast<std::uint32_t>(door.platform.random->Next() * 4294967296.0) | 1u;
  Turns turns;
  {
    OpenFile file(files, kCheckFileName, FileAccess::ReadWriteNoLink);
    turns = TakeTurns(door, file, me);
  }
  // The last to finish leaves nothing behind: the other has finished too,
  // or has given up.
  if (turns.outcome != Outcome::Coherent || !turns.wroteLast) {
    try {
      files.Remove(kCheckFileName);
    } catch (const RunTimeError&) {
      // The other machine has removed it first.
    }
  }
  door.platform.process->WriteOutput(Said(turns));
  return turns.outcome == Outcome::Coherent ? 0 : 1;
}

}  // namespace kelvorin
