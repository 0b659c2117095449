#pragma once
// Scoped helpers over Files: a file that closes itself, a lock that releases
// itself, and a reader of text lines.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "platform/platform.h"

namespace kelvorin {

struct OpenFile {
  Files* files = nullptr;
  int handle = -1;
  OpenFile(Files& f, const std::string& name, FileAccess access);
  // A file already open, whose handle this takes over.
  OpenFile(Files& f, int openHandle) : files(&f), handle(openHandle) {}
  // A handle, and whether this is to close it: a file kept open by
  // another for longer stays open after this.
  struct Handle {
    int handle = -1;
    bool owned = true;
  };
  OpenFile(Files& f, Handle given) : files(&f), handle(given.handle), owned(given.owned) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();
  std::int64_t Length() const;
  bool owned = true;
};

// How a lock ends: by itself, or with the close of its file, which follows
// it at once (the lock is the open file's: the close takes it away, one
// system call fewer). A borrowed file is not closed: its lock ends by itself.
enum class LockRelease { Unlock, WithTheFile };

// A byte-range lock held until the end of the scope.
struct FileLock {
  OpenFile* file;
  std::int64_t offset;
  std::int64_t length;
  LockRelease release;
  FileLock(OpenFile& f, std::int64_t offset, std::int64_t length, bool exclusive,
           LockRelease howItEnds = LockRelease::Unlock);
  // A lock the file holds already, from here on this one's to end.
  struct Held {};
  FileLock(OpenFile& f, std::int64_t offset, std::int64_t length, LockRelease howItEnds, Held);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
};

// Reads a text file line by line; CR LF, a lone LF or a lone CR ends a line.
struct TextReader {
  OpenFile file;
  std::vector<std::uint8_t> buffer;
  std::size_t at = 0;
  std::int64_t offset = 0;
  bool ended = false;
  TextReader(Files& files, const std::string& name);
};

bool AtEnd(TextReader& reader);
// What a line keeps; the rest of a longer one is passed over.
constexpr std::size_t kLongestLine = 4096;
// The next line; error 62 past the end of the file.
std::string ReadLine(TextReader& reader);

// Hears of each thing that stood under a name of the door's own and could
// not be removed (a directory): the name, and the name it was moved to.
using SetAsideNotice = std::function<void(const std::string& name, const std::string& movedTo)>;

// Whether a write is on the disk before the door goes on.
enum class Durability { Synced, Unsynced };

// A new file `name`, created exclusively, so never through a link; whatever
// stood under the name before (left by a run that was stopped, or put there
// by someone else) goes first (what cannot be removed, such as a directory,
// is renamed out of the way with a digit after the name), and the new file
// never follows it.
int CreateInPlaceOfAnything(Files& files, const std::string& name, const SetAsideNotice& notice = {});

// Writes `bytes` into a new file `name`, created exclusively, so never
// through a link; what stood under the name before is removed first. A file
// left half written by a failure is removed again. A temporary name is used
// by one writer at a time: the node's own door, or the holder of a lock.
FileIdentity WriteNewFile(Files& files, const std::string& name, std::span<const std::uint8_t> bytes,
                          Durability durability, const SetAsideNotice& notice = {});

// The temporary name for a new file that is to replace `target`: `name`
// in the same directory, so that the rename stays on one disk.
std::string TemporaryBeside(const std::string& target, const std::string& name);

// As WriteNewFile, giving the new file's identity only when `identityWanted`.
std::optional<FileIdentity> WriteNewFileOf(Files& files, const std::string& name, std::span<const std::uint8_t> bytes,
                                           Durability durability, const SetAsideNotice& notice, bool identityWanted);

// Runs `write`, a write into the open file `handle`; when it fails (a full
// disk cuts it short), the file is cut back to `length`, so that no part of
// the write stays, and the write's error goes on.
template <typename Write>
void WriteOrCutBack(Files& files, int handle, std::int64_t length, Write write) {
  try {
    write();
  } catch (const RunTimeError&) {
    try {
      files.Resize(handle, length);
    } catch (const RunTimeError&) {
      // The first error is the one to report.
    }
    throw;
  }
}

// True for a file of 2 bytes or more. A shorter one (0 or 1 byte, as a
// board or an old door may leave behind) counts as missing and is removed.
bool FileExistsOrRemove(Files& files, const std::string& name);
// As FileExistsOrRemove, for a file that is another program's: a shorter
// one counts as missing and stays.
bool FileOfTwoBytesOrMore(Files& files, const std::string& name);

}  // namespace kelvorin
