/*
 * Turns a name from the Files service into a path that exists on a case-sensitive disk, whatever
 * case the name is written in. A name is split into components, and the directory part is settled
 * first, in one look when it is there as spelled and otherwise component by component. The last
 * component is then matched or left alone, as the caller chooses. Two caches serve this:
 * directories already resolved, and directory listings that are read again when the modification
 * time differs.
 */
#include "platform/posix_paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "errors/errors.h"
#include "platform/posix.h"

namespace kelvorin {

// Empty components are dropped but "." and ".." stay: "a//b\c/" gives a, b, c, while "/" and ""
// give nothing, so callers must test for a leading slash themselves.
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
  // lstat does not follow a link, so one that points nowhere still counts as there.
  return lstat(path.c_str(), &st) == 0;
}

// In the order the system gives them, "." and ".." included; a directory that cannot be opened
// gives an empty list.
std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> entries;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir)) entries.emplace_back(entry->d_name);
    closedir(dir);
  }
  return entries;
}

// With "Readme" and "README" both there, "readme" gives "README", as 'E' sorts before 'e'. No
// match gives "".
std::string CaseInsensitiveMatch(const std::vector<std::string>& entries, const std::string& part) {
  const std::string* best = nullptr;
  for (const std::string& entry : entries)
    if (strcasecmp(entry.c_str(), part.c_str()) == 0 && (best == nullptr || entry < *best)) best = &entry;
  return best != nullptr ? *best : "";
}

std::string Shown(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // The ".." parts go by text alone, without following links; if the working directory cannot be
  // had, the path stays as given.
  return (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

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
    default: return kPathFileAccessError;  // EISDIR among them
  }
}

std::string PathResolver::DirectoryHolding(const std::string& name) {
  const std::string path = ResolveDirectory(name);
  const std::size_t slash = path.find_last_of('/');
  // "./x" gives ".", and "/x" gives "/" rather than an empty string.
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string PathResolver::AsGiven(const std::string& name) const {
  const bool absolute = IsAbsoluteName(name);
  // An absolute path starts empty because each component brings its own slash; only a bare root is
  // still empty at the end.
  std::string path = absolute ? "" : base_;
  for (const std::string& part : Components(name)) path += "/" + part;
  return path.empty() ? "/" : path;
}

std::string PathResolver::FullName(const std::string& name) {
  return Components(name).empty() ? Shown(base_) : Shown(ResolveParts(name, true));
}

// The directories of a path are resolved once in a run (a call's paths
// do not move under it), and a directory is read for the names not there
// as spelled only when it has changed since it was last read.
std::string PathResolver::ResolveParts(const std::string& name, bool matchLast) {
  const bool absolute = IsAbsoluteName(name);
  std::vector<std::string> parts = Components(name);
  if (parts.empty()) return absolute ? "/" : base_;
  const std::string last = parts.back();
  parts.pop_back();
  const std::string directory = ResolvedDirectory(absolute, parts);
  if (!matchLast) return directory + "/" + last;
  return ResolvedEntry(directory, last, false);
}

// With base_ "/door" and parts data, Log, where the disk has DATA/log, the path grows from "/door"
// to "/door/DATA" to "/door/DATA/log". The root comes back as "", so that a caller can append "/"
// and a name.
std::string PathResolver::ResolvedDirectory(bool absolute, const std::vector<std::string>& parts) {
  std::string given = absolute ? "" : base_;
  for (const std::string& part : parts) given += "/" + part;
  // The key begins with base_ for relative names, so entries made before WorkIn do not answer for
  // the new directory.
  if (auto it = resolvedDirectories_.find(given); it != resolvedDirectories_.end()) return it->second;
  struct stat st {};
  if (!given.empty() && stat(given.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return resolvedDirectories_[given] = given;  // there as spelled: one look
  std::string path = absolute ? "" : base_;
  for (const std::string& part : parts) path = ResolvedEntry(path, part, true);
  resolvedDirectories_[given] = path;
  return path;
}

// `part` in the resolved directory `path`: as spelled when it is there,
// else the entry that matches it without regard to case, else as spelled
// (error 76 for a directory that must be there).
std::string PathResolver::ResolvedEntry(const std::string& path, const std::string& part, bool mustExist) {
  std::string candidate = path + "/" + part;
  if (Exists(candidate)) return candidate;
  // The empty string stands for the root here, but opendir and stat need it spelled out.
  const std::string match = CaseInsensitiveMatch(Listing(path.empty() ? "/" : path), part);
  if (!match.empty()) return path + "/" + match;
  if (mustExist) Raise(kPathNotFound, "cannot find the directory " + Shown(candidate));
  return candidate;
}

const std::vector<std::string>& PathResolver::Listing(const std::string& directory) {
  struct stat st {};
  const std::int64_t modified =
      stat(directory.c_str(), &st) == 0 ? std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec : -1;
  // A new entry starts at -1, which forces the first read. References into a std::map survive
  // later insertions, so the returned list stays in place.
  DirectoryListing& listing = listings_[directory];
  // A directory whose time could not be had is read on each call.
  if (listing.modified != modified || modified < 0) listing = DirectoryListing{modified, EntriesOf(directory)};
  return listing.entries;
}

}  // namespace kelvorin
