// EleBBS on Linux, as its own code writes its files: dorinfo1.def with LF
// line ends and min(time limit, 32767) minutes, 32767 meaning unlimited;
// exitinfo.bbs in RemoteAccess 2.x's layout. On a hang-up its handler saves
// the user record it held before the door and erases exitinfo.bbs.
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class EleBbsTest : public DoorTest {
 protected:
  void WriteEleBbs(const std::string& minutesLeft) {
    Dorinfo d;
    d.board = "ELEBBS";
    d.callerFirst = "JANE";
    d.callerLast = "DOE";
    d.graphics = "3";  // Avatar/0+
    d.minutesLeft = minutesLeft;
    std::string text = d.Text();
    std::erase(text, '\r');
    WriteFile(BoardFile("dorinfo1.def"), text);
    WriteFile(BoardFile("exitinfo.bbs"), RemoteAccessExitinfo("Jane Doe", 15, "14:00", 45));
  }
  bool LogHas(const std::string& text) const {
    for (const std::string& line : LogLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

// EleBBS's unlimited time is no overflow: the call runs, its deposits and
// withdrawals closed, and the sysop told why.
TEST_F(EleBbsTest, ACallerWithUnlimitedTimeRunsACallWithDepositsClosed) {
  WriteEleBbs("32767");
  Accounts(RecordBytes("JANE DOE", 20));
  Type("\rD");
  Type("W", 3);
  Type("Q", 5);
  EXPECT_EQ(Run(), 0) << ScreenText();
  EXPECT_NE(PlainWire().find("Your time here is unlimited: deposits and withdrawals are closed"), std::string::npos);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 20);
  // Its file as EleBBS wrote it: 32767 stays 32767, and no minute of the board's own is charged.
  EXPECT_EQ(ReadFile(BoardFile("exitinfo.bbs")), RemoteAccessExitinfo("Jane Doe", 15, "14:00", 45));
  EXPECT_FALSE(LogHas("DEPOSIT"));
  EXPECT_NE(World().errorOutput.find("JANE DOE has unlimited time on the board"), std::string::npos)
      << World().errorOutput;
}

// A hang-up after a deposit: EleBBS keeps the time it had before the door
// and erases the drop file, so the bank puts the deposit back, in one
// commit, and says so.
TEST_F(EleBbsTest, AHangUpAfterADepositLeavesTheBankAsBeforeTheCall) {
  WriteEleBbs("30");
  Accounts(RecordBytes("JANE DOE", 20));
  Type("\rD10\rY");
  Type("W3\rY", 5);
  World().events.emplace_back(At(9), [&] { Remove(BoardFile("exitinfo.bbs")); });
  World().hangUpAt = At(9);
  EXPECT_EQ(Run(), 0) << ScreenText();
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 20);
  EXPECT_TRUE(LogHas("DEPOSIT"));
  EXPECT_TRUE(LogHas("WITHDRAWL"));
  EXPECT_TRUE(LogHas(" UNDONE    7"));
  EXPECT_FALSE(Exists(BoardFile("exitinfo.bbs")));  // never written again
  EXPECT_FALSE(JournalToFinish(WorkFile("KELVORIN.JNL")));
  EXPECT_NE(World().errorOutput.find("net move of 7 minutes into the bank is undone"), std::string::npos)
      << World().errorOutput;
  // The call's result says what stands after the undo, not what the moves said.
  EXPECT_EQ(ReadFile(BoardFile("KELVORIN.RES")), "name=JANE DOE\nkind=RemoteAccess 2.x\nmoved=0\nleft=30\nused=16\n");
}

// EleBBS charges a minute of its own whenever a door writes its file back:
// a call that moved no minutes leaves it byte for byte as the board wrote
// it (and the board counts the door's minutes itself).
TEST_F(EleBbsTest, ACallThatMovedNothingLeavesExitinfoAsTheBoardWroteIt) {
  WriteEleBbs("30");
  Accounts(RecordBytes("JANE DOE", 20) + RecordBytes("JOHN SMITH", 0));
  const std::string asWritten = ReadFile(BoardFile("exitinfo.bbs"));
  Type("\rLJOHN SMITH\r5\rY");  // a lend moves minutes inside the bank only
  Type("Q", 95);                // a minute and more on line
  EXPECT_EQ(Run(), 0) << ScreenText();
  EXPECT_EQ(Records(AccountBytes()).at(1).balance, 5);
  EXPECT_EQ(ReadFile(BoardFile("exitinfo.bbs")), asWritten);
  EXPECT_NE(ReadFile(BoardFile("KELVORIN.RES")).find("moved=0\n"), std::string::npos);
}

// A call that ends in order keeps its moves: EleBBS reads them back.
TEST_F(EleBbsTest, AnOrderlyEndKeepsTheMoves) {
  WriteEleBbs("30");
  Accounts(RecordBytes("JANE DOE", 20));
  Type("\rD10\rY");
  Type("Q", 5);
  EXPECT_EQ(Run(), 0) << ScreenText();
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 30);
  EXPECT_EQ(Int16In(ReadFile(BoardFile("exitinfo.bbs")), 721), 26);  // 15 + 10 and the minute counted
}

}  // namespace
}  // namespace kelvorin::testing
