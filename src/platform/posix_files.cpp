#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "errors/errors.h"
#include "platform/posix.h"

namespace kelvorin {

namespace {

std::vector<std::string> Components(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `directory` that matches `part` without regard to case; the
// first in byte order when several do, so the choice never changes.
std::string CaseInsensitiveMatch(const std::string& directory, const std::string& part) {
  std::vector<std::string> matches;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir))
      if (strcasecmp(entry->d_name, part.c_str()) == 0) matches.emplace_back(entry->d_name);
    closedir(dir);
  }
  if (matches.empty()) return "";
  return *std::min_element(matches.begin(), matches.end());
}

class PosixFiles final : public Files {
 public:
  explicit PosixFiles(std::string workingDirectory) : base_(std::move(workingDirectory)) {}

  int Open(const std::string& name, FileAccess access) override {
    int flags = O_CLOEXEC;
    switch (access) {
      case FileAccess::Read: flags |= O_RDONLY; break;
      case FileAccess::ReadWrite: flags |= O_RDWR | O_CREAT; break;
      case FileAccess::ReadWriteNoLink: flags |= O_RDWR | O_CREAT | O_NOFOLLOW; break;
      case FileAccess::Create: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
      case FileAccess::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
      case FileAccess::CreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    }
    // Without blocking, so that a FIFO or a device in a file's place cannot
    // hold the door in open(); such a thing is then refused.
    flags |= O_NONBLOCK;
    int fd = -1;
    if (access == FileAccess::CreateNew) {
      // A new file is made under the name as given: another spelling of it
      // in the directory is another file.
      fd = ::open(ResolveDirectory(name).c_str(), flags, 0666);
    } else {
      // The name as given, when it is there, is the one the search would
      // find first; only a name that is not there is searched for, and only
      // then may a missing file be created.
      fd = ::open(AsGiven(name).c_str(), flags & ~O_CREAT);
      if (fd < 0 && errno == ENOENT) fd = ::open(Resolve(name).c_str(), flags, 0666);
    }
    if (fd < 0) Raise(errno == EEXIST ? kFileAlreadyExists : FileErrorCode(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      Raise(kPathFileAccessError);
    }
    // O_NONBLOCK means nothing to a regular file: it may stay.
    if (static_cast<std::size_t>(fd) >= readOnly_.size()) readOnly_.resize(static_cast<std::size_t>(fd) + 1);
    readOnly_[static_cast<std::size_t>(fd)] = access == FileAccess::Read;
    return fd;
  }

  void Close(int handle) override { ::close(handle); }

  std::int64_t Length(int handle) override {
    struct stat st {};
    if (fstat(handle, &st) != 0) Raise(FileErrorCode(errno));
    return st.st_size;
  }

  std::size_t ReadAt(int handle, std::int64_t offset, std::span<std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = pread(handle, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Raise(FileErrorCode(errno));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  void WriteAt(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = pwrite(handle, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Raise(FileErrorCode(errno));
      if (n == 0) Raise(kDiskFull);
      done += static_cast<std::size_t>(n);
    }
  }

  void Append(int handle, std::span<const std::uint8_t> bytes) override {
    for (;;) {
      ssize_t n = ::write(handle, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Raise(FileErrorCode(errno));
      // A short append would leave half a line; on a full disk it is one.
      if (static_cast<std::size_t>(n) != bytes.size()) Raise(kDiskFull);
      return;
    }
  }

  void Resize(int handle, std::int64_t length) override {
    if (ftruncate(handle, length) != 0) Raise(FileErrorCode(errno));
  }

  void Lock(int handle, std::int64_t offset, std::int64_t length, bool exclusive) override {
    struct flock lock {};
    lock.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    // A read-only descriptor cannot hold a write lock; a shared one does.
    if (exclusive && ReadOnly(handle)) lock.l_type = F_RDLCK;
    while (fcntl(handle, F_OFD_SETLKW, &lock) != 0) {
      if (errno != EINTR) Raise(FileErrorCode(errno));
    }
  }

  void Unlock(int handle, std::int64_t offset, std::int64_t length) override {
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    fcntl(handle, F_OFD_SETLK, &lock);
  }

  std::optional<std::int64_t> Size(const std::string& name) override {
    struct stat st {};
    if (stat(AsGiven(name).c_str(), &st) != 0 && (errno != ENOENT || stat(Resolve(name).c_str(), &st) != 0))
      return std::nullopt;
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_size;
  }

  std::optional<std::int64_t> SizeAsSpelled(const std::string& name) override {
    // A link under a name of the door's own is not its file.
    struct stat st {};
    if (lstat(ResolveDirectory(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_size;
  }

  void Remove(const std::string& name) override {
    if (unlink(AsGiven(name).c_str()) == 0) return;
    if (errno == ENOENT && unlink(Resolve(name).c_str()) == 0) return;
    if (errno != ENOENT) Raise(FileErrorCode(errno));
  }

  void Replace(const std::string& from, const std::string& to) override {
    if (rename(Resolve(from).c_str(), Resolve(to).c_str()) != 0) Raise(FileErrorCode(errno));
  }

  FileIdentity Identity(int handle) override {
    struct stat st {};
    if (fstat(handle, &st) != 0) Raise(FileErrorCode(errno));
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                        std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
  }

  void Sync(int handle) override {
    if (fdatasync(handle) != 0) Raise(FileErrorCode(errno));
  }

  void SyncDirectoryOf(const std::string& name) override {
    std::string path = ResolveDirectory(name);
    const std::size_t slash = path.find_last_of('/');
    path = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Raise(FileErrorCode(errno));
    const int synced = fsync(fd);
    const int error = errno;
    ::close(fd);
    // A file system that cannot sync a directory keeps its names by itself.
    if (synced != 0 && error != EINVAL) Raise(FileErrorCode(error));
  }

 private:
  // Component by component: an exact match first, then a case-insensitive
  // one; a missing last component keeps the spelling given.
  std::string Resolve(const std::string& name) const { return ResolveParts(name, true); }

  // The directories resolved so, the last component as spelled.
  std::string ResolveDirectory(const std::string& name) const { return ResolveParts(name, false); }

  // The name exactly as spelled, "\\" read as "/".
  std::string AsGiven(const std::string& name) const {
    bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
    std::string path = absolute ? "" : base_;
    for (const std::string& part : Components(name)) path += "/" + part;
    return path.empty() ? "/" : path;
  }

  // Whether `handle` was opened for reading only.
  bool ReadOnly(int handle) const {
    return handle >= 0 && static_cast<std::size_t>(handle) < readOnly_.size() &&
           readOnly_[static_cast<std::size_t>(handle)];
  }

  std::string ResolveParts(const std::string& name, bool matchLast) const {
    bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
    std::string path = absolute ? "" : base_;
    std::vector<std::string> parts = Components(name);
    if (parts.empty()) return absolute ? "/" : base_;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i + 1 == parts.size() && !matchLast) return path + "/" + parts[i];
      std::string directory = path.empty() ? "/" : path;
      std::string candidate = path + "/" + parts[i];
      if (!Exists(candidate)) {
        std::string match = CaseInsensitiveMatch(directory, parts[i]);
        if (!match.empty()) {
          candidate = path + "/" + match;
        } else if (i + 1 < parts.size()) {
          Raise(kPathNotFound);
        }
      }
      path = candidate;
    }
    return path;
  }

  std::string base_;
  std::vector<bool> readOnly_;  // by descriptor
};

}  // namespace

int FileErrorCode(int error) {
  switch (error) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return kPermissionDenied;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EIO: return kDiskMediaError;
    case ENAMETOOLONG: return kBadFileName;
    case EISDIR: return kPathFileAccessError;
    default: return kPathFileAccessError;
  }
}

std::unique_ptr<Files> MakePosixFiles(std::string workingDirectory) {
  return std::make_unique<PosixFiles>(std::move(workingDirectory));
}

}  // namespace kelvorin
