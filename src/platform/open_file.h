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

// A run of bytes of a file, from `offset`.
struct ByteRange {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// A file's new content, and the ranges in which it differs from what the
// file holds now: the only bytes written where it is changed in place.
struct FileUpdate {
  std::string path;
  std::vector<std::uint8_t> bytes;
  std::vector<ByteRange> changed;
  // The file as the call was given it: a file of another identity under the
  // name was made for another call, and is never written.
  std::optional<FileIdentity> expected;
  // The name the new file waits under beside the old one: files updated in
  // one commit each have their own.
  std::string temporaryName = "KELVORIN.$$$";
  // Changed where it lies, never replaced: a file the board reads back by
  // its place (Maximus's user record).
  bool inPlace = false;
};

// Hears of each thing that stood under a name of the door's own and could
// not be removed (a directory): the name, and the name it was moved to.
using SetAsideNotice = std::function<void(const std::string& name, const std::string& movedTo)>;

// Whether a write is on the disk before the door goes on.
enum class Durability { Synced, Unsynced };

// Error 79 when the open file, or the file under the update's name, is not
// the one `update` expects: a missing one is gone too.
void CheckIdentity(Files& files, int handle, const FileUpdate& update);
// `temporary` in the place of the update's file in one step, while that is
// still the one the update expects (error 79, and nothing renamed, when not).
void ReplaceTheExpectedFile(Files& files, const std::string& temporary, const FileUpdate& update);

// The three writers below each give the identity the file has afterwards
// (ReplaceFile only for a file that `update` expects).
//
// Writes the changed ranges of `update` in place and gives the file its new
// length, for a directory that takes no new file.
FileIdentity WriteInPlace(Files& files, const FileUpdate& update, Durability durability);

// Puts the update in place in one step, a new file renamed over the old, so
// that a kill or a failure leaves the old file or the new one, never a mix;
// where the directory takes no new file (full, read-only), in place.
std::optional<FileIdentity> ReplaceFile(Files& files, const FileUpdate& update, Durability durability,
                                        const SetAsideNotice& notice = {});

// As ReplaceFile, for a file that only reports what another carried: one
// that cannot be written (a directory that takes no new file) stops nothing.
std::optional<FileIdentity> ReplaceFileIfItCan(Files& files, const FileUpdate& update, Durability durability,
                                               const SetAsideNotice& notice = {});

// After a delivery of `update` that left the file with `identity`: a
// file the call was given is, from now on, that one.
inline void FollowDelivery(std::optional<FileIdentity>& expected, const FileUpdate& update,
                           std::optional<FileIdentity> identity) {
  if (update.expected && identity) expected = identity;
}

// True when `error` says the directory has no room for a new file or may not be written.
bool NoNewFileThere(const RunTimeError& error);

// Whether the update may go in place after the new file failed with `error`:
// the directory takes no new file and the old one is there to write into.
// Where it is not, `error` is what the sysop must hear of, not a missing file.
bool CanWriteInPlaceAfter(Files& files, const RunTimeError& error, const FileUpdate& update);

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
std::string TemporaryBeside(const std::string& target, const std::string& name = "KELVORIN.$$$");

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

}  // namespace kelvorin
