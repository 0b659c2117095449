#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvorin {

// The Unicode character that code page 437 shows for `byte`.
char32_t Cp437ToUnicode(std::uint8_t byte);

// A plain ASCII character that looks like what code page 437 shows for
// `byte`: lines and corners of the frames, blocks, letters without accents.
char Cp437ToAscii(std::uint8_t byte);

// `c` in UTF-8, behind `out`.
void AppendUtf8(std::string& out, char32_t c);

// Code page 437 text for a UTF-8 terminal: each byte above 127 as the
// character the page shows; the bytes below (text, controls, escape
// sequences) as they are.
std::string Cp437TextInUtf8(std::string_view bytes);

}  // namespace kelvorin
