// kelvorin --local: a call on the sysop's terminal without a board, on the
// real bank, with deposits and withdrawals closed.
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class LocalCallTest : public DoorTest {};

TEST_F(LocalCallTest, ACallOnTheRealBankWithDepositsClosed) {
  Accounts(RecordBytes("MARY JONES", 9) + RecordBytes("SAM SYSOP", 40));
  Press("\r", 1);
  Press("D", 2);
  Press("Q", 5);
  World().snapshotAt = At(4);
  EXPECT_EQ(RunTail("--local Sam Sysop /G100"), 0);
  ASSERT_TRUE(World().snapshot);
  World().screen = *World().snapshot;
  const std::string screen = ScreenText();
  EXPECT_NE(screen.find("A local test has no board: deposits and withdrawals are closed"), std::string::npos) << screen;
  // The bank is the working directory's; the scratch directory is gone.
  EXPECT_EQ(Records(AccountBytes()).size(), 2u);
  EXPECT_EQ(Records(AccountBytes())[1].balance, 40);
  ASSERT_EQ(World().scratchDirectories.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(World().scratchDirectories[0]));
  EXPECT_EQ(WireText(), "");
}

// The switches as the sysop typed them: the scratch directory's path
// (under /tmp, /T...) is no switch.
TEST_F(LocalCallTest, TheSwitchesAreTakenAsTyped) {
  Accounts(RecordBytes("JOHN SMITH", 40));
  Press("\r", 1);
  Press("B", 2);
  Press("Q", 5);
  World().snapshotAt = At(4);
  EXPECT_EQ(RunTail("--local John Smith /G100 /L5 /T5"), 0);
  ASSERT_TRUE(World().snapshot);
  World().screen = *World().snapshot;
  EXPECT_NE(ScreenText().find("They sell for 5 each"), std::string::npos) << ScreenText();
}

TEST_F(LocalCallTest, WithoutATerminalItSaysWhyAndEnds) {
  World().screenShown = false;
  EXPECT_EQ(RunTail("--local"), 1);
  EXPECT_EQ(World().errorOutput, "Kelvorin: kelvorin --local runs on the sysop's terminal, and there is none\n");
  EXPECT_TRUE(World().scratchDirectories.empty());
}

}  // namespace
}  // namespace kelvorin::testing
