/*
 * Keeps a tree of shared nodes, each with its live content beside a copy of what was last synced.
 * The door's calls resolve a name through Locate, which accepts any letter case, while the tests'
 * own calls use ExactNode and the exact spelling. Open ties a handle to the node and not to the
 * name, so an open file outlives its removal or replacement. Writes and renames change the live
 * side, the sync calls copy it to the synced side, and PowerCut copies it back.
 */
#include "support/memory_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "errors/errors.h"
#include "platform/posix.h"
#include "platform/posix_paths.h"

namespace kelvorin {

// A directory (its names, now and as last synced) or a regular file (its
// bytes, now and as last synced).
struct MemoryFiles::Node {
  bool directory = false;
  std::map<std::string, std::shared_ptr<Node>> entries;
  std::map<std::string, std::shared_ptr<Node>> syncedEntries;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> syncedBytes;
  // Taken from a counter that only grows, so a new file under an old name can be told from the one
  // it replaced.
  std::uint64_t inode = 0;
  std::int64_t modified = 0;
  // Lowered when a name goes away, but the node itself lives as long as a handle or a directory's
  // synced names still hold it.
  int links = 0;  // the names it has
};

// Where a name leads: its directory (resolved) and its last component, as
// found there or as spelled when nothing is.
struct MemoryFiles::Place {
  std::shared_ptr<Node> directory;
  std::string directoryPath;
  std::string leaf;
  // Looks the leaf up anew at each call, exactly as stored here; any matching of letter case was
  // done by Locate.
  std::shared_ptr<Node> Entry() const {
    auto it = directory->entries.find(leaf);
    return it == directory->entries.end() ? nullptr : it->second;
  }
  std::string Path() const { return directoryPath + "/" + leaf; }
};

// Holding the node keeps its bytes alive after the name is gone. The name is the path at opening,
// kept for error messages, and does not follow a later rename.
struct MemoryFiles::Handle {
  std::shared_ptr<Node> file;
  std::string name;
  bool readOnly = false;
  bool append = false;
};

namespace {

[[noreturn]] void RaiseFor(int error, const char* doing, const std::string& path) {
  Raise(error == EEXIST ? kFileAlreadyExists : FileErrorCode(error),
        std::string("cannot ") + doing + " " + Shown(path) + ": " + std::strerror(error));
}

std::vector<std::string> NamesIn(const std::map<std::string, std::shared_ptr<MemoryFiles::Node>>& entries) {
  std::vector<std::string> names;
  for (const auto& [name, node] : entries) names.push_back(name);
  return names;
}

// The entry of `directory` under `part`: as spelled, else whatever its case.
std::string EntryName(const MemoryFiles::Node& directory, const std::string& part) {
  // An exact spelling wins, so with both a.dat and A.DAT present each is reached by its own name.
  // When nothing matches, the part comes back as given, and a file then created takes the caller's
  // spelling.
  if (directory.entries.contains(part)) return part;
  const std::string match = CaseInsensitiveMatch(NamesIn(directory.entries), part);
  return match.empty() ? part : match;
}

bool IsAbsolute(const std::string& name) { return !name.empty() && (name[0] == '/' || name[0] == '\\'); }

}  // namespace

MemoryFiles::MemoryFiles(std::string workingDirectory)
    : base_(std::move(workingDirectory)), root_(std::make_shared<Node>()) {
  root_->directory = true;
  // Reads the member, since the parameter has been moved from. Creating the directory now lets
  // Locate walk through it for relative names.
  MakeDirectories(base_);
}

MemoryFiles::~MemoryFiles() = default;

void MemoryFiles::MakeDirectories(const std::string& path) {
  std::shared_ptr<Node> at = root_;
  for (const std::string& part : Components(path)) {
    // Looking up a missing part inserts an empty slot, and the reference lets the lines below fill
    // that slot in place.
    std::shared_ptr<Node>& next = at->entries[part];
    if (!next) {
      next = std::make_shared<Node>();
      next->directory = true;
      next->inode = nextInode_++;
      next->links = 1;
      at->syncedEntries[part] = next;  // the test's own directories stand whatever happens
    }
    if (!next->directory) throw std::logic_error(path + ": a file stands in the way");
    at = next;
  }
}

// Gives null when a part is missing or a file stands where a directory is needed. No letter case
// is folded.
std::shared_ptr<MemoryFiles::Node> MemoryFiles::ExactNode(const std::string& path) const {
  std::shared_ptr<Node> at = root_;
  for (const std::string& part : Components(path)) {
    if (!at->directory) return nullptr;
    auto it = at->entries.find(part);
    if (it == at->entries.end()) return nullptr;
    at = it->second;
  }
  return at;
}

void MemoryFiles::Put(const std::string& path, const std::string& bytes) {
  const std::size_t slash = path.find_last_of('/');
  MakeDirectories(path.substr(0, slash));
  std::shared_ptr<Node> directory = ExactNode(path.substr(0, slash));
  std::shared_ptr<Node>& file = directory->entries[path.substr(slash + 1)];
  if (file && file->directory) throw std::logic_error(path + " is a directory");
  if (!file) {
    file = std::make_shared<Node>();
    file->inode = nextInode_++;
    file->links = 1;
  }
  file->bytes.assign(bytes.begin(), bytes.end());
  // What the test put there was there before the call: on the disk.
  file->syncedBytes = file->bytes;
  directory->syncedEntries[path.substr(slash + 1)] = file;
  Touch(*file);
}

std::optional<std::string> MemoryFiles::Get(const std::string& path) const {
  const std::shared_ptr<Node> file = ExactNode(path);
  if (!file || file->directory) return std::nullopt;
  return std::string(file->bytes.begin(), file->bytes.end());
}

bool MemoryFiles::Has(const std::string& path) const { return ExactNode(path) != nullptr; }

// Drops the synced name along with the live one, so the file stays gone after a power cut, unlike
// one taken away by Remove. A missing file or directory is ignored.
void MemoryFiles::Erase(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (std::shared_ptr<Node> directory = ExactNode(path.substr(0, slash)); directory && directory->directory) {
    auto it = directory->entries.find(path.substr(slash + 1));
    if (it == directory->entries.end()) return;
    --it->second->links;
    directory->entries.erase(it);
    directory->syncedEntries.erase(path.substr(slash + 1));
  }
}

std::vector<std::string> MemoryFiles::Names(const std::string& directory) const {
  const std::shared_ptr<Node> node = ExactNode(directory);
  if (!node || !node->directory) return {};
  return NamesIn(node->entries);
}

void MemoryFiles::PowerCut() {
  handles_.clear();
  std::vector<std::shared_ptr<Node>> directories{root_};
  while (!directories.empty()) {
    std::shared_ptr<Node> directory = directories.back();
    directories.pop_back();
    // The names go back before the walk descends, so only nodes reachable by synced names are
    // restored. A new file whose directory was synced but whose bytes never were comes back with
    // its name and 0 bytes.
    directory->entries = directory->syncedEntries;
    for (auto& [name, node] : directory->entries) {
      if (node->directory)
        directories.push_back(node);
      else
        node->bytes = node->syncedBytes;
    }
  }
  // Makes BootId differ from before the cut: "memory-1" becomes "memory-1+".
  bootId_ += "+";
}

// Walks every component but the last, which must be existing directories, starting at the root for
// an absolute name and at base_ otherwise. The last need not exist. With matchLast false it stays
// as spelled, even if an entry differs from it only in letter case.
MemoryFiles::Place MemoryFiles::Locate(const std::string& name, bool matchLast) {
  std::vector<std::string> parts = Components(name);
  std::vector<std::string> path = IsAbsolute(name) ? std::vector<std::string>{} : Components(base_);
  if (parts.empty()) throw std::logic_error("no file named");
  const std::string last = parts.back();
  parts.pop_back();
  path.insert(path.end(), parts.begin(), parts.end());
  Place place{root_, "", last};
  for (const std::string& part : path) {
    const std::string found = EntryName(*place.directory, part);
    auto it = place.directory->entries.find(found);
    if (it == place.directory->entries.end() || !it->second->directory)
      Raise(kPathNotFound, "cannot find the directory " + Shown(place.directoryPath + "/" + part));
    place.directory = it->second;
    place.directoryPath += "/" + found;
  }
  if (matchLast) place.leaf = EntryName(*place.directory, last);
  return place;
}

// A directory under the name counts as no file.
std::shared_ptr<MemoryFiles::Node> MemoryFiles::FileAt(const std::string& name) {
  const std::shared_ptr<Node> node = Locate(name, true).Entry();
  return node && !node->directory ? node : nullptr;
}

// Handles that were closed, or dropped by a power cut, raise an error here.
MemoryFiles::Handle& MemoryFiles::HandleOf(int handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) Raise(kPathFileAccessError, "descriptor " + std::to_string(handle) + " is not open");
  return *it->second;
}

// A counter and not a real clock, so two changes in quick succession still get different stamps.
void MemoryFiles::Touch(Node& file) { file.modified = ++clock_; }

int MemoryFiles::Open(const std::string& name, FileAccess access) {
  const bool creates = access != FileAccess::Read;
  // CreateNew looks for the exact spelling only, so an existing A.DAT does not stop the creation
  // of a.dat.
  Place place = Locate(name, access != FileAccess::CreateNew);
  std::shared_ptr<Node> file = place.Entry();
  if (access == FileAccess::CreateNew && file) RaiseFor(EEXIST, "write", place.Path());
  if (file && file->directory) Raise(kPathFileAccessError, Shown(place.Path()) + " is not a regular file");
  if (!file) {
    if (!creates) RaiseFor(ENOENT, "read", place.Path());
    file = std::make_shared<Node>();
    file->inode = nextInode_++;
    file->links = 1;
    Touch(*file);
    // Only the live names change: without a SyncDirectoryOf the new file vanishes in a power cut.
    place.directory->entries[place.leaf] = file;
  } else if (access == FileAccess::Create) {
    // Truncates in place: the inode stays, other open handles see the empty file, and the synced
    // bytes survive until the next Sync.
    file->bytes.clear();
    Touch(*file);
  }
  auto handle = std::make_unique<Handle>();
  handle->file = file;
  handle->name = place.Path();
  handle->readOnly = access == FileAccess::Read;
  handle->append = access == FileAccess::Append;
  handles_[nextHandle_] = std::move(handle);
  // Numbers are not reused, so a stale handle fails instead of reaching a file opened later.
  return nextHandle_++;
}

void MemoryFiles::Close(int handle) { handles_.erase(handle); }

std::int64_t MemoryFiles::Length(int handle) { return static_cast<std::int64_t>(HandleOf(handle).file->bytes.size()); }

std::size_t MemoryFiles::ReadAt(int handle, std::int64_t offset, std::span<std::uint8_t> bytes) {
  const std::vector<std::uint8_t>& data = HandleOf(handle).file->bytes;
  if (offset < 0) RaiseFor(EINVAL, "read", HandleOf(handle).name);
  const auto from = static_cast<std::size_t>(offset);
  // Reading at or past the end gives 0 bytes and no error. Near the end the count is cut: 4 bytes
  // asked at offset 8 of a 10-byte file give 2.
  if (from >= data.size()) return 0;
  const std::size_t count = std::min(bytes.size(), data.size() - from);
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(from), count, bytes.begin());
  return count;
}

void MemoryFiles::WriteAt(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) {
  Handle& open = HandleOf(handle);
  if (open.readOnly) RaiseFor(EBADF, "write", open.name);
  std::vector<std::uint8_t>& data = open.file->bytes;
  // An append handle ignores the offset and writes at the current end.
  const std::size_t at = open.append ? data.size() : static_cast<std::size_t>(offset);
  // A gap is filled with zeros: 4 bytes written at 12 into a 10-byte file make it 16 long, with
  // bytes 10 and 11 zero.
  if (data.size() < at + bytes.size()) data.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
  Touch(*open.file);
}

void MemoryFiles::Resize(int handle, std::int64_t length) {
  Handle& open = HandleOf(handle);
  if (open.readOnly) RaiseFor(EBADF, "write", open.name);
  open.file->bytes.resize(static_cast<std::size_t>(length));
  Touch(*open.file);
}

// One process: every lock it asks for it has.
void MemoryFiles::Lock(int handle, std::int64_t, std::int64_t, bool) { HandleOf(handle); }
void MemoryFiles::Unlock(int, std::int64_t, std::int64_t) {}

std::optional<std::int64_t> MemoryFiles::Size(const std::string& name) {
  const std::shared_ptr<Node> file = FileAt(name);
  if (!file) return std::nullopt;
  return static_cast<std::int64_t>(file->bytes.size());
}

// Only the last component must match exactly; its directories are still found in any letter case.
std::optional<std::int64_t> MemoryFiles::SizeAsSpelled(const std::string& name) {
  const std::shared_ptr<Node> file = Locate(name, false).Entry();
  if (!file || file->directory) return std::nullopt;
  return static_cast<std::int64_t>(file->bytes.size());
}

// Removing a missing name is no error. The synced names are left alone, so a power cut brings the
// file back unless its directory was synced afterwards.
void MemoryFiles::Remove(const std::string& name) {
  const Place place = Locate(name, true);
  auto it = place.directory->entries.find(place.leaf);
  if (it == place.directory->entries.end()) return;
  --it->second->links;
  place.directory->entries.erase(it);
}

void MemoryFiles::Replace(const std::string& from, const std::string& to) {
  const Place source = Locate(from, true);
  const std::shared_ptr<Node> file = source.Entry();
  if (!file) RaiseFor(ENOENT, "replace", Locate(to, true).Path());
  const Place target = Locate(to, true);
  // The moved file trades one name for another, so its own count stays; only a different file that
  // loses the target name is lowered.
  if (const std::shared_ptr<Node> old = target.Entry(); old && old != file) --old->links;
  // Erasing comes first because both names may lead to the same entry; in the other order the file
  // would be lost.
  source.directory->entries.erase(source.leaf);
  target.directory->entries[target.leaf] = file;
}

bool MemoryFiles::ReplaceIfStill(const std::string& from, const std::string& to, const FileIdentity& expected) {
  // A missing target gives an empty optional, which equals no identity, so nothing is replaced.
  if (IdentityOf(to) != expected) return false;
  Replace(from, to);
  return true;
}

FileIdentity MemoryFiles::Identity(int handle) {
  const Node& file = *HandleOf(handle).file;
  // The first value is the same for all files here, so inode and stamp tell them apart. A write
  // changes the stamp, and with it the identity.
  return FileIdentity{1, file.inode, file.modified};
}

std::optional<FileIdentity> MemoryFiles::IdentityOf(const std::string& name) {
  const std::shared_ptr<Node> file = FileAt(name);
  if (!file) return std::nullopt;
  return FileIdentity{1, file->inode, file->modified};
}

// Compares nodes, not content: after another file replaces the name the answer is false, even if
// the bytes are equal.
bool MemoryFiles::StillNamed(const std::string& name, int handle) { return FileAt(name) == HandleOf(handle).file; }

bool MemoryFiles::SoleName(const std::string& name, int handle) {
  return StillNamed(name, handle) && HandleOf(handle).file->links == 1;
}

void MemoryFiles::Sync(int handle) {
  Node& file = *HandleOf(handle).file;
  // Saves the bytes only; a new file's name needs SyncDirectoryOf as well to survive a power cut.
  file.syncedBytes = file.bytes;
  ++syncs;
}

void MemoryFiles::SyncDirectoryOf(const std::string& name) {
  // Saves all names of the directory, not just this one, and the file itself need not exist.
  Node& directory = *Locate(name, false).directory;
  directory.syncedEntries = directory.entries;
  ++directorySyncs;
}

std::string MemoryFiles::WhyMissing(const std::string& name) {
  try {
    // Locate throws if a directory on the way is missing, which separates that case from a file
    // missing in a directory that is there.
    const Place place = Locate(name, true);
    return "cannot find " + place.leaf + " in " + Shown(place.directoryPath.empty() ? "/" : place.directoryPath) +
           " (in any letter case)";
  } catch (const RunTimeError&) {
    return "cannot find the directory " + Shown(name.substr(0, name.find_last_of("/\\") + 1));
  }
}

// One process's files: a whole-file lock never waits here.
void MemoryFiles::LockWholeFile(int handle) {
  HandleOf(handle);
  ++wholeFileLocks;
}

std::string MemoryFiles::FullName(const std::string& name) {
  std::string path = IsAbsolute(name) ? "" : base_;
  for (const std::string& part : Components(name)) path += "/" + part;
  // Resolves "." and ".." by text alone, so the path need not exist.
  return std::filesystem::path(path.empty() ? "/" : path).lexically_normal().string();
}

void MemoryFiles::WorkIn(const std::string& directory) {
  const std::string path = FullName(directory);
  try {
    // The "x" is a dummy last component: it makes Locate check the whole path as directories, and
    // need not exist itself. Since base_ is set only afterwards, a failure leaves the old working
    // directory in force.
    Locate(path + "/x", false);
  } catch (const RunTimeError&) {
    Raise(kPathNotFound, "cannot find the directory " + path);
  }
  base_ = path;
}

}  // namespace kelvorin
