/*
 * Classifies file systems by the type number the kernel reports, remembers the answers for a run,
 * and drops cached state of a file. The two lists are separate questions: a type in neither is not
 * taken to report every change, nor to be shared.
 */
#include "platform/posix_file_systems.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace kelvorin {

bool ReportsEveryChange(const struct statfs& system) {
  constexpr std::uint64_t kZfs = 0x2FC12FC1;
  constexpr std::uint64_t kBcachefs = 0xCA451A4E;
  constexpr std::uint64_t kJfs = 0x3153464A;
  switch (static_cast<std::uint64_t>(system.f_type)) {
    case EXT4_SUPER_MAGIC:  // and ext2, ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case kJfs:
    case REISERFS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case kZfs:
    case kBcachefs: return true;
    default: return false;
  }
}

bool OnASharedFileSystem(int fd) {
  constexpr std::uint64_t kShared[] = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x65735546,  // FUSE
      0x01021997,  // 9P
      0x00C36400,  // Ceph
      0x5346414F,  // AFS
      0x6B414653,  // kAFS
      0x47504653,  // GPFS
      0x0BD00BD0,  // Lustre
  };
  struct statfs system {};
  if (fstatfs(fd, &system) != 0) return false;
  // Going through 32 bits removes a sign extension: 0xFF534D42 held as a negative number would
  // otherwise widen to 0xFFFFFFFFFF534D42 and match no entry.
  const auto type = static_cast<std::uint64_t>(static_cast<std::uint32_t>(system.f_type));
  return std::find(std::begin(kShared), std::end(kShared), type) != std::end(kShared);
}

namespace {

// What `seen` says of `key`, else what the file system of `fd` says.
template <typename Key>
bool SharedAsSeen(std::map<Key, bool>& seen, const Key& key, int fd) {
  // One lookup both finds and inserts; the `false` is a placeholder, overwritten at once for a new
  // key. For a known key `fd` is not looked at.
  const auto [known, isNew] = seen.try_emplace(key, false);
  if (isNew) known->second = OnASharedFileSystem(fd);
  return known->second;
}

}  // namespace

bool FileSystemsSeen::SharedForDevice(int fd, dev_t device) { return SharedAsSeen(devices_, device, fd); }

bool FileSystemsSeen::SharedForDirectory(int fd, const std::string& directory) {
  return SharedAsSeen(directories_, directory, fd);
}

void ForgetWhatThisMachineCached(int fd) {
  struct statx fresh {};
  // Called for its effect: the forced sync refreshes the cached attributes, and `fresh` is not
  // read.
  statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME, &fresh);
  // Length 0 means to the end of the file.
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

}  // namespace kelvorin
