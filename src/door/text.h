#pragma once
// Texts as the door compares and shows them: code page 437 bytes, blanks
// as padding.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

std::string UpperCase(std::string text);
std::string Trim(std::string_view text);
// The words of a command line: what stands between blanks.
std::vector<std::string> Words(std::string_view text);
// The text with every control byte (0 to 31, and 127) taken out: what a
// board or an old file holds goes to callers' screens and the log as text,
// never as an escape sequence, a bell or a line of its own.
std::string WithoutControlBytes(std::string_view text);

// The text with its ANSI escape sequences taken out.
std::string WithoutEscapes(std::string_view text);

// The text's bytes, as files take them.
inline std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Cut or padded with blanks to `width`.
std::string PadTo(std::string_view text, std::size_t width);

// The clock's MM-DD-YYYY as YYYY-MM-DD, appended; a date of another shape as it is.
void AppendIsoDate(std::string& line, const std::string& date);

}  // namespace kelvorin
