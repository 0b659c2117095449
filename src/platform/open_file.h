#pragma once
// Scoped helpers over Files: a file that closes itself, a lock that releases
// itself, and a reader of text lines.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelvorin {

struct OpenFile {
  Files* files = nullptr;
  int handle = -1;
  OpenFile(Files& f, const std::string& name, FileAccess access);
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();
  std::int64_t Length() const;
};

// A byte-range lock held until the end of the scope.
struct FileLock {
  OpenFile* file;
  std::int64_t offset;
  std::int64_t length;
  FileLock(OpenFile& f, std::int64_t offset, std::int64_t length, bool exclusive);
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
// The next line; error 62 past the end of the file.
std::string ReadLine(TextReader& reader);

// True for a file of 2 bytes or more. A shorter one (0 or 1 byte, as a
// board or an old door may leave behind) counts as missing and is removed.
bool FileExistsOrRemove(Files& files, const std::string& name);

}  // namespace kelvorin
