/*
 * Checks how text turns into numbers: NumberValue reads and rounds into 64 bits, ReadNumber and
 * ToInt32 narrow the range, and CompareDigits orders digit strings too long for either.
 */
#include "door/numbers.h"

#include <gtest/gtest.h>

#include "errors/errors.h"

namespace kelvorin {
namespace {

// A tie goes to the even neighbour, 2.5 to 2 and 3.5 to 4, but 2.51 is past the tie and gives 3.
TEST(NumberValueTest, ReadsTheLeadingNumberRoundingHalvesToEven) {
  struct Case {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"45", 45},  {"  45 minutes", 45}, {"", 0},      {"abc", 0},   {"-7", -7},
      {"+3", 3},   {"2.5", 2},           {"3.5", 4},   {"12.5", 12}, {"13.5", 14},
      {"2.51", 3}, {"2.49", 2},          {"-2.5", -2}, {"0005", 5},  {"19200 BAUD", 19200},
      {".5", 0},   {"1.5x", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberValue(c.text), c.value) << c.text;
}

TEST(NumberValueTest, SixteenBitRangeIsCheckedWithOverflow) {
  EXPECT_EQ(ReadNumber("32767"), 32767);
  EXPECT_EQ(ReadNumber("-32768"), -32768);
  // The first two lie one step outside the range, and the last is too long even for 64 bits.
  for (const char* text : {"32768", "-32769", "40000", "99999999999999999999999"}) {
    try {
      ReadNumber(text);
      ADD_FAILURE() << text;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.code, 6) << text;
    }
  }
  EXPECT_EQ(ToInt32(NumberValue("115200")), 115200);
}

TEST(CompareDigitsTest, ComparesAmountsOfAnyLengthExactly) {
  EXPECT_EQ(CompareDigits("0005", 5), 0);
  EXPECT_LT(CompareDigits("29999", 30000), 0);
  EXPECT_GT(CompareDigits("30001", 30000), 0);
  EXPECT_GT(CompareDigits(std::string(70, '9'), 30000), 0);
  EXPECT_EQ(CompareDigits("000", 0), 0);
  EXPECT_GT(CompareDigits("1", -5), 0);
}

}  // namespace
}  // namespace kelvorin
