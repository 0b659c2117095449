/*
 * Compares typed amounts with their bounds as digits, so an overlong number is refused before
 * AmountValue narrows it to 16 bits.
 */
#include "bank/rules.h"

#include "door/numbers.h"

namespace kelvorin {

bool AmountAbove(const std::string& digits, std::int64_t bound) { return CompareDigits(digits, bound) > 0; }

std::int16_t AmountValue(const std::string& digits) { return ToInt16(NumberValue(digits)); }

Refusal CheckTransfer(const std::string& digits, std::int64_t source, std::int64_t target) {
  if (AmountAbove(digits, source)) return Refusal::TooLittle;
  // A target of 29990 has room for 10, so 11 is refused.
  if (AmountAbove(digits, MinuteCeiling - target)) return Refusal::OverCeiling;
  return Refusal::None;
}

}  // namespace kelvorin
