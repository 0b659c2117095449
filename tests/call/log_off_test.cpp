/*
 * Checks how a call ends after Quit: the caller's screen is wiped, the accounts and the new board
 * time are saved, and the farewell is sent. The tests cover a caller with ANSI, one without, and a
 * line that drops halfway, where the log-off runs again on the local screen. They compare the end
 * of the wire text or search it, because the banner and menu come before.
 */
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class LogOffTest : public DoorTest {};

// The prompt "[John] Transaction: " is 20 columns and "Quit" 4 more, so moving left by 25 is
// enough to reach the left edge. 79 blanks then overwrite the row, and 79 steps left bring the
// cursor back.
TEST_F(LogOffTest, AnsiCallerScreenIsErasedLineByLineThenCleared) {
  WriteQuickbbs();
  Type("\rQ");
  EXPECT_EQ(Run(), 0);
  // "Quit" is echoed behind the prompt, on row 19 of the screen.
  const std::string expected = "Quit" ESC "25D" + std::string(79, ' ') + ESC "79D" +
                               [] {
                                 // Rows 4 to 19 give 16 steps, each going up one row and erasing
                                 // it, so from row 19 the last row erased is row 3.
                                 std::string up;
                                 for (int row = 4; row <= 19; ++row) up += ESC "1A" ESC "K";
                                 return up;
                               }() +
                               "\x0c\r\n\r" ESC "1;32mQuit\r\n\r\r\n\r" ESC "1;31mSaving Account Data... " ESC
                               "1;33mDone\r\n\r" ESC "1;31mSaving New Board Time... " ESC "1;33mDone\r\n\r\r\n\r" ESC
                               "1;32mKelvorin v1.41 - a time bank door of the Kelvorin project\r\n\rThank you for "
                               "banking with us\r\n\r\r\n\r" ESC
                               "1;33mReturning you to the bulletin board from this door\r\n\r\r\n\r";
  // Must stay an ASSERT: with a shorter wire the subtraction below would wrap around and substr
  // would throw.
  ASSERT_GE(WireText().size(), expected.size());
  EXPECT_EQ(WireText().substr(WireText().size() - expected.size()), expected);
  EXPECT_EQ(World().screen.cursorTop, 7);
  EXPECT_EQ(World().screen.cursorBottom, 7);
  EXPECT_FALSE(World().lineOpen);
}

TEST_F(LogOffTest, CallerWithoutAnsiGetsTheFormFeedAlone) {
  Dorinfo d;
  d.graphics = "0";
  WriteQuickbbs(d);
  Type("\rQ");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(WireText().find('\x1b'), std::string::npos);
  EXPECT_NE(WireText().find("Quit\x0c\r\n\rQuit\r\n\r"), std::string::npos);
}

TEST_F(LogOffTest, HangUpDuringLogOffStartsItAgainOnTheLocalScreen) {
  WriteQuickbbs();
  Type("\rD5\rYQ");
  World().hangUpAt = At(4.5);  // while the caller's screen is erased
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(WireText().find("Saving Account Data"), std::string::npos);
  EXPECT_NE(ScreenText().find("Saving New Board Time... Done"), std::string::npos);
  // The log-off started twice but the deposit counts once: 0 + 5 in the bank, 45 - 5 = 40 on the
  // board.
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 5);
  EXPECT_EQ(static_cast<std::uint8_t>(ReadFile(BoardFile("EXITINFO.BBS"))[435]), 40);
}

}  // namespace
}  // namespace kelvorin::testing
