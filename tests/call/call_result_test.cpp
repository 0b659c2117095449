// KELVORIN.RES: what the call moved between the board's time and the bank,
// for a script of the board, current after every deposit and withdrawal.
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class CallResultTest : public DoorTest {
 protected:
  CallResultTest() { WriteQuickbbs(); }
  std::string Result() const { return ReadFile(BoardFile("KELVORIN.RES")); }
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
    std::filesystem::remove(BoardFile("KELVORIN.RES"));
    WriteQuickbbs();
    Accounts(RecordBytes("JOHN SMITH", 50));
    World().wire.clear();
    World().now = Seconds(14 * 3600);
    Type(c.keys);
    EXPECT_EQ(Run(), 0) << c.keys;
    EXPECT_EQ(Result(), Expected(c.moved, c.left, c.used)) << c.keys;
    EXPECT_FALSE(std::filesystem::exists(BoardFile("KELVORIN.RE$")));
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

}  // namespace
}  // namespace kelvorin::testing
