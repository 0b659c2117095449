#pragma once
#include <string>
#include <vector>

#include "door/door.h"

namespace kelvorin {

// The two pages of the built-in documentation, on the local screen.
[[noreturn]] void ShowDocumentation(Door& door);

std::vector<std::string> DocumentationFirstPage();
std::vector<std::string> DocumentationSecondPage();

}  // namespace kelvorin
