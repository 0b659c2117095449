#pragma once
#include <cstdint>

namespace kelvorin {

// The Unicode character that code page 437 shows for `byte`.
char32_t Cp437ToUnicode(std::uint8_t byte);

// A plain ASCII character that looks like what code page 437 shows for
// `byte`: lines and corners of the frames, blocks, letters without accents.
char Cp437ToAscii(std::uint8_t byte);

}  // namespace kelvorin
