/*
 * Ties handles and byte-range locks to scopes, reads text through a small buffer, and puts new
 * files under names that may already be taken. A lock keeps a pointer to its OpenFile and unlocks
 * through it, so the file must outlive the lock. A new file is made by clearing the name, creating
 * it exclusively, writing from offset 0 and, on request, syncing.
 */
#include "platform/open_file.h"

#include "errors/errors.h"

namespace kelvorin {

// When Open throws, no object comes into being and no destructor runs, so there is nothing to
// close.
OpenFile::OpenFile(Files& f, const std::string& name, FileAccess access) : files(&f), handle(f.Open(name, access)) {}

OpenFile::~OpenFile() {
  if (handle >= 0 && owned) files->Close(handle);
}

std::int64_t OpenFile::Length() const { return files->Length(handle); }

FileLock::FileLock(OpenFile& f, std::int64_t off, std::int64_t len, bool exclusive, LockRelease howItEnds)
    : file(&f), offset(off), length(len), release(howItEnds) {
  f.files->Lock(f.handle, offset, length, exclusive);
}

// Makes no Lock call: the range must be the one already locked, since the destructor may unlock
// exactly that.
FileLock::FileLock(OpenFile& f, std::int64_t off, std::int64_t len, LockRelease howItEnds, Held)
    : file(&f), offset(off), length(len), release(howItEnds) {}

FileLock::~FileLock() {
  if (release == LockRelease::Unlock || !file->owned) file->files->Unlock(file->handle, offset, length);
}

TextReader::TextReader(Files& files, const std::string& name) : file(files, name, FileAccess::Read) {}

namespace {

// Makes sure at least one byte is buffered unless the file has ended.
bool Fill(TextReader& r) {
  if (r.at < r.buffer.size()) return true;
  if (r.ended) return false;
  r.buffer.resize(4096);
  std::size_t got = r.file.files->ReadAt(r.file.handle, r.offset, r.buffer);
  r.buffer.resize(got);
  // The offset counts bytes fetched from the file, while `at` counts those consumed from the
  // buffer.
  r.offset += static_cast<std::int64_t>(got);
  r.at = 0;
  // Only an empty read marks the end; a short one does not, so the next call reads once more.
  if (got == 0) r.ended = true;
  return got > 0;
}

}  // namespace

bool AtEnd(TextReader& reader) { return !Fill(reader); }

std::string ReadLine(TextReader& reader) {
  if (!Fill(reader)) Raise(kInputPastEnd);
  std::string line;
  while (Fill(reader)) {
    char c = static_cast<char>(reader.buffer[reader.at++]);
    if (c == '\n') return line;
    if (c == '\r') {
      // Fill comes first because the LF may open the next buffer: a CR at byte 4095 has its LF at
      // 4096.
      if (Fill(reader) && reader.buffer[reader.at] == '\n') ++reader.at;
      return line;
    }
    if (line.size() < kLongestLine) line.push_back(c);
  }
  // Reached when the file ends without a line ending: what was gathered is the last line.
  return line;
}

std::string TemporaryBeside(const std::string& target, const std::string& name) {
  // The later of either separator counts: "data\bank.dat" has it at 4, and the first 5 characters
  // are kept.
  std::size_t slash = target.find_last_of("/\\");
  return (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + name;
}

namespace {

// What cannot be removed (a directory) is renamed out of the way, so that
// it never blocks the name.
void SetAside(Files& files, const std::string& name, const RunTimeError& why, const SetAsideNotice& notice) {
  for (int n = 1; n <= 9; ++n) try {
      const std::string movedTo = name + "." + std::to_string(n);
      files.Replace(name, movedTo);
      if (notice) notice(name, movedTo);
      return;
    } catch (const RunTimeError&) {
      // That name is taken too: the next.
    }
  // With all nine names refused, the caller gets the removal's error, not the last rename's.
  throw why;
}

}  // namespace

int CreateInPlaceOfAnything(Files& files, const std::string& name, const SetAsideNotice& notice) {
  try {
    return files.Open(name, FileAccess::CreateNew);
  } catch (const RunTimeError& error) {
    if (error.code != kFileAlreadyExists) throw;
  }
  try {
    files.Remove(name);
  } catch (const RunTimeError& error) {
    SetAside(files, name, error, notice);
  }
  // Exclusive again: if the name was taken meanwhile, the error goes to the caller.
  return files.Open(name, FileAccess::CreateNew);
}

std::optional<FileIdentity> WriteNewFileOf(Files& files, const std::string& name, std::span<const std::uint8_t> bytes,
                                           Durability durability, const SetAsideNotice& notice, bool identityWanted) {
  OpenFile file(files, CreateInPlaceOfAnything(files, name, notice));
  try {
    files.WriteAt(file.handle, 0, bytes);
    if (durability == Durability::Synced) files.Sync(file.handle);
    if (!identityWanted) return std::nullopt;
    // Asked after the write, because the identity includes the modification time.
    return files.Identity(file.handle);
  } catch (const RunTimeError&) {
    try {
      files.Remove(name);
    } catch (const RunTimeError&) {
      // The first error is the one to report.
    }
    throw;
  }
}

FileIdentity WriteNewFile(Files& files, const std::string& name, std::span<const std::uint8_t> bytes,
                          Durability durability, const SetAsideNotice& notice) {
  // The dereference holds because `true` yields either a value or an exception.
  return *WriteNewFileOf(files, name, bytes, durability, notice, true);
}

bool FileOfTwoBytesOrMore(Files& files, const std::string& name) {
  const std::optional<std::int64_t> size = files.Size(name);
  return size && *size >= 2;
}

bool FileExistsOrRemove(Files& files, const std::string& name) {
  std::optional<std::int64_t> size = files.Size(name);
  if (!size) return false;
  if (*size >= 2) return true;
  try {
    files.Remove(name);
  } catch (const RunTimeError&) {
    // A directory the door may only read keeps the stub; it still counts as missing.
  }
  return false;
}

}  // namespace kelvorin
