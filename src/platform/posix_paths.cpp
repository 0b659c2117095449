#include "platform/posix_paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "errors/errors.h"
#include "platform/posix.h"

namespace kelvorin {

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

std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> entries;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir)) entries.emplace_back(entry->d_name);
    closedir(dir);
  }
  return entries;
}

std::string CaseInsensitiveMatch(const std::vector<std::string>& entries, const std::string& part) {
  const std::string* best = nullptr;
  for (const std::string& entry : entries)
    if (strcasecmp(entry.c_str(), part.c_str()) == 0 && (best == nullptr || entry < *best)) best = &entry;
  return best != nullptr ? *best : "";
}

std::string Shown(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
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

}  // namespace kelvorin
