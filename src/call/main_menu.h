#pragma once
#include <string>

#include "call/door.h"

namespace kelvorin {

// The loop the caller spends the call in, until the caller quits.
void MainMenu(Door& door);

// The first letter of the first name as given, the rest in small letters.
std::string PromptName(const std::string& firstName);

}  // namespace kelvorin
