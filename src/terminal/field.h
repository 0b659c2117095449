#pragma once
// Line input in a coloured field.

#include <string>
#include <string_view>

#include "terminal/terminal.h"

namespace kelvorin {

// Reads up to maxLength keys found in `allowed` (compared upper-cased) until
// Enter; returns them upper-cased. The colours in force at entry come back.
std::string InputField(Terminal terminal, std::string_view prompt, int maxLength, std::string_view allowed);

}  // namespace kelvorin
