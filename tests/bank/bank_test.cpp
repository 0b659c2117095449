// The bank's rules on their own, without the dialogue: the checks of a typed
// amount, and the moves against an account file that another node changed.
#include "bank/casino.h"
#include "bank/client_list.h"
#include "bank/deposit.h"
#include "bank/lending.h"
#include "bank/lottery.h"
#include "door/numbers.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

struct CheckCase {
  const char* digits;
  std::int16_t minutesLeft;
  std::int16_t balance;
  Refusal deposit;
  Refusal withdrawal;
  Refusal stake;  // house limit 100
};

TEST(BankRules, TypedAmountsAgainstTheCallsFigures) {
  const CheckCase cases[] = {
      {"10", 45, 0, Refusal::None, Refusal::TooLittle, Refusal::TooLittle},
      {"45", 45, 45, Refusal::None, Refusal::None, Refusal::None},
      {"46", 45, 29990, Refusal::TooLittle, Refusal::None, Refusal::OverCeiling},
      {"11", 45, 29990, Refusal::OverCeiling, Refusal::None, Refusal::OverCeiling},
      {"101", 200, 200, Refusal::None, Refusal::None, Refusal::OverHouseLimit},
      {"00000000000000000000000000000000000000045", 45, 45, Refusal::None, Refusal::None, Refusal::None},
      {"99999999999999999999999999999999999999999", 45, 45, Refusal::TooLittle, Refusal::TooLittle,
       Refusal::OverHouseLimit},
      {"29956", 45, 30000, Refusal::TooLittle, Refusal::OverCeiling, Refusal::OverHouseLimit},
  };
  for (const CheckCase& c : cases) {
    Door call;
    call.time.minutesLeft = c.minutesLeft;
    call.account.balance = c.balance;
    call.switches.houseLimit = 100;
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(CheckMinutesMove(call.account, call.time, MinutesMove::Deposit, c.digits, 0), c.deposit);
    EXPECT_EQ(CheckMinutesMove(call.account, call.time, MinutesMove::Withdrawal, c.digits, 0), c.withdrawal);
    // WWIV's margin: a deposit leaves a minute on hand, a withdrawal is as it was.
    const std::int64_t typed = NumberValue(c.digits);
    if (c.deposit == Refusal::None && typed == c.minutesLeft) {
      EXPECT_EQ(CheckMinutesMove(call.account, call.time, MinutesMove::Deposit, c.digits, 1), Refusal::TooLittle);
    }
    EXPECT_EQ(CheckMinutesMove(call.account, call.time, MinutesMove::Withdrawal, c.digits, 1), c.withdrawal);
    EXPECT_EQ(CheckStake(call.account, call.switches.houseLimit, c.digits), c.stake);
  }
}

// JOHN SMITH (record 1) as a call that has read its record.
class BankTest : public DoorTest {
 protected:
  void Caller(std::int16_t balance) {
    door.board.callerName = "JOHN SMITH";
    door.account.clientRecord = 1;
    BalanceFromFile(door.account, balance);
  }
};

TEST_F(BankTest, MovesAreCheckedAsTheFileHoldsThemNow) {
  // The call read 100 and MARY 0; meanwhile the caller spent 95 on another
  // node and MARY received 29995.
  Accounts(RecordBytes("JOHN SMITH", 5) + RecordBytes("MARY JONES", 29995));
  Caller(100);
  const Outcome<Borrower> mary = FindBorrower(door, "MARY JONES");
  ASSERT_TRUE(mary.Done());
  EXPECT_EQ(PayBorrower(door, mary.value, 10), Refusal::TooLittle);
  EXPECT_EQ(PayBorrower(door, mary.value, 5), Refusal::None);
  EXPECT_EQ(Records(AccountBytes()).at(1).balance, 30000);
  EXPECT_EQ(PayBorrower(door, mary.value, 1), Refusal::TooLittle);
  EXPECT_EQ(SettleStake(door, false, 1), Refusal::TooLittle);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 0);
  ASSERT_EQ(LogLines().size(), 1u);  // the one loan
  EXPECT_TRUE(LogLines()[0].ends_with(" LENT OUT  5"));
}

TEST_F(BankTest, BorrowersThatCannotBe) {
  Accounts(RecordBytes("JOHN SMITH", 50) + RecordBytes("MARY JONES", 0));
  Caller(50);
  EXPECT_EQ(FindBorrower(door, "NOBODY HERE").refusal, Refusal::NoSuchClient);
  EXPECT_EQ(FindBorrower(door, "JOHN SMITH").refusal, Refusal::ToOneself);
  door.account.clientRecord = 2;  // the caller's record is MARY's slot: lending there is to oneself too
  EXPECT_EQ(FindBorrower(door, "MARY JONES").refusal, Refusal::ToOneself);
}

TEST_F(BankTest, ATicketThatTheFileCannotPayIsRefused) {
  Accounts(RecordBytes("JOHN SMITH", 5));
  Caller(50);
  door.switches.ticketCost = 10;
  door.switches.lotterySize = 5;
  EXPECT_TRUE(AffordsTicket(door.account, door.switches.ticketCost));
  EXPECT_EQ(RecordPurchase(door).refusal, Refusal::TooLittle);
  EXPECT_EQ(Records(AccountBytes()).at(0).ticketsHeld, 0);
}

// The winning ticket is found by counting the tickets held in record order,
// the caller's record as the purchase leaves it (one more), a damaged
// record's count below zero included. Thirty records: blocks of eight are
// counted together while nothing in them can hold the winning ticket.
TEST_F(BankTest, TheWinningTicketIsCountedInRecordOrder) {
  const struct {
    int winning;
    const char* winner;
  } cases[] = {{1, "CLIENT 3"},   {2, "CLIENT 3"},  {3, "CLIENT 9"}, {4, "JOHN SMITH"},
               {5, "JOHN SMITH"}, {6, "CLIENT 25"}, {7, "CLIENT 25"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.winning);
    std::string bank;
    for (int n = 1; n <= 30; ++n) {
      const std::int16_t held = n == 3 ? 2 : n == 9 ? 1 : n == 20 ? 1 : n == 22 ? -3 : n == 25 ? 5 : 0;
      bank += RecordBytes(n == 20 ? "JOHN SMITH" : "CLIENT " + std::to_string(n), 50, held, 6);
    }
    Accounts(bank);
    Caller(50);
    door.account.clientRecord = 20;
    door.switches.ticketCost = 1;
    door.switches.lotterySize = 7;  // this purchase, the seventh ticket, draws
    World().randomValues = {(c.winning - 0.5) / 7};
    const Outcome<Purchase> purchase = RecordPurchase(door);
    ASSERT_TRUE(purchase.Done());
    ASSERT_TRUE(purchase.value.drawn);
    EXPECT_EQ(purchase.value.drawn->winnerName, c.winner);
  }
  // A bank emptied meanwhile has no ticket to count.
  Accounts("");
  Caller(50);
  door.switches.lotterySize = 1;
  const Outcome<Purchase> purchase = RecordPurchase(door);
  ASSERT_TRUE(purchase.Done() && purchase.value.drawn);
  EXPECT_EQ(purchase.value.drawn->winnerName, "");
}

// The list's pass sums every record as it reads them, a block at a time
// where the bank is too large to keep whole (200,000 records, 8.6 MB).
TEST_F(BankTest, TheClientListSumsEveryRecord) {
  for (const int clients : {30, 200'000}) {
    SCOPED_TRACE(clients);
    std::string bank = RecordBytes("JOHN SMITH", 7, 1);
    std::int64_t minutes = 7;
    std::int64_t tickets = 1;
    for (int n = 2; n <= clients; ++n) {
      bank += RecordBytes("CLIENT " + std::to_string(n), static_cast<std::int16_t>(n % 50),
                          static_cast<std::int16_t>(n % 3));
      minutes += n % 50;
      tickets += n % 3;
    }
    Accounts(bank);
    Caller(7);
    const ClientList list = ReadClientList(door);
    EXPECT_EQ(list.clients, clients);
    EXPECT_EQ(list.records.size(), bank.size());
    EXPECT_EQ(list.totals.minutes, minutes);
    EXPECT_EQ(list.totals.tickets, tickets);
  }
}

}  // namespace
}  // namespace kelvorin::testing
