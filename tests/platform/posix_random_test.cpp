#include <gtest/gtest.h>

#include "platform/posix.h"

namespace kelvorin::testing {
namespace {

// The door reseeds from the seconds since midnight, which a caller can read
// off the log. The same seed still gives the same run within one door, but
// no other door, and so no caller, can foresee it.
TEST(PosixRandomTest, AKnownSeedForetellsNothing) {
  auto one = MakePosixRandom();
  auto other = MakePosixRandom();
  one->Reseed(50400);
  const double first = one->Next();
  one->Reseed(50400);
  EXPECT_EQ(one->Next(), first);
  int same = 0;
  for (int seed = 50400; seed < 50410; ++seed) {
    one->Reseed(seed);
    other->Reseed(seed);
    if (one->Next() == other->Next()) ++same;
  }
  EXPECT_EQ(same, 0);
}

}  // namespace
}  // namespace kelvorin::testing
