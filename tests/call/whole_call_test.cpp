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

TEST_F(WholeCallTest, PcboardCallWritesPcboardSysBack) {
  std::string sys = PcboardSys{"mary jones", 'Y'}.Bytes();
  sys[54] = 7, sys[61] = 8;
  WriteFile(BoardFile("PCBOARD.SYS"), sys);
  WriteFile(BoardFile("PCBOARD.DAT"), PcboardDat("PCB BOARD", "pat sysop"));
  Type("\rD10\rYQ");
  EXPECT_EQ(Run("/PCB14"), 0);
  EXPECT_EQ(TrimRight(Row(1)).substr(32), "Kelvorin v1.41                     PCBoard 14.x");
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 10);
  EXPECT_EQ(TrimRight(Records(AccountBytes()).at(0).name), "MARY JONES");
  std::string expected = sys;
  expected[54] = 0, expected[55] = 0;
  expected[61] = 20, expected[62] = 0;  // 30 + 1 - 1 counted - 10 deposited
  expected[109] = 20, expected[110] = 0;
  EXPECT_EQ(ReadFile(BoardFile("PCBOARD.SYS")), expected);
  EXPECT_NE(PlainWire().find("MANAGER PAT SYSOP"), std::string::npos);
  EXPECT_NE(PlainWire().find("[Mary] Transaction: "), std::string::npos);
}

}  // namespace
}  // namespace kelvorin::testing
