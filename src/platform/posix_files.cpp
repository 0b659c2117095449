#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "errors/errors.h"
#include "platform/posix.h"
#include "platform/posix_file_systems.h"
#include "platform/posix_paths.h"

namespace kelvorin {

namespace {

// The error's number, and for the sysop what failed on which file and the
// system's own reason.
[[noreturn]] void RaiseFor(int error, const char* doing, const std::string& path) {
  Raise(error == EEXIST ? kFileAlreadyExists : FileErrorCode(error),
        std::string("cannot ") + doing + " " + Shown(path) + ": " + std::strerror(error));
}

FileIdentity IdentityIn(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
}

class PosixFiles final : public Files {
 public:
  explicit PosixFiles(std::string workingDirectory) : paths_(std::move(workingDirectory)) {}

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
    std::string made;  // the path an open that may create a file opened
    const int fd = OpenTheFile(name, flags, access == FileAccess::CreateNew, made);
    if (fd < 0) RaiseFor(errno, access == FileAccess::Read ? "read" : "write", paths_.AsGiven(name));
    if (!made.empty()) GiveToTheDirectorysOwner(fd, made);
    // A file made just now, exclusively and through no link, is a regular
    // one; anything else is looked at.
    std::optional<struct stat> status;
    if (access != FileAccess::CreateNew) status = RegularFileStatus(fd, name);
    const bool shared = status ? fileSystems_.SharedForDevice(fd, status->st_dev)
                               : fileSystems_.SharedForDirectory(fd, DirectoryOf(made));
    if (shared) {
      ForgetWhatThisMachineCached(fd);
      if (status) status = RegularFileStatus(fd, name);  // as the file system has it now
    }
    // O_NONBLOCK means nothing to a regular file: it may stay.
    if (static_cast<std::size_t>(fd) >= handles_.size()) handles_.resize(static_cast<std::size_t>(fd) + 1);
    Handle& handle = handles_[static_cast<std::size_t>(fd)];
    handle = Handle{};
    handle.readOnly = access == FileAccess::Read;
    handle.shared = shared;
    handle.status = status;
    if (status) handle.end = status->st_size;
    handle.name = paths_.AsGiven(name);
    if (status) {
      handle.device = status->st_dev;
      handle.inode = status->st_ino;
    }
    return fd;
  }

  // The descriptor of `name` opened with `flags`, or -1 with errno; `made`
  // is the path of a file the open made.
  int OpenTheFile(const std::string& name, int flags, bool createNew, std::string& made) {
    if (createNew) {
      // A new file is made under the name as given: another spelling of it
      // in the directory is another file.
      made = paths_.ResolveDirectory(name);
      return ::open(made.c_str(), flags, 0666);
    }
    // The name as given, when it is there, is the one the search would find
    // first; only a name that is not there is searched for, and only then
    // may a missing file be created.
    int fd = ::open(paths_.AsGiven(name).c_str(), flags & ~O_CREAT);
    if (fd >= 0 || errno != ENOENT) return fd;
    if ((flags & O_CREAT) != 0) made = paths_.Resolve(name);
    fd = ::open((made.empty() ? paths_.Resolve(name) : made).c_str(), flags, 0666);
    // Made meanwhile on another machine, where a shared file system's
    // create says so: the file is there to open as it is.
    if (fd < 0 && errno == EEXIST) {
      fd = ::open(made.c_str(), flags & ~O_CREAT);
      made.clear();
    }
    return fd;
  }

  void Close(int handle) override {
    // A lock may end with the close: what this run wrote on a shared file
    // system goes to the other machines first.
    if (const Handle* known = HandleOf(handle); known != nullptr && known->shared) ShowThisMachinesWrites();
    if (Handle* known = HandleOf(handle)) *known = Handle{};
    ::close(handle);
  }

  std::int64_t Length(int handle) override {
    if (const Handle* known = HandleOf(handle); known != nullptr && known->end) return *known->end;
    return StatOf(handle).st_size;
  }

  std::size_t ReadAt(int handle, std::int64_t offset, std::span<std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = pread(handle, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) RaiseFor(errno, "read", NameOf(handle));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  void WriteAt(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    Handle* known = HandleOf(handle);
    const std::int64_t end = known != nullptr && known->end ? *known->end : -1;
    Changed(handle);
    if (known != nullptr) known->written = known->shared;
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = pwrite(handle, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) RaiseFor(errno, "write", NameOf(handle));
      if (n == 0) RaiseFor(ENOSPC, "write", NameOf(handle));
      done += static_cast<std::size_t>(n);
    }
    // Where the file ends is known still: this write moved it, if at all.
    if (end >= 0) known->end = std::max(end, offset + static_cast<std::int64_t>(bytes.size()));
  }

  void Resize(int handle, std::int64_t length) override {
    Changed(handle);
    if (Handle* known = HandleOf(handle)) known->written = known->shared;
    if (ftruncate(handle, length) != 0) RaiseFor(errno, "write", NameOf(handle));
    if (Handle* known = HandleOf(handle)) known->end = length;
  }

  void LockWholeFile(int handle) override {
    while (flock(handle, LOCK_EX) != 0) {
      if (errno != EINTR) RaiseFor(errno, "lock", NameOf(handle));
    }
    Changed(handle);  // its holder may have written it
    SeeOtherMachinesWrites(handle);
  }

  void Lock(int handle, std::int64_t offset, std::int64_t length, bool exclusive) override {
    Changed(handle);  // another node may have written it before the lock was had
    struct flock lock {};
    lock.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    // A read-only descriptor cannot hold a write lock; a shared one does.
    if (exclusive && ReadOnly(handle)) lock.l_type = F_RDLCK;
    while (fcntl(handle, F_OFD_SETLKW, &lock) != 0) {
      if (errno != EINTR) RaiseFor(errno, "lock", NameOf(handle));
    }
    SeeOtherMachinesWrites(handle);
  }

  void Unlock(int handle, std::int64_t offset, std::int64_t length) override {
    if (const Handle* known = HandleOf(handle); known != nullptr && known->shared) ShowThisMachinesWrites();
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = length;
    fcntl(handle, F_OFD_SETLK, &lock);
  }

  std::optional<std::int64_t> Size(const std::string& name) override {
    const std::optional<struct stat> st = RegularFileNamed(name);
    if (!st) return std::nullopt;
    return st->st_size;
  }

  std::optional<std::int64_t> SizeAsSpelled(const std::string& name) override {
    // A link under a name of the door's own is not its file.
    struct stat st {};
    if (lstat(paths_.ResolveDirectory(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_size;
  }

  void Remove(const std::string& name) override {
    if (unlink(paths_.AsGiven(name).c_str()) == 0) return;
    if (errno == ENOENT && unlink(paths_.Resolve(name).c_str()) == 0) return;
    if (errno != ENOENT) RaiseFor(errno, "remove", paths_.AsGiven(name));
  }

  // `from` is the door's own new file, there as spelled; `to` is found as
  // any name is, so that no second spelling of it is made.
  void Replace(const std::string& from, const std::string& to) override { RenameOver(from, paths_.Resolve(to)); }

  // The target looked at once: the name it is found by is the name renamed over.
  bool ReplaceIfStill(const std::string& from, const std::string& to, const FileIdentity& expected) override {
    const std::optional<FoundFile> target = RegularFileFound(to);
    if (!target || IdentityIn(target->status) != expected) return false;
    RenameOver(from, target->path);
    return true;
  }

  FileIdentity Identity(int handle) override { return IdentityIn(StatOf(handle)); }

  std::optional<FileIdentity> IdentityOf(const std::string& name) override {
    const std::optional<struct stat> st = RegularFileNamed(name);
    if (!st) return std::nullopt;
    return IdentityIn(*st);
  }

  bool StillNamed(const std::string& name, int handle) override {
    const std::optional<FoundFile> named = RegularFileFound(name);
    return named && IsTheHandles(named->status, handle);
  }

  // The name looked at without following a link: a link under it is no
  // regular file, and the count of the file's names is its own.
  bool SoleName(const std::string& name, int handle) override {
    const std::optional<FoundFile> named = RegularFileFound(name, false);
    return named && named->status.st_nlink == 1 && IsTheHandles(named->status, handle);
  }

  void Sync(int handle) override {
    if (fdatasync(handle) != 0) RaiseFor(errno, "write", NameOf(handle));
  }

  void SyncDirectoryOf(const std::string& name) override {
    const std::string path = paths_.DirectoryHolding(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) RaiseFor(errno, "open the directory", path);
    const int synced = fsync(fd);
    const int error = errno;
    ::close(fd);
    // A file system that cannot sync a directory keeps its names by itself.
    if (synced != 0 && error != EINVAL) RaiseFor(error, "write the directory", path);
  }

  // Linux's boot id, read once a run.
  std::string BootId() override {
    if (!bootId_) {
      bootId_.emplace();
      if (std::FILE* file = std::fopen("/proc/sys/kernel/random/boot_id", "re")) {
        char text[64] = {};
        if (std::fgets(text, sizeof text, file) != nullptr) bootId_ = std::string(text, std::strcspn(text, "\n"));
        std::fclose(file);
      }
    }
    return *bootId_;
  }

  std::string WhyMissing(const std::string& name) override {
    const bool absolute = IsAbsoluteName(name);
    std::vector<std::string> parts = Components(name);
    if (parts.empty()) return "cannot find " + Shown(paths_.AsGiven(name));
    const std::string last = parts.back();
    parts.pop_back();
    std::string directory;
    try {
      directory = paths_.ResolvedDirectory(absolute, parts);
    } catch (const RunTimeError&) {
      return "cannot find the directory " + Shown(paths_.AsGiven(name.substr(0, name.find_last_of("/\\") + 1)));
    }
    if (directory.empty()) directory = "/";
    if (DIR* dir = opendir(directory.c_str())) {
      closedir(dir);
      return "cannot find " + last + " in " + Shown(directory) + " (in any letter case)";
    }
    return "cannot read the directory " + Shown(directory) + ": " + std::strerror(errno);
  }

 private:
  // Root makes files for another user's program: a file it creates in a
  // directory that user owns (the board's node directory, the bank's
  // working directory) is that user's, or the board's next call could not
  // write it. Files that were there before, and root's files in root's
  // directories, stay as they are.
  void GiveToTheDirectorysOwner(int fd, const std::string& path) {
    if (!runsAsRoot_) return;
    const std::optional<std::pair<uid_t, gid_t>> owner = DirectorysOwner(DirectoryOf(path));
    if (!owner || owner->first == 0) return;
    struct stat file {};
    if (fstat(fd, &file) != 0 || file.st_uid != 0) return;
    if (fchown(fd, owner->first, owner->second) != 0) {
      // The file stays root's: the board's next call says so, naming it.
    }
  }

  // The owner of `directory`, looked at once in a run: the directories the
  // door makes files in are the board's and the bank's, which stay whose
  // they are while a call runs.
  std::optional<std::pair<uid_t, gid_t>> DirectorysOwner(const std::string& directory) {
    const auto [known, isNew] = directoryOwners_.try_emplace(directory);
    struct stat st {};
    if (isNew && ::stat(directory.c_str(), &st) == 0) known->second.emplace(st.st_uid, st.st_gid);
    return known->second;
  }

  static std::string DirectoryOf(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
  }

  // The status of the regular file just opened under `fd`; anything else
  // is closed and refused.
  struct stat RegularFileStatus(int fd, const std::string& name) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      Raise(kPathFileAccessError, Shown(paths_.AsGiven(name)) + " is not a regular file");
    }
    return st;
  }

  // The regular file under `name`, as spelled or else found whatever its
  // case: its path and status; nothing when there is none.
  struct FoundFile {
    std::string path;
    struct stat status;
  };
  std::optional<FoundFile> RegularFileFound(const std::string& name, bool followLink = true) {
    const auto look = followLink ? ::stat : ::lstat;
    FoundFile found{paths_.AsGiven(name), {}};
    if (look(found.path.c_str(), &found.status) != 0) {
      if (errno != ENOENT) return std::nullopt;
      found.path = paths_.Resolve(name);
      if (look(found.path.c_str(), &found.status) != 0) return std::nullopt;
    }
    if (!S_ISREG(found.status.st_mode)) return std::nullopt;
    return found;
  }

  std::optional<struct stat> RegularFileNamed(const std::string& name) {
    const std::optional<FoundFile> found = RegularFileFound(name);
    if (!found) return std::nullopt;
    return found->status;
  }

  // `from` (as spelled, else found whatever its case) renamed over `target`.
  void RenameOver(const std::string& from, const std::string& target) {
    if (MovedInto(paths_.AsGiven(from), target)) return;
    if (errno != ENOENT || !MovedInto(paths_.Resolve(from), target)) RaiseFor(errno, "replace", target);
  }

  // `source` under the name `target` in one step. Where a file stands there,
  // the two names are exchanged and the old file's then removed: the same
  // step for whoever reads the name, without the writeback that ext4 (and
  // Btrfs) start on a rename over a file, a guard for programs that never
  // sync, which would hold up the rename until the new file's bytes are on
  // their way to the disk. A file system that exchanges no names renames.
  static bool MovedInto(const std::string& source, const std::string& target) {
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
      // The new file is in place; an old one left under the temporary name
      // goes when the next new file is made there.
      unlink(source.c_str());
      return true;
    }
    return rename(source.c_str(), target.c_str()) == 0;
  }

  // What the door knows of an open file: whether it was opened for reading
  // only, and its status as of the open, until the door writes or locks it.
  struct Handle {
    bool readOnly = false;
    std::optional<struct stat> status;
    std::string name;  // as opened, for the sysop's reports
    // Where the file ends, as the status said and this run's writes have
    // moved it since; asked again where another may have changed it.
    std::optional<std::int64_t> end;
    // Which file it is, from its first status: an open file's for good.
    dev_t device = 0;
    std::optional<ino_t> inode;
    // On a file system other machines write too (NFS, SMB, FUSE...), and
    // written since its writes last went to them.
    bool shared = false;
    bool written = false;
  };

  // A lock taken on a shared file system: every file this run holds open
  // there forgets what this machine cached of it, its length and its pages,
  // so that what is read under the lock is what the other machines wrote
  // under theirs. Only the lock orders their writes and this run's reads.
  void SeeOtherMachinesWrites(int locked) {
    const Handle* known = HandleOf(locked);
    if (known == nullptr || !known->shared) return;
    for (std::size_t fd = 0; fd < handles_.size(); ++fd) {
      if (!handles_[fd].shared) continue;
      ForgetWhatThisMachineCached(static_cast<int>(fd));
      Changed(static_cast<int>(fd));
    }
  }

  // Before a lock on a shared file system ends: what this run wrote there
  // is with the file system, not in this machine's caches.
  // A lock ends in a close or an unlock, which report nothing: a flush
  // that fails leaves the file to be flushed again at the next.
  void ShowThisMachinesWrites() noexcept {
    for (std::size_t fd = 0; fd < handles_.size(); ++fd) {
      Handle& handle = handles_[fd];
      if (handle.written && fdatasync(static_cast<int>(fd)) == 0) handle.written = false;
    }
  }

  Handle* HandleOf(int handle) {
    return handle >= 0 && static_cast<std::size_t>(handle) < handles_.size()
               ? &handles_[static_cast<std::size_t>(handle)]
               : nullptr;
  }

  std::string NameOf(int handle) {
    const Handle* known = HandleOf(handle);
    return known != nullptr ? known->name : "descriptor " + std::to_string(handle);
  }

  bool ReadOnly(int handle) {
    const Handle* known = HandleOf(handle);
    return known != nullptr && known->readOnly;
  }

  // Whether `named` (a fresh status) is of the file open under `handle`,
  // which then takes it as its own.
  bool IsTheHandles(const struct stat& named, int handle) {
    Handle* known = HandleOf(handle);
    if (known == nullptr || !known->inode) StatOf(handle);
    if (known == nullptr) return false;
    if (named.st_dev != known->device || named.st_ino != *known->inode) return false;
    known->status = named;
    known->end = named.st_size;
    return true;
  }

  void Changed(int handle) {
    if (Handle* known = HandleOf(handle)) {
      known->status.reset();
      known->end.reset();
    }
  }

  // The file's status: as the open found it, while nothing can have changed
  // it since; else asked again.
  struct stat StatOf(int handle) {
    Handle* known = HandleOf(handle);
    if (known != nullptr && known->status) return *known->status;
    struct stat st {};
    if (fstat(handle, &st) != 0) RaiseFor(errno, "read", NameOf(handle));
    if (known != nullptr) {
      known->status = st;
      known->end = st.st_size;
      known->device = st.st_dev;
      known->inode = st.st_ino;
    }
    return st;
  }

  std::string FullName(const std::string& name) override { return paths_.FullName(name); }

  void WorkIn(const std::string& directory) override {
    const std::string path = FullName(directory);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) Raise(kPathNotFound, "cannot find the directory " + path);
    paths_.WorkIn(path);
  }

  PathResolver paths_;
  const bool runsAsRoot_ = ::geteuid() == 0;
  std::optional<std::string> bootId_;
  std::vector<Handle> handles_;  // by descriptor
  FileSystemsSeen fileSystems_;
  std::map<std::string, std::optional<std::pair<uid_t, gid_t>>> directoryOwners_;
};

}  // namespace

std::unique_ptr<Files> MakePosixFiles(std::string workingDirectory) {
  return std::make_unique<PosixFiles>(std::move(workingDirectory));
}

}  // namespace kelvorin
