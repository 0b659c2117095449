#include "platform/open_file.h"

#include "errors/errors.h"

namespace kelvorin {

OpenFile::OpenFile(Files& f, const std::string& name, FileAccess access) : files(&f), handle(f.Open(name, access)) {}

OpenFile::~OpenFile() {
  if (handle >= 0) files->Close(handle);
}

std::int64_t OpenFile::Length() const { return files->Length(handle); }

FileLock::FileLock(OpenFile& f, std::int64_t off, std::int64_t len, bool exclusive)
    : file(&f), offset(off), length(len) {
  f.files->Lock(f.handle, offset, length, exclusive);
}

FileLock::~FileLock() { file->files->Unlock(file->handle, offset, length); }

TextReader::TextReader(Files& files, const std::string& name) : file(files, name, FileAccess::Read) {}

namespace {

// Makes sure at least one byte is buffered unless the file has ended.
bool Fill(TextReader& r) {
  if (r.at < r.buffer.size()) return true;
  if (r.ended) return false;
  r.buffer.resize(4096);
  std::size_t got = r.file.files->ReadAt(r.file.handle, r.offset, r.buffer);
  r.buffer.resize(got);
  r.offset += static_cast<std::int64_t>(got);
  r.at = 0;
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
      if (Fill(reader) && reader.buffer[reader.at] == '\n') ++reader.at;
      return line;
    }
    line.push_back(c);
  }
  return line;
}

bool FileExistsOrRemove(Files& files, const std::string& name) {
  std::int64_t length = 0;
  {
    OpenFile file(files, name, FileAccess::ReadWrite);
    length = file.Length();
  }
  if (length >= 2) return true;
  files.Remove(name);
  return false;
}

}  // namespace kelvorin
