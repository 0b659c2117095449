#pragma once
// The version as the door shows it: the status bar, the banner, the closing
// lines, the error report, the editor and the documentation.

namespace kelvorin {

#define KELVORIN_VERSION_NUMBER "1.41"
inline constexpr const char* kVersionNumber = KELVORIN_VERSION_NUMBER;
inline constexpr const char* kVersionText = "Kelvorin v" KELVORIN_VERSION_NUMBER;
// The credit line of the banner and of the closing screen.
inline constexpr const char* kCreditLine =
    "Kelvorin v" KELVORIN_VERSION_NUMBER " - a time bank door of the Kelvorin project";

}  // namespace kelvorin
