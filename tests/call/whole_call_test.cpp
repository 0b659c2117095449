#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class WholeCallTest : public DoorTest {};

TEST_F(WholeCallTest, DepositOfTenAndQuitSavesAccountLogAndTime) {
  WriteQuickbbs();
  Type("\rD10\rYQ");
  EXPECT_EQ(Run(), 0);
  auto records = Records(AccountBytes());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(TrimRight(records[0].name), "JOHN SMITH");
  EXPECT_EQ(records[0].balance, 10);
  auto log = LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "12-23-2026");
  EXPECT_EQ(log[1].substr(8), " JOHN SMITH                          DEPOSIT   10");
  std::string exitinfo = ReadFile(BoardFile("EXITINFO.BBS"));
  ASSERT_EQ(exitinfo.size(), 453u);
  // 45 + 1 from the drop file, one minute counted, 10 deposited: 35 left.
  EXPECT_EQ(static_cast<std::uint8_t>(exitinfo[435]), 35);
  EXPECT_EQ(static_cast<std::uint8_t>(exitinfo[387]), 10 + 1 + 10);
}

}  // namespace
}  // namespace kelvorin::testing
