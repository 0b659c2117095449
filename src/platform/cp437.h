#pragma once
#include <cstdint>

namespace kelvorin {

// The Unicode character that code page 437 shows for `byte`.
char32_t Cp437ToUnicode(std::uint8_t byte);

}  // namespace kelvorin
