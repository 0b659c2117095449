// The day before's copy of the accounts.
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

// The day before's last good accounts, beside them, to restore a damaged
// file from.
class DayBeforesCopyTest : public DoorTest {
 protected:
  int CallOn(int day, const std::string& keys = "\rQ") {
    World().day = day;
    WriteQuickbbs();
    Type(keys);
    return Run();
  }
};

TEST_F(DayBeforesCopyTest, TheDaysFirstCallKeepsTheDayBeforesAccounts) {
  const std::string yesterday = RecordBytes("JOHN SMITH", 20) + RecordBytes("MARY JONES", 7);
  Accounts(yesterday);
  WriteFile(WorkFile("Kelvorin.LOG"), "12-22-2026\r\n");
  ASSERT_EQ(CallOn(23, "\rD5\rYQ"), 0);
  EXPECT_EQ(ReadFile(WorkFile("Kelvorin.BAK")), yesterday);
  // The day's later calls leave it.
  ASSERT_EQ(CallOn(23, "\rD1\rYQ"), 0);
  EXPECT_EQ(ReadFile(WorkFile("Kelvorin.BAK")), yesterday);
  // The next day's first call keeps the day's last state.
  const std::string dayBefore = AccountBytes();
  ASSERT_EQ(CallOn(24), 0);
  EXPECT_EQ(ReadFile(WorkFile("Kelvorin.BAK")), dayBefore);
}

TEST_F(DayBeforesCopyTest, ADamagedFileLeavesTheLastGoodCopy) {
  const std::string good = RecordBytes("JOHN SMITH", 20);
  WriteFile(WorkFile("Kelvorin.BAK"), good);
  Accounts(good + "x");
  World().screenShown = false;
  EXPECT_EQ(CallOn(23), 1);
  EXPECT_EQ(ReadFile(WorkFile("Kelvorin.BAK")), good);
  EXPECT_EQ(AccountBytes(), good + "x");
}

}  // namespace
}  // namespace kelvorin::testing
