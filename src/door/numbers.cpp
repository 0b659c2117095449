/*
 * Turns text into integers and integers into text. NumberValue parses in 64 bits and clamps huge
 * input instead of failing; the narrowing functions then raise the overflow error. CompareDigits
 * works on the text itself, so digit strings of any length compare exactly.
 */
#include "door/numbers.h"

#include <algorithm>

#include "errors/errors.h"

namespace kelvorin {

namespace {
// Ten times this plus a digit still fits in 64 bits, so the digit loop cannot overflow.
constexpr std::int64_t kSaturation = std::int64_t{1} << 40;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::int64_t NumberValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t whole = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) whole = std::min(kSaturation, whole * 10 + (text[i] - '0'));
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    std::string_view fraction = text.substr(start, i - start);
    if (!fraction.empty()) {
      bool rest = std::any_of(fraction.begin() + 1, fraction.end(), [](char c) { return c != '0'; });
      char first = fraction[0];
      // "2.5" gives 2 and "3.5" gives 4, but "2.51" gives 3, since a nonzero digit follows the 5.
      if (first > '5' || (first == '5' && (rest || whole % 2 == 1))) ++whole;
    }
  }
  return negative ? -whole : whole;
}

std::int16_t ToInt16(std::int64_t value) {
  if (value < INT16_MIN || value > INT16_MAX) Raise(kOverflow);
  return static_cast<std::int16_t>(value);
}

std::int32_t ToInt32(std::int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) Raise(kOverflow);
  return static_cast<std::int32_t>(value);
}

std::int16_t ReadNumber(std::string_view text) { return ToInt16(NumberValue(text)); }

int MinutesSinceMidnight(std::string_view hhmm) {
  std::string text(hhmm.substr(0, std::min<std::size_t>(hhmm.size(), 5)));
  // Padding keeps both substr calls in range; "09:30" gives 9 * 60 + 30 = 570.
  text.resize(5, ' ');
  return static_cast<int>(NumberValue(text.substr(0, 2)) * 60 + NumberValue(text.substr(3, 2)));
}

std::string ShowNumber(std::int64_t value) { return std::to_string(value); }

int CompareDigits(std::string_view digits, std::int64_t bound) {
  std::size_t first = digits.find_first_not_of('0');
  std::string_view significant = first == std::string_view::npos ? "" : digits.substr(first);
  if (bound < 0) return 1;
  // Zero becomes empty text, as stripped digits do, so "000" equals 0; at equal lengths text order
  // is number order.
  std::string b = bound == 0 ? "" : std::to_string(bound);
  if (significant.size() != b.size()) return significant.size() < b.size() ? -1 : 1;
  int c = significant.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string ShowNumberIn(std::int64_t value, std::size_t width) {
  const std::string shown = ShowNumber(value);
  // Without the test the unsigned subtraction would wrap for a number wider than `width`.
  return std::string(width > shown.size() ? width - shown.size() : 0, ' ') + shown;
}

std::string ShowMinutes(std::int64_t minutes) { return ShowNumber(minutes) + (minutes == 1 ? " minute" : " minutes"); }

}  // namespace kelvorin
