#pragma once
// Numbers as the door reads and shows them.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvorin {

// The leading decimal number of `text` (blanks skipped, an optional sign,
// digits, an optional fraction), rounded to the nearest integer with halves
// going to the even neighbour; 0 when there is no number. Saturates far
// outside the 32-bit range, so range checks still fail.
std::int64_t NumberValue(std::string_view text);

// Error 6 ("Overflow") outside the signed 16-bit range.
std::int16_t ToInt16(std::int64_t value);
// Error 6 outside the signed 32-bit range (connection speeds).
std::int32_t ToInt32(std::int64_t value);

// NumberValue then ToInt16.
std::int16_t ReadNumber(std::string_view text);

// The minutes since midnight of a time of day written HH:MM (seconds after
// it do not count); a short text reads as blanks where it ends.
int MinutesSinceMidnight(std::string_view hhmm);

// A number as shown: decimal, no blanks, "-" when negative.
std::string ShowNumber(std::int64_t value);
// The same, blanks before it to fill `width` columns.
std::string ShowNumberIn(std::int64_t value, std::size_t width);
// "1 minute", "12 minutes".
std::string ShowMinutes(std::int64_t minutes);

// Compares a string of decimal digits (leading zeros allowed, any length)
// with a bound, exactly: negative, zero or positive as digits < = > bound.
int CompareDigits(std::string_view digits, std::int64_t bound);

}  // namespace kelvorin
