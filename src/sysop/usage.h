#pragma once
// The command line as a Unix program describes it: `kelvorin --help`,
// `kelvorin --version`, and the usage a wrong command line is answered with.
// The door's own documentation pages (`kelvorin ?`) are documentation.h's.

#include <string>

namespace kelvorin {

std::string UsageText();
std::string VersionText();

}  // namespace kelvorin
