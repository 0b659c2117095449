#pragma once
#include <string>
#include <vector>

#include "transactions/call_view.h"

namespace kelvorin {

// The two pages of the built-in documentation, on the local screen; gives
// the exit code. The sysop's ESC or the inactivity limit at the pause ends
// it as EndOfCall.
int ShowDocumentation(CallView door);

std::vector<std::string> DocumentationFirstPage();
std::vector<std::string> DocumentationSecondPage();

}  // namespace kelvorin
