#pragma once
// Paths on Linux as the Files service takes them: their components, a
// directory's entries and the one that matches a name whatever its case,
// and a path as the sysop is shown it.

#include <string>
#include <vector>

namespace kelvorin {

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

}  // namespace kelvorin
