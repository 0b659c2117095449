// KELVORIN.RES: what the call moved between the board's time and the bank,
// for a script of the board, current after every deposit and withdrawal.
#include "errors/errors.h"
#include "support/door_fixture.h"
#include "support/forwarding_files.h"

namespace kelvorin::testing {
namespace {

// A node directory where the call's result cannot be written.
struct NoResult : ForwardingFiles {
  int code;
  explicit NoResult(Files& real, int why = kPermissionDenied) : ForwardingFiles(real), code(why) {}
  int Open(const std::string& name, FileAccess access) override {
    if (name.find("KELVORIN.RE") != std::string::npos) Raise(code);
    return real_.Open(name, access);
  }
};

class CallResultTest : public DoorTest {
 protected:
  CallResultTest() { WriteQuickbbs(); }
  std::string Result() const { return ReadFile(BoardFile("KELVORIN.RES")); }
  // Synchronet runs the door on DOOR32.SYS under its companion, whose
  // token for this call (node 1, John Smith) is `token`.
  void UnderTheCompanion(const std::string& token) {
    Remove(BoardFile("EXITINFO.BBS"));
    Remove(BoardFile("DORINFO1.DEF"));
    WriteFile(BoardFile("DOOR32.SYS"), "0\n-1\n38400\nSynchronet 3.22\n1\nJohn Smith\njs\n10\n40\n1\n1\n");
    WriteFile(BoardFile("KELVORIN.CMP"), token);
    World().settings["SBBSNODE"] = board.path.string();
    World().settings["SBBSNNUM"] = "1";
  }
  static std::string Expected(int moved, int left, int used) {
    return "name=JOHN SMITH\nkind=QuickBBS 2.0x\nmoved=" + std::to_string(moved) + "\nleft=" + std::to_string(left) +
           "\nused=" + std::to_string(used) + "\n";
  }
};

TEST_F(CallResultTest, DepositsAndWithdrawalsNet) {
  struct Case {
    const char* keys;
    int moved;
    int left;
    int used;
  } cases[] = {
      // 45 + 1 minutes on the drop file, 10 used before the door.
      {"\rQ", 0, 45, 11},  // one minute counted at the end
      {"\rD10\rYQ", 10, 36, 20},
      {"\rW20\rYQ", -20, 66, -10},
      {"\rD10\rYW4\rYQ", 6, 40, 16},
  };
  for (const Case& c : cases) {
    Remove(BoardFile("KELVORIN.RES"));
    WriteQuickbbs();
    Accounts(RecordBytes("JOHN SMITH", 50));
    World().wire.clear();
    World().now = Seconds(14 * 3600);
    Type(c.keys);
    EXPECT_EQ(Run(), 0) << c.keys;
    EXPECT_EQ(Result(), Expected(c.moved, c.left, c.used)) << c.keys;
    EXPECT_FALSE(Exists(BoardFile("KELVORIN.RE$")));
  }
}

// A call that never reaches its end still leaves the result of every move:
// the file is written with each deposit, in the same commit.
TEST_F(CallResultTest, CurrentAfterEachMoveAndAfterAHangUp) {
  std::string afterDeposit;
  World().events.emplace_back(At(5), [&] { afterDeposit = Result(); });
  World().hangUpAt = At(8);
  Type("\rD10\rY");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(afterDeposit, Expected(10, 35, 21));
  EXPECT_NE(Result().find("moved=10\n"), std::string::npos);
}

// Where the result is all the board gets (Synchronet's companion runs the
// door on DOOR32.SYS), it is the drop file of the commit: there at once.
TEST_F(CallResultTest, UnderTheSynchronetCompanionTheResultIsTheBoardsFile) {
  UnderTheCompanion("node=1\r\nname=John Smith\r\nalias=js\r\n");
  std::string afterDeposit;
  World().events.emplace_back(At(5), [&] { afterDeposit = Result(); });
  Type("\rD10\rY");
  Type("Q", 6);
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(afterDeposit.find("kind=DOOR32.SYS\nmoved=10\n"), std::string::npos) << afterDeposit;
  EXPECT_NE(Result().find("moved=10\n"), std::string::npos);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 10);
}

// A caller exempt from Synchronet's time limit keeps the per-call limit
// whatever is deposited: the companion says so in its token, and the door
// tells the caller their time is unlimited, not that the board keeps a clock.
TEST_F(CallResultTest, UnderTheSynchronetCompanionAnExemptCallerIsToldTheirTimeIsUnlimited) {
  UnderTheCompanion("node=1\r\nname=John Smith\r\nalias=js\r\nexempt=yes\r\n");
  Type("\rD");
  Type("Q", 4);
  EXPECT_EQ(Run(), 0);
  const std::string wire = PlainWire();
  EXPECT_NE(wire.find("Your time here is unlimited: deposits and withdrawals are closed"), std::string::npos) << wire;
  EXPECT_EQ(wire.find("keeps its own clock"), std::string::npos);
  EXPECT_NE(Result().find("moved=0\n"), std::string::npos) << Result();
}

// Where the drop file carries the time, a result that cannot be written
// stops nothing: the deposit stands, and no journal is left to finish.
TEST_F(CallResultTest, AResultThatCannotBeWrittenStopsNothingWhereTheDropFileCarriesTheTime) {
  NoResult noResult(*fake->files);
  door.platform.files = &noResult;
  Type("\rD10\rYQ");
  EXPECT_EQ(Run(), 0) << ScreenText();
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 10);
  EXPECT_EQ(Int16In(ReadFile(BoardFile("EXITINFO.BBS")), 435), 35);
  EXPECT_FALSE(JournalToFinish(WorkFile("KELVORIN.JNL")));
  EXPECT_FALSE(Exists(BoardFile("KELVORIN.RES")));
}

// Under the companion the result is the board's only news of a move, even
// beside the QuickBBS pair: a result that cannot be written leaves the
// bank and the board as they were, and the report gives the directory's
// own reason (the companion removed the last result, so there is nothing
// to write into in place).
TEST_F(CallResultTest, UnderTheCompanionAResultThatCannotBeWrittenChangesNothing) {
  for (const int code : {kPermissionDenied, kDiskFull}) {
    NoResult noResult(*fake->files, code);
    WriteQuickbbs();
    Accounts("");
    WriteFile(BoardFile("KELVORIN.CMP"), "node=1\r\nname=John Smith\r\nalias=js\r\n");
    World().settings["SBBSNODE"] = board.path.string();
    World().settings["SBBSNNUM"] = "1";
    const std::string exitinfo = ReadFile(BoardFile("EXITINFO.BBS"));
    door.platform.files = &noResult;
    Type("\rD10\rYQ");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(ScreenText().find("Code #" + std::to_string(code) + ")"), std::string::npos) << ScreenText();
    EXPECT_EQ(Records(AccountBytes()).at(0).balance, 0);
    EXPECT_EQ(ReadFile(BoardFile("EXITINFO.BBS")), exitinfo);
    EXPECT_FALSE(JournalToFinish(WorkFile("KELVORIN.JNL")));
  }
}

}  // namespace
}  // namespace kelvorin::testing
