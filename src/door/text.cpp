/*
 * Small helpers that work byte by byte and without a locale, so code page 437 bytes above 127 pass
 * through unchanged. Only the blank counts as padding or as a separator; a tab is text.
 */
#include "door/text.h"

#include <algorithm>

namespace kelvorin {

std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  for (std::size_t at = text.find_first_not_of(' '); at != std::string_view::npos;
       at = text.find_first_not_of(' ', at)) {
    // After the last word find gives npos, the largest value, and min turns it into the text's
    // end.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string WithoutControlBytes(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    // Where char is signed, an accented letter would be negative and dropped as a control byte.
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) clean.push_back(c);
  }
  return clean;
}

std::string WithoutEscapes(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips to the first byte from A to z other than "[", which the loop then steps over:
    // ESC[1;31mHi leaves Hi. An unfinished sequence takes the rest of the text.
    if (text[i] == '\x1b') {
      while (i < text.size() && !(text[i] >= 'A' && text[i] <= 'z' && text[i] != '[')) ++i;
      continue;
    }
    plain.push_back(text[i]);
  }
  return plain;
}

std::string PadTo(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(width, text.size())));
  out.resize(width, ' ');
  return out;
}

void AppendIsoDate(std::string& line, const std::string& date) {
  // A shorter date would make append throw or cut the parts short.
  if (date.size() < 10) {
    line += date;
    return;
  }
  line.append(date, 6, 4).append(1, '-').append(date, 0, 2).append(1, '-').append(date, 3, 2);
}

}  // namespace kelvorin
