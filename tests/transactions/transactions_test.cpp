/*
 * Plays whole calls of the time bank through the caller's line and checks the wire text, the
 * account file, the daily log and the time limit handed back to the board. Call writes the board
 * files when the test has not, queues the keys, runs the door and keeps the plain wire text for
 * Shows and Count. Minutes move between the time on hand, the balance and the lottery winnings.
 * Tests that need exact timing, such as a hang-up in the middle of a question, queue their own
 * keys and use Run directly.
 */
#include "door/text.h"
#include "support/door_fixture.h"
#include "transactions/client_list.h"

namespace kelvorin::testing {
namespace {

// A remote ANSI call of JOHN SMITH with 45 minutes on hand (46 read, one
// counted) and the accounts the test gives.
class TransactionTest : public DoorTest {
 protected:
  // Runs the call: Enter at the banner, then `keys`, then Q.
  void Call(const std::string& keys, const std::string& switches = "/G100 /L50") {
    // A test that needs its own caller or time limit calls WriteQuickbbs first, and those files
    // must not be overwritten here.
    if (!Exists(BoardFile("EXITINFO.BBS"))) WriteQuickbbs();
    Type("\r" + keys + "Q");
    EXPECT_EQ(Run(switches), 0) << ScreenText();
    wire = PlainWire();
  }
  AccountRecord Account(std::size_t n) { return Records(AccountBytes()).at(n - 1); }
  std::int16_t TimeLimitWritten() {
    std::string e = ReadFile(BoardFile("EXITINFO.BBS"));
    return Int16In(e, 435);
  }
  bool Shows(const std::string& text) const { return wire.find(text) != std::string::npos; }
  std::size_t Count(const std::string& text) const {
    std::size_t n = 0;
    for (std::size_t at = wire.find(text); at != std::string::npos; at = wire.find(text, at + 1)) ++n;
    return n;
  }
  std::string wire;
};

// With 29990 stored, 11 would make 30001 and is refused; 10 reaches the ceiling of 30000 exactly
// and is taken. The limit handed back is 45 - 10 = 35.
TEST_F(TransactionTest, DepositLimitsAndLog) {
  Accounts(RecordBytes("JOHN SMITH", 29990));
  // 46 refused (more than on hand), 11 refused (ceiling), 70 nines refused
  // by the first check, 000 ends the deposit; then 10 accepted.
  Call("D46\r11\r" + std::string(70, '9') + "\r000\rD0010\rY");
  EXPECT_EQ(Count("You dont have that much to deposit!"), 2u);
  EXPECT_EQ(Count("House Limit is 30,000 minutes in accounts!"), 1u);
  EXPECT_TRUE(Shows("How much time do you wish to deposit [Limit 45]?"));
  EXPECT_EQ(Account(1).balance, 30000);
  EXPECT_EQ(LogLines().back().substr(8), " JOHN SMITH                          DEPOSIT   10");
  EXPECT_EQ(TimeLimitWritten(), 35);
}

TEST_F(TransactionTest, DepositOfEverythingOnHandAndNoAsksAgain) {
  Call("D45\r\r45\rY");  // Enter means no: the question comes again
  EXPECT_EQ(Count("Are you sure (y/N)? No"), 1u);
  EXPECT_EQ(Account(1).balance, 45);
  EXPECT_EQ(TimeLimitWritten(), 0);
}

TEST_F(TransactionTest, WithdrawalLimitsAndMinutesUsedGoingNegative) {
  Accounts(RecordBytes("JOHN SMITH", 30000));
  WriteQuickbbs(Dorinfo{}, Exitinfo(0, "14:00", 45));
  // With 45 on hand, 29956 would make 30001, so it is refused like 30000; 29955 makes exactly
  // 30000 and leaves 30000 - 29955 = 45 in storage.
  Call("W30000\r29956\r29955\rY");
  EXPECT_TRUE(Shows("When you withdrawl your time limit will return to its normal level tomorrow"));
  EXPECT_TRUE(Shows("You don't have that much in storage to withdrawl!") == false);
  EXPECT_EQ(Count("You cant have more than 30,000 minutes on the board!"), 2u);
  EXPECT_EQ(Account(1).balance, 45);
  std::string e = ReadFile(BoardFile("EXITINFO.BBS"));
  // Used: 0 + 1 minute counted - 29955 withdrawn.
  EXPECT_EQ(Int16In(e, 387), 1 - 29955);
  EXPECT_EQ(TimeLimitWritten(), 30000);
  // Skips the time (8), a space and the name padded to 35: 44 characters.
  EXPECT_EQ(LogLines().back().substr(44), " WITHDRAWL 29955");
}

TEST_F(TransactionTest, WithdrawMoreThanStored) {
  Accounts(RecordBytes("JOHN SMITH", 5));
  Call("W6\r\r");
  EXPECT_TRUE(Shows("You don't have that much in storage to withdrawl!"));
  EXPECT_EQ(Account(1).balance, 5);
}

TEST_F(TransactionTest, LendFindsTheBorrowerByNameAndRefusesWhatItMust) {
  Accounts(RecordBytes("JOHN SMITH", 100) + RecordBytes("  mary jones", 29950, 1, 0, 4));
  // 101 is more than the 100 stored; 51 would lift the borrower from 29950 to 30001; 50 fits
  // exactly. The name is matched without regard to case or outer blanks.
  Call("Lnobody\rL  Mary Jones \r101\r51\r50\rY");
  EXPECT_TRUE(Shows("User not found"));
  EXPECT_TRUE(Shows("Found: MARY JONES"));
  EXPECT_TRUE(Shows("How much time do you wish to lend [Limit 100]?"));
  EXPECT_TRUE(Shows("You dont have that much in storage to withdrawl!"));
  EXPECT_TRUE(Shows("House Limit is 30,000 minutes in accounts!"));
  EXPECT_EQ(Account(1).balance, 50);
  AccountRecord mary = Account(2);
  // Saving rewrites the old lower-case, indented name in the door's own form, while the ticket and
  // the pending winnings stay as they were.
  EXPECT_EQ(mary.name, PadTo("MARY JONES", 35));
  EXPECT_EQ(mary.balance, 30000);
  EXPECT_EQ(mary.ticketsHeld, 1);
  EXPECT_EQ(mary.lotteryWinnings, 4);
  EXPECT_EQ(LogLines().back().substr(8), " JOHN SMITH                          LENT OUT  50");
}

TEST_F(TransactionTest, LendToOneselfIsRefused) {
  Accounts(RecordBytes("JOHN SMITH", 100));
  Call("Ljohn smith\r");
  EXPECT_TRUE(Shows("You can't lend time to yourself!"));
  EXPECT_EQ(Account(1).balance, 100);
}

TEST_F(TransactionTest, LendAddsToWhatTheBorrowerHoldsWhenItIsPaid) {
  Accounts(RecordBytes("JOHN SMITH", 100) + RecordBytes("MARY JONES", 10));
  // Mary logs off on another node while John answers, storing 25.
  World().events.push_back({At(20), [&] { Accounts(RecordBytes("JOHN SMITH", 100) + RecordBytes("MARY JONES", 25)); }});
  WriteQuickbbs();
  Type("\rLMARY JONES\r30\r");
  Type("YQ", 30);
  EXPECT_EQ(Run(), 0);
  // 25 + 30 = 55: the loan is added to the balance on file at the moment of the Y. The 10 from
  // before would have given 40 and lost the other node's deposit.
  EXPECT_EQ(Account(2).balance, 55);
  EXPECT_EQ(Account(1).balance, 70);
}

TEST_F(TransactionTest, LotteryOfOneTicketIsWonByTheBuyerAtOnce) {
  Accounts(RecordBytes("JOHN SMITH", 15));
  Call("BY", "/L1 /T10");
  EXPECT_TRUE(Shows("They sell for 10 each"));
  EXPECT_TRUE(Shows("There are now 1 lottery tickets in total"));
  EXPECT_TRUE(Shows("You own 1 of them."));
  EXPECT_TRUE(Shows("The person to win 10 minutes is... You!"));
  EXPECT_TRUE(Shows("You now have 10 minutes more!"));
  AccountRecord john = Account(1);
  // 15 less 10 for the ticket, plus the prize of 10. The draw also clears the tickets held and
  // sold, so the next lottery starts from none.
  EXPECT_EQ(john.balance, 15);
  EXPECT_EQ(john.ticketsHeld, 0);
  EXPECT_EQ(john.ticketsSold, 0);
  EXPECT_EQ(john.lotteryWinnings, 0);
  EXPECT_EQ(LogLines().back().substr(44), " LOTTERY   10");
}

TEST_F(TransactionTest, WinnerWhoHangsUpBeforeTheAnnouncementFindsThePrizeAtTheNextCall) {
  Accounts(RecordBytes("JOHN SMITH", 15));
  WriteQuickbbs();
  Type("\rBY");
  World().hangUpAt = At(1.5);  // the ticket is sold, the draw not yet announced
  EXPECT_EQ(Run("/L1 /T10"), 0);
  AccountRecord john = Account(1);
  EXPECT_EQ(john.balance, 5);
  EXPECT_EQ(john.lotteryWinnings, 10);
  EXPECT_EQ(john.ticketsHeld, 0);
  EXPECT_EQ(john.ticketsSold, 0);
}

TEST_F(TransactionTest, AbsentWinnerIsToldAtTheNextCallAndPaidOnce) {
  // Four of five tickets are sold, so the caller's one for 2 minutes sets off the draw; the prize
  // is 5 x 2 = 10.
  Accounts(RecordBytes("MARY JONES", 0, 4, 4) + RecordBytes("JOHN SMITH", 10, 0, 4));
  World().randomValue = 0.0;  // the first ticket: Mary's
  Call("BY", "/L5 /T2");
  EXPECT_TRUE(Shows("The person to win 10 minutes is... MARY JONES"));
  AccountRecord mary = Account(1);
  EXPECT_EQ(mary.lotteryWinnings, 10);
  EXPECT_EQ(mary.balance, 0);
  EXPECT_EQ(mary.ticketsHeld, 0);
  EXPECT_EQ(Account(2).balance, 8);
  EXPECT_EQ(Account(2).ticketsSold, 0);
}

TEST_F(TransactionTest, PendingWinIsAnnouncedOnceAndCredited) {
  Accounts(RecordBytes("JOHN SMITH", 5, 0, 0, 50));
  Call("");
  EXPECT_EQ(Count("You have won the lottery!"), 1u);
  EXPECT_TRUE(Shows("You now have 50 minutes more!"));
  EXPECT_TRUE(Shows("Balance Presently [55]"));
  EXPECT_EQ(Account(1).balance, 55);
  EXPECT_EQ(Account(1).lotteryWinnings, 0);
}

// Winnings are credited once the call gets past the banner; the sysop's ESC there leaves the 50
// pending for a later call.
TEST_F(TransactionTest, PendingWinStaysWhenTheCallEndsAtTheBanner) {
  Accounts(RecordBytes("JOHN SMITH", 5, 0, 0, 50));
  WriteQuickbbs();
  Press("\x1b", 5);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Account(1).lotteryWinnings, 50);
  EXPECT_EQ(Account(1).balance, 5);
}

TEST_F(TransactionTest, CannotAffordATicket) {
  Accounts(RecordBytes("JOHN SMITH", 9));
  Call("B", "/L5 /T10");
  EXPECT_TRUE(Shows("Pity you can't afford one"));
  EXPECT_TRUE(Shows("Just think, you could of won"));
  EXPECT_EQ(Account(1).balance, 9);
}

TEST_F(TransactionTest, CasinoStakeChecks) {
  Accounts(RecordBytes("JOHN SMITH", 29990));
  World().randomValue = 0.0;  // every die shows 1: a win
  // The strings are split because a hex escape takes in each hex digit that follows: \x02 and 5 in
  // one literal would be read as a single character. Stakes of 101 (house limit) and 11 (29990 +
  // 11 = 30001) are refused, and the win of 5 gives 29995.
  Call(
      "G101\r11\r\x02"
      "5\rG5\x01"
      "0\rY",
      "/G100");
  EXPECT_TRUE(Shows("House Limit is 100!"));
  EXPECT_TRUE(Shows("House Limit is 30,000 possible minutes in accounts!"));
  EXPECT_TRUE(Shows("Rolling the DICE (1-3 wins):  "));
  EXPECT_TRUE(Shows("You WON!"));
  EXPECT_TRUE(Shows("Balance now 29995"));
  EXPECT_EQ(Account(1).balance, 29995);
  EXPECT_EQ(LogLines().back().substr(44), " WON       5");
}

TEST_F(TransactionTest, SysopSpaceMakesTheRollALoss) {
  Accounts(RecordBytes("JOHN SMITH", 100));
  World().randomValue = 0.0;
  // The die of 1 would have won, so the loss can come only from this key, pressed on the local
  // keyboard.
  Press(" ", 1.5);  // during the roll
  Call("G10\rY", "/G100");
  EXPECT_TRUE(Shows("Too BAD!"));
  EXPECT_TRUE(Shows("Balance now 90"));
  EXPECT_EQ(Account(1).balance, 90);
  EXPECT_EQ(LogLines().back().substr(44), " LOST      10");
  // The hint is gone from the status row again.
  EXPECT_EQ(TrimRight(Row(25)), "JOHN SMITH                                                    [ESC] User Logoff");
}

TEST_F(TransactionTest, RollShowsFiftyToNinetyNineDigitsAndThenTheFinal) {
  Accounts(RecordBytes("JOHN SMITH", 100));
  // Values in this list are used first, then randomValue. The 99 rolling digits and the final one,
  // each written after a backspace, make 100.
  World().randomValues = {0.999};  // 99 steps
  World().randomValue = 0.9;       // every die shows 6: a loss
  Call("G10\rY", "/G100");
  EXPECT_EQ(Count("\b6"), 100u);
  EXPECT_TRUE(Shows("Too BAD!"));
}

struct AlwaysWinCase {
  const char* name;
  const char* setting;  // nullptr: unset
  const char* first;
  const char* last;
  bool wins;
};

// GoogleTest finds this by its name and prints the case through it; without it a failure would
// show the struct's raw bytes.
void PrintTo(const AlwaysWinCase& c, std::ostream* out) { *out << c.name; }

class AlwaysWinTest : public TransactionTest, public ::testing::WithParamInterface<AlwaysWinCase> {};

TEST_P(AlwaysWinTest, NamesComeFromTheSettingAndBeatTheSysopsSpace) {
  const AlwaysWinCase& c = GetParam();
  Accounts(RecordBytes(UpperCase(Trim(std::string(c.first) + " " + c.last)), 100));
  if (c.setting) World().settings["KELVORIN_ALWAYS_WIN"] = c.setting;
  // The die loses and the sysop presses space as well, so a win here can come only from the
  // setting.
  World().randomValue = 0.9;  // a loss by the die
  Press(" ", 1.5);
  Dorinfo d;
  d.callerFirst = UpperCase(c.first);
  d.callerLast = UpperCase(c.last);
  WriteQuickbbs(d);
  Call("G10\rY", "/G100");
  EXPECT_EQ(Shows("You WON!"), c.wins);
}

// Names in the setting are separated by semicolons. The last argument turns the case's name into
// the test's suffix, so these must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Casino, AlwaysWinTest,
                         ::testing::Values(AlwaysWinCase{"UnsetNobodyWins", nullptr, "John", "Smith", false},
                                           // Names an earlier door let win on every board.
                                           AlwaysWinCase{"UnsetOldNameLoses", nullptr, "Bart", "Zumvel", false},
                                           AlwaysWinCase{"UnsetOtherOldNameLoses", nullptr, "Tomas", "Grebling", false},
                                           AlwaysWinCase{"EmptyNobodyWins", "", "Bart", "Zumvel", false},
                                           AlwaysWinCase{"PaddedListedNameWins", "BART ZUMVEL", "Bart", "Zumvel ",
                                                         true},
                                           AlwaysWinCase{"ListedNameWins", "JOHN SMITH;X", "John", "Smith", true},
                                           AlwaysWinCase{"UnlistedNameLoses", "JOHN SMITH;X", "John", "Smyth", false}),
                         [](const ::testing::TestParamInfo<AlwaysWinCase>& param) { return param.param.name; });

TEST_F(TransactionTest, ClientListLinesTotalsAndPaging) {
  std::string bytes = RecordBytes("JOHN SMITH", 0);
  for (int i = 2; i <= 14; ++i)
    bytes += RecordBytes("CLIENT " + std::to_string(i), static_cast<std::int16_t>(-i), 1, 13);
  Accounts(bytes);
  Call("D10\rYSY\r", "/L200");
  EXPECT_TRUE(Shows("The Bank of THE TEST BOARD"));
  EXPECT_TRUE(Shows(Centred("Number of clients in this BBS bank: 14")));
  // Clients 2 to 14 hold -2 to -14, together -104; with the caller's deposit of 10 the total is
  // -94. Thirteen tickets are held, leaving 200 - 13 = 187 available.
  EXPECT_TRUE(Shows(Centred("Total Minutes in the bank: " + std::to_string(10 - (2 + 14) * 13 / 2))));
  EXPECT_TRUE(Shows(Centred("Tickets Available: 187")));
  EXPECT_TRUE(
      Shows("JOHN SMITH" + std::string(25, ' ') + std::string(9, ' ') + "    0" + std::string(12, ' ') + "    10\r\n"));
  EXPECT_TRUE(Shows(PadTo("CLIENT 14", 44) + PadTo("    1", 17) + "    -14"));
  // The first question comes after the 13th line.
  std::size_t more = wire.find("More [Y]es/(N)o/(X)Non-stop? ");
  ASSERT_NE(more, std::string::npos);
  EXPECT_LT(wire.find("CLIENT 13"), more);
  EXPECT_GT(wire.find("CLIENT 14"), more);
  EXPECT_EQ(LogLines().back().substr(8), " JOHN SMITH                          Viewed Client List");
  EXPECT_EQ(Account(1).balance, 10);
}

TEST_F(TransactionTest, DailyLogViewerPagesTwentyLines) {
  std::vector<std::string> lines = {"12-23-2026"};
  for (int i = 1; i <= 25; ++i) lines.push_back("line " + std::to_string(i));
  std::string log;
  for (const std::string& l : lines) log += l + "\r\n";
  WriteFile(work.path / "KELVORIN.LOG", log);
  // T at the menu shows the log. N ends the first showing after 20 lines; X runs the second to its
  // end without asking again, so there are two questions in all.
  Call("TN\rTX\r");
  EXPECT_TRUE(Shows("Kelvorin Daily Log"));
  EXPECT_TRUE(Shows("  Time                 Name                    Trans    Amount"));
  EXPECT_TRUE(Shows("--------|-----------------------------------|---------|--------|"));
  EXPECT_EQ(Count("line 20\r\n"), 2u);
  EXPECT_EQ(Count("line 21\r\n"), 1u);  // N stopped the first showing
  EXPECT_EQ(Count("line 25\r\n"), 1u);
  EXPECT_EQ(Count("More [Y]es/(N)o/(X)Non-stop? "), 2u);
}

TEST_F(TransactionTest, UnreadableLogShowsNoTransactionsToday) {
  WriteQuickbbs();
  Type("\r");
  // Removed after the call has started and before T at second 5, so the viewer finds no file to
  // open.
  World().events.push_back({At(2), [&] { Remove(WorkFile("Kelvorin.LOG")); }});
  Type("TQ", 5);
  EXPECT_EQ(Run(), 0);
  wire = PlainWire();
  EXPECT_TRUE(Shows("\r\n\rNo transactions today\r\n\r\r\n\r"));
}

TEST_F(TransactionTest, HangUpMidTransactionSavesTheValuesOfThatMoment) {
  Accounts(RecordBytes("JOHN SMITH", 7));
  WriteQuickbbs();
  Type("\rD5\rY");
  Type("W", 10);
  // The deposit is complete and the withdrawal waits for its amount, so the save on hang-up must
  // hold 7 + 5 = 12 stored and 45 - 5 = 40 on hand.
  World().hangUpAt = At(12);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Account(1).balance, 12);
  EXPECT_EQ(TimeLimitWritten(), 40);
}

TEST_F(TransactionTest, CursorKeysMeanNothingAtTheMenuOrInAnAmount) {
  Accounts(RecordBytes("JOHN SMITH", 0));
  // Down would have been B, left D; Page Up would have typed a 5; DEL edits.
  Call(
      "\x1b[B\x1b[DD\x1b[5~1\x7f"
      "3\rY",
      "/G100 /L50");
  EXPECT_FALSE(Shows("Buy Lottery Ticket"));
  EXPECT_EQ(Count("How much time do you wish to deposit"), 1u);
  // 1 is typed, DEL removes it and 3 follows; a 5 let in from Page Up would have changed the
  // amount.
  EXPECT_EQ(Account(1).balance, 3);
}

TEST_F(TransactionTest, DepositingEveryMinuteOnHandEndsTheCallAtTheNextMinute) {
  WriteQuickbbs();
  Type("\rD45\rY");
  // No minutes are left after the deposit, yet the call goes on until the next minute is counted;
  // then it ends with the deposit kept.
  Type("x", 70);  // any key after the minute has turned
  EXPECT_EQ(Run(), 0);
  wire = PlainWire();
  EXPECT_TRUE(Shows("Your time limit has expired."));
  EXPECT_EQ(Account(1).balance, 45);
}

TEST_F(TransactionTest, ABoardThatWritesTheNameInMixedCaseFindsTheAccount) {
  Accounts(RecordBytes("JOHN SMITH", 100));
  Dorinfo d;
  d.callerFirst = "John";
  d.callerLast = "Smith";
  WriteQuickbbs(d);
  Call("");
  EXPECT_TRUE(Shows("Balance Presently [100]"));
  // A second record would mean the mixed-case name had opened a new account.
  EXPECT_EQ(Records(AccountBytes()).size(), 1u);
}

// Control bytes in a name from the board or an old file reach no screen and
// no log: no escape sequence, no bell, no forged line.
TEST_F(TransactionTest, NamesReachScreensAndTheLogWithoutTheirControlBytes) {
  Accounts(RecordBytes("JO\x1b[2JHN SMITH", 0) + RecordBytes("EVIL\x07\x1b[5mNAME", 0));
  Dorinfo d;
  d.callerFirst = "JO\x1b[2JHN";
  d.board =
      "THE\x07"
      "BOARD";
  WriteQuickbbs(d);
  Call("SX\r");
  // The raw bytes are searched, since the plain text used by Shows could hide a sequence that did
  // get through.
  const std::string raw = WireText();
  EXPECT_EQ(raw.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(raw.find("\x1b[5m"), std::string::npos);
  EXPECT_EQ(raw.find('\x07'), std::string::npos);
  // The ESC and BEL bytes are dropped, while the printable rest, such as [5m, stays in the name as
  // text.
  EXPECT_TRUE(Shows("THE BANK OF THEBOARD"));
  EXPECT_TRUE(Shows("EVIL[5mNAME"));
  EXPECT_EQ(TrimRight(Row(25)).substr(0, 13), "JO[2JHN SMITH");
  for (const std::string& line : LogLines()) EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
}

}  // namespace
}  // namespace kelvorin::testing
