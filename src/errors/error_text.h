#pragma once
#include <string>

namespace kelvorin {

// The description the error report shows for a run-time error number.
std::string ErrorText(int code);

}  // namespace kelvorin
