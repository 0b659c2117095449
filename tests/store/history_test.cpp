// The bank's history: a month's file that keeps every day's transactions
// with their node and other account, and the sysop's edits, while today's
// Kelvorin.LOG starts afresh each day as before.
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class HistoryTest : public DoorTest {
 protected:
  std::string History(const std::string& month = "2026-12") const {
    return ReadFile(WorkFile("Kelvorin-" + month + ".LOG"));
  }
};

TEST_F(HistoryTest, YesterdaysLinesStayWithTheirNodeAndBorrower) {
  Accounts(RecordBytes("JOHN SMITH", 20) + RecordBytes("MARY JONES", 0));
  WriteQuickbbs();
  World().settings["KELVORIN_NODE"] = "3";
  Type("\rD5\rYLMARY JONES\r4\rYQ");
  ASSERT_EQ(Run(), 0);
  const std::string dayOne = ReadFile(WorkFile("Kelvorin.LOG"));

  // The next day, on node 1 as its DORINFO1.DEF says.
  DoorHarness next;
  next.Accounts(AccountBytes());
  next.WriteQuickbbs();
  next.WriteFile(next.WorkFile("Kelvorin.LOG"), dayOne);
  next.WriteFile(next.WorkFile("Kelvorin-2026-12.LOG"), History());
  next.World().day = 24;
  next.Type("\rD1\rYQ");
  ASSERT_EQ(next.Run(), 0);

  EXPECT_EQ(next.ReadFile(next.WorkFile("Kelvorin-2026-12.LOG")),
            "2026-12-23\t14:00:01\tnode 3\tJOHN SMITH\tDEPOSIT\t5\n"
            "2026-12-23\t14:00:03\tnode 3\tJOHN SMITH\tLENT OUT\t4\tMARY JONES\n"
            "2026-12-24\t14:00:01\tnode 1\tJOHN SMITH\tDEPOSIT\t1\n");
  // Today's file holds today alone, in its own format.
  const std::string today = next.ReadFile(next.WorkFile("Kelvorin.LOG"));
  EXPECT_TRUE(today.starts_with("12-24-2026\r\n")) << today;
  EXPECT_EQ(today.find("LENT OUT"), std::string::npos);
  EXPECT_NE(today.find(" JOHN SMITH                          DEPOSIT   1\r\n"), std::string::npos) << today;
}

TEST_F(HistoryTest, AHalfLineLeftByAPowerCutIsTakenOffBeforeTheNext) {
  Accounts(RecordBytes("JOHN SMITH", 20));
  WriteQuickbbs();
  WriteFile(WorkFile("Kelvorin-2026-12.LOG"), "2026-12-22\t09:00:00\tnode 2\tMARY JONES\tDEPOSIT\t7\n2026-12-2");
  Type("\rD5\rYQ");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(History(),
            "2026-12-22\t09:00:00\tnode 2\tMARY JONES\tDEPOSIT\t7\n"
            "2026-12-23\t14:00:01\tnode 1\tJOHN SMITH\tDEPOSIT\t5\n");
}

TEST_F(HistoryTest, TheSettingKeepsTheMonthsItsDaysReach) {
  for (const char* month : {"2026-08", "2026-10", "2026-11", "2026-12"})
    WriteFile(WorkFile(std::string("Kelvorin-") + month + ".LOG"), "x\n");
  WriteFile(WorkFile("Kelvorin.LOG"), "12-22-2026\r\n");
  World().settings["KELVORIN_HISTORY_DAYS"] = "40";  // back to November 13th
  WriteQuickbbs();
  Type("\rQ");
  ASSERT_EQ(Run(), 0);
  EXPECT_FALSE(Exists(WorkFile("Kelvorin-2026-08.LOG")));
  EXPECT_FALSE(Exists(WorkFile("Kelvorin-2026-10.LOG")));
  EXPECT_TRUE(Exists(WorkFile("Kelvorin-2026-11.LOG")));
  EXPECT_TRUE(Exists(WorkFile("Kelvorin-2026-12.LOG")));
}

// The purchase that fills the lottery draws it: the history says where the
// pot went, beside the ticket's line.
TEST_F(HistoryTest, TheDrawsPrizeGoesInWithItsWinner) {
  Accounts(RecordBytes("JOHN SMITH", 20, 0, 1) + RecordBytes("MARY JONES", 0, 1, 1));
  WriteQuickbbs();
  World().randomValue = 0.9;  // the second of the two tickets in record order: Mary's
  Type("\rBYQ");
  ASSERT_EQ(Run("/L2 /T10"), 0);
  EXPECT_EQ(History(),
            "2026-12-23\t14:00:01\tnode 1\tJOHN SMITH\tLOTTERY\t10\n"
            "2026-12-23\t14:00:01\tnode 1\tMARY JONES\tLOTTERY PRIZE\t20\n");
}

// A local test on the sysop's terminal is "local" in the history, and a
// caller new to the bank who commits nothing of their own gets no account.
TEST_F(HistoryTest, ALocalTestIsLocalAndOpensNoAccountForALookAround) {
  Accounts(RecordBytes("MARY JONES", 9));
  Press("\r", 1);
  Press("S", 2);
  Press("X", 4);
  Press("Q", 6);
  EXPECT_EQ(RunTail("--local New Comer /T5"), 0);
  EXPECT_EQ(AccountBytes(), RecordBytes("MARY JONES", 9));
  EXPECT_NE(History().find("\tlocal\tNew Comer\tViewed Client List\t"), std::string::npos) << History();
}

}  // namespace
}  // namespace kelvorin::testing
