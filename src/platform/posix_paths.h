#pragma once
// Paths on Linux as the Files service takes them: their components, a
// directory's entries and the one that matches a name whatever its case,
// and a path as the sysop is shown it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelvorin {

// Whether `name` starts at the root ("/" or "\\").
inline bool IsAbsoluteName(const std::string& name) { return !name.empty() && (name[0] == '/' || name[0] == '\\'); }
// The components of `name`, "\\" and "/" both separating them.
std::vector<std::string> Components(const std::string& name);
// Whether anything stands under `path`, a link included.
bool Exists(const std::string& path);
std::vector<std::string> EntriesOf(const std::string& directory);
// The entry of `entries` that matches `part` without regard to case; the
// first in byte order when several do, so the choice never changes.
std::string CaseInsensitiveMatch(const std::vector<std::string>& entries, const std::string& part);
// A path as the sysop can look for it: absolute, without "." parts.
std::string Shown(const std::string& path);

// Names as the Files service takes them, turned into paths: relative ones
// in the working directory, each component found whatever its case.
class PathResolver {
 public:
  explicit PathResolver(std::string workingDirectory) : base_(std::move(workingDirectory)) {}

  // Component by component: an exact match first, then a case-insensitive
  // one; a missing last component keeps the spelling given.
  std::string Resolve(const std::string& name) { return ResolveParts(name, true); }
  // The directories resolved so, the last component as spelled.
  std::string ResolveDirectory(const std::string& name) { return ResolveParts(name, false); }
  // The directory `name` is in, resolved.
  std::string DirectoryHolding(const std::string& name);
  // The name exactly as spelled, "\\" read as "/".
  std::string AsGiven(const std::string& name) const;
  // The directory of the components `parts` (from the root when
  // `absolute`), resolved; error 76 for one that is not there.
  std::string ResolvedDirectory(bool absolute, const std::vector<std::string>& parts);
  // `name` resolved, as a path from the root.
  std::string FullName(const std::string& name);
  // Relative names are taken in `directory`, a full name, from here on.
  void WorkIn(std::string directory) { base_ = std::move(directory); }

 private:
  std::string ResolveParts(const std::string& name, bool matchLast);
  std::string ResolvedEntry(const std::string& path, const std::string& part, bool mustExist);
  const std::vector<std::string>& Listing(const std::string& directory);

  struct DirectoryListing {
    std::int64_t modified = -1;  // ns; the listing is that of this moment
    std::vector<std::string> entries;
  };
  std::string base_;
  std::map<std::string, std::string> resolvedDirectories_;  // as given, as found
  std::map<std::string, DirectoryListing> listings_;
};

}  // namespace kelvorin
