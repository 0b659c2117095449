/*
 * Checks the text ErrorText returns for known codes and for codes without a message of their own.
 */
#include "errors/error_text.h"

#include <gtest/gtest.h>

namespace kelvorin::testing {
namespace {

// Codes without a message fall back by range: 0, negatives, 65 and 66 are "not recognized", low
// ones such as 22 "not defined", and 77, 81 and 200 "Advanced". The rows at 77 and 81 pin both
// edges of the door's own codes, 78 to 80.
TEST(ErrorTextTest, Descriptions) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "Error Code not recognized"},
      {-1, "Error Code not recognized"},
      {65, "Error Code not recognized"},
      {66, "Error Code not recognized"},
      {1, "Error Code not defined"},
      {22, "Error Code not defined"},
      {60, "Error Code not defined"},
      {6, "Overflow"},
      {53, "File Not Found"},
      {62, "Programmer Error - Input Past end of file"},
      {77, "Advanced Error Code not defined"},
      {200, "Advanced Error Code not defined"},
      {78, "Kelvorin.DAT file Corrupt.  Restore it from Kelvorin.BAK"},
      {79, "The drop files name two different callers"},
      {80, "A drop file holds a number or a time that is none"},
      {81, "Advanced Error Code not defined"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace kelvorin::testing
