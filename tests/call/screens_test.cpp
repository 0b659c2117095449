// The logon banner and the menu screen, byte for byte.
#include "call/call_start.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class ScreensTest : public DoorTest {};

// The bytes of one menu pass of a remote ANSI call, entered with light
// magenta in force (after the banner's Enter prompt).
std::string RemoteMenu(const std::string& balance, const std::string& minutes, bool lottery, bool casino) {
  // The bytes must follow the door's order exactly, colour changes included: a colour is sent
  // where it changes and not repeated while it stays in force.
  std::string m = ESC "1;m\x0c\r\n\r" ESC "1;32mWelcome to the BBS Vemo Time Bank\r\n\r" ESC
                      "1;33m\r\n\rTHE BANK OF THE TEST BOARD\r\n\rMANAGER SAM SYSOP\r\n\r\r\n\r";
  m += ESC "1;31mBalance Presently " ESC "1;33m[" ESC "1;31m" + balance +
       ESC "1;33m]" ESC "1;31m Minutes in your account and " ESC "1;33m[" ESC "1;31m" + minutes +
       ESC "1;33m]" ESC "1;31m Minutes on hand\r\n\r";
  // No colour comes first here, because the balance line ended in red. This paragraph ends in red
  // too, so the entries below start from the same colour with or without the lottery.
  if (lottery)
    m += "\r\n\rThe local Lottery has " ESC "1;33m[" ESC "1;31m0" ESC "1;33m]" ESC
         "1;31m tickets out of it's wanted " ESC "1;33m[" ESC "1;31m50" ESC "1;33m]\r\n\r" ESC
         "1;31mSelling today at " ESC "1;33m[" ESC "1;31m10" ESC "1;33m]" ESC "1;31m Minutes a piece. Buy some.\r\n\r";
  m += "\r\n\r";
  std::string green = ESC "1;32m";  // the first entry changes from red to green
  // Captures green by reference, so clearing it lasts from one call to the next. Each entry's text
  // ends in green, and the next opening bracket therefore needs no colour of its own.
  auto entry = [&](char key, const std::string& text) {
    m += green + "(" ESC "1;33m" + std::string(1, key) + ESC "1;32m" + text + "\r\n\r";
    green.clear();
  };
  entry('D', ") Deposit time to Account");
  entry('W', ") Withdrawl from Account");
  entry('T', ") Show Today's Transactions");
  m += "\r\n\r";
  entry('L', ") Lend Time to Another User");
  if (lottery) entry('B', ") Buy a lottery ticket");
  if (casino) entry('G', ") Gamble in CASINO");
  entry('S', ") Show a list of this Bank's Clients");
  // The colours are the other way round from the entries above: yellow brackets and a green key.
  // The line ends in yellow, which is why the prompt after it has to set green again.
  m += "\r\n\r" ESC "1;33m(" ESC "1;32mQ" ESC "1;33m) Leave your bank\r\n\r\r\n\r";
  m += ESC "1;32m[" ESC "1;33mJohn" ESC "1;32m] Transaction: ";
  return m;
}

TEST_F(ScreensTest, RemoteAnsiBannerAndMenuByteForByte) {
  WriteQuickbbs();
  Type("\r");
  // Escape on the sysop's keyboard at second 10 ends the call, as no Q is typed. By then the menu
  // has been sent.
  Press("\x1b", 10);
  // There is no /T here, so the ticket price of 10 in RemoteMenu is the one the door uses when
  // none is given; 50 comes from /L50.
  Run("/L50 /G100");
  std::string expected = ESC "1;m";
  for (const std::string& line : LogonBanner(true)) expected += line + "\r\n\r";
  expected += ESC "1;35mPress [Enter] to Continue: \r\n\r";
  expected += RemoteMenu("0", "45", true, true);
  ASSERT_GE(WireText().size(), expected.size());
  // Just the start of the wire is compared, since the log-off's bytes follow the menu.
  EXPECT_EQ(WireText().substr(0, expected.size()), expected);
}

TEST_F(ScreensTest, MenuLinesFollowTheSwitchesAndFillTheWindowExactly) {
  WriteQuickbbs();
  Type("\r");
  Press("\x1b", 10);
  Run();
  std::string menu = RemoteMenu("0", "45", false, false);
  // The menu is searched for as one unbroken string, so a lottery paragraph, a B entry or a G
  // entry sent without its switch would break the match.
  EXPECT_NE(WireText().find(menu), std::string::npos);
}

TEST_F(ScreensTest, BannerFrameIsSixtySixColumnsIndentedBySix) {
  std::vector<std::string> plain = LogonBanner(false);
  ASSERT_EQ(plain.size(), 15u);
  EXPECT_EQ(plain[1], std::string(6, ' ') + "\xC9" + std::string(64, '\xCD') + "\xBB");
  EXPECT_EQ(plain[7], std::string(6, ' ') + "\xC8" + std::string(64, '\xCD') + "\xBC");
  for (int row = 2; row <= 6; ++row) {
    // 6 blanks, a side, 64 columns and a side make 72, which puts the sides at offsets 6 and 71.
    // The frame characters are one byte each, so size() counts columns.
    EXPECT_EQ(plain[static_cast<std::size_t>(row)].size(), 72u) << row;
    EXPECT_EQ(plain[static_cast<std::size_t>(row)].substr(6, 1), "\xBA");
    EXPECT_EQ(plain[static_cast<std::size_t>(row)].substr(71, 1), "\xBA");
  }
  for (int row = 3; row <= 6; ++row)
    for (char c : plain[static_cast<std::size_t>(row)].substr(7, 64))
      EXPECT_TRUE(c == ' ' || c == '\xDC' || c == '\xDB' || c == '\xDF');
  EXPECT_EQ(plain[9], std::string(9, ' ') + "A Time saving depository DOOR for QuickBBS 2.0x & PCBoard 14");
}

TEST_F(ScreensTest, PlainCallHasNoEscapeBytesAndTheLocalMenuFillsTheWindow) {
  Dorinfo d;
  d.graphics = "0";
  // Speed 0 makes this a local call: the keys come through Press instead of Type, and nothing goes
  // out on the wire.
  d.speed = "0 BAUD";
  WriteQuickbbs(d);
  Press("\r");
  Press("\x1b", 10);
  // Second 5 lies between the Enter and the Escape, while the menu waits at its prompt; after Run
  // the screen would show the log-off.
  World().snapshotAt = At(5);
  Run("/L50 /G100");
  EXPECT_EQ(WireText(), "");  // a local call
  ASSERT_TRUE(World().snapshot);
  // Row reads World().screen, so the snapshot is put in its place before the rows are checked.
  World().screen = *World().snapshot;
  // At the prompt the cleared first row and the 22 lines fill rows 2 to 24.
  EXPECT_EQ(TrimRight(Row(2)), "");
  EXPECT_EQ(TrimRight(Row(3)), "Welcome to the BBS Vemo Time Bank");
  EXPECT_EQ(TrimRight(Row(5)), "THE BANK OF THE TEST BOARD");
  EXPECT_EQ(TrimRight(Row(8)), "Balance Presently [0] Minutes in your account and [45] Minutes on hand");
  EXPECT_EQ(TrimRight(Row(10)), "The local Lottery has [0] tickets out of it's wanted [50]");
  EXPECT_EQ(TrimRight(Row(11)), "Selling today at [10] Minutes a piece. Buy some.");
  EXPECT_EQ(TrimRight(Row(13)), "(D) Deposit time to Account");
  // D, W and T take rows 13 to 15, row 16 is blank, and L and B take 17 and 18. G on row 19 thus
  // shows that the lottery entry is there as well.
  EXPECT_EQ(TrimRight(Row(19)), "(G) Gamble in CASINO");
  EXPECT_EQ(TrimRight(Row(22)), "(Q) Leave your bank");
  EXPECT_EQ(TrimRight(Row(24)), "[John] Transaction:");
  // The first 32 columns are not compared. The row has to be longer than that, or substr throws.
  EXPECT_EQ(TrimRight(Row(1)).substr(32), "Kelvorin v1.41                    QuickBBS 2.0x");
  EXPECT_EQ(TrimRight(Row(25)), "JOHN SMITH                                                    [ESC] User Logoff");
}

}  // namespace
}  // namespace kelvorin::testing
