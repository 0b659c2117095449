#pragma once
#include <string>
#include <vector>

#include "call/door.h"

namespace kelvorin {

// Door mode: the drop files, the caller's account, the daily log, the status
// bar, the line, the logon banner; then the menu, until the caller quits.
void StartCall(Door& door);

// The 15 lines of the logon banner, with or without ANSI.
std::vector<std::string> LogonBanner(bool ansi);

}  // namespace kelvorin
