#include "store/account_file.h"

#include "errors/errors.h"
#include "store/ledger.h"
#include "support/door_fixture.h"
#include "support/forwarding_files.h"

namespace kelvorin::testing {
namespace {

class AccountFileTest : public DoorTest {
 protected:
};

TEST_F(AccountFileTest, FindClientMatchesTheStoredNameTrimmedAndUpperCased) {
  Accounts(RecordBytes("john smith", 5) + RecordBytes("MARY JONES   ", 7) + RecordBytes("MARY JONES", 9));
  EXPECT_EQ(FindClient(door, "JOHN SMITH"), 1);
  EXPECT_EQ(door.account.recordCount, 3);
  EXPECT_EQ(FindClient(door, "MARY JONES"), 2);  // the lower number of two
  EXPECT_EQ(FindClient(door, "John Smith"), 1);  // both names are upper-cased
  EXPECT_EQ(FindClient(door, "JOHN"), 0);
}

TEST_F(AccountFileTest, EmptyOrMissingFileHasNoClients) {
  EXPECT_EQ(FindClient(door, "ANYONE"), 0);
  EXPECT_EQ(door.account.recordCount, 0);
  EXPECT_TRUE(Exists(WorkFile("Kelvorin.DAT")));
}

TEST_F(AccountFileTest, DamagedLengthIsError78) {
  Accounts(RecordBytes("A", 1) + "x");
  try {
    FindClient(door, "A");
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.code, 78);
  }
  EXPECT_EQ(ReadFile(WorkFile("Kelvorin.DAT")).size(), 44u);  // left as it was
}

TEST_F(AccountFileTest, RecordLayoutIsLittleEndianBehindA35ByteName) {
  std::string bytes = RecordBytes("AB", -2, 3, 258, 1);
  ASSERT_EQ(bytes.size(), 43u);
  EXPECT_EQ(bytes.substr(0, 35), "AB" + std::string(33, ' '));
  EXPECT_EQ(bytes.substr(35), std::string("\xFE\xFF\x03\x00\x02\x01\x01\x00", 8));
}

// Another node lends 20 minutes to the caller while the caller deposits 10:
// the caller's log-off keeps both.
TEST_F(AccountFileTest, SavingTheCallerMergesChangesMadeByOtherNodes) {
  Accounts(RecordBytes("OTHER", 0) + RecordBytes("JOHN SMITH", 100, 2, 5, 7));
  door.board.callerName = "JOHN SMITH";
  door.account.clientRecord = 2;
  BalanceFromFile(door.account, 100);
  door.account.balance = 110;
  Accounts(RecordBytes("OTHER", 0) + RecordBytes("JOHN SMITH", 120, 3, 6, 9));
  SaveCallerRecord(door);
  auto records = Records(ReadFile(WorkFile("Kelvorin.DAT")));
  EXPECT_EQ(records[1].balance, 130);
  EXPECT_EQ(records[1].ticketsHeld, 3);
  EXPECT_EQ(records[1].ticketsSold, 6);
  EXPECT_EQ(records[1].lotteryWinnings, 9);
  EXPECT_EQ(door.account.balance, 130);
}

// A new client's record that a full disk cuts short is taken off again: the
// file stays a whole number of records and every later call can read it;
// the commit that holds it is finished by the next ledger, the record whole.
TEST_F(AccountFileTest, AnAppendCutShortIsTakenOffAgain) {
  struct HalfWritesOfTheNewRecord : ForwardingFiles {
    using ForwardingFiles::ForwardingFiles;
    bool full = true;
    void WriteAt(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override {
      if (!full || offset != kRecordLength || bytes.size() != kRecordLength)
        return real_.WriteAt(handle, offset, bytes);
      real_.WriteAt(handle, offset, bytes.first(bytes.size() / 2));
      Raise(kDiskFull);
    }
  } files(*fake->files);
  Accounts(RecordBytes("A", 1));
  door.platform.files = &files;
  {
    Ledger ledger(door);
    Changes changes;
    changes.steps.push_back(SetRecord{2, AccountRecord{"NEW CALLER", 0}});
    EXPECT_THROW(Commit(door, ledger, changes), RunTimeError);
  }
  EXPECT_EQ(ReadFile(work.path / "KELVORIN.DAT"), RecordBytes("A", 1));
  files.full = false;
  { Ledger next(door); }
  EXPECT_EQ(ReadFile(work.path / "KELVORIN.DAT"), RecordBytes("A", 1) + RecordBytes("NEW CALLER", 0));
}

// A field set in every record and then one record set whole, in one
// commit: the same bytes whether the bank is kept whole under the ledger or
// passed over block by block (two blocks at 30,000), a record in the last
// block too.
TEST_F(AccountFileTest, APassAndTheRecordBehindItGiveTheSameBytesAtEverySize) {
  for (const int clients : {3, 30'000})
    for (const bool keptWhole : {true, false}) {
      std::string bank;
      for (int i = 1; i <= clients; ++i) bank += RecordBytes("CLIENT " + std::to_string(i), 1, 0, 2);
      Accounts(bank);
      {
        Ledger ledger(door);
        if (keptWhole) KeepWhole(ledger.accounts);
        Changes changes;
        changes.steps.push_back(SetFieldOfAll{kTicketsSoldOffset, 7});
        changes.steps.push_back(SetRecord{clients, AccountRecord{"LAST", 9, 1, 7, 0}});
        Commit(door, ledger, changes);
        EXPECT_EQ(ReadRecord(ledger.accounts, clients).balance, 9) << clients << keptWhole;
        EXPECT_EQ(ReadRecord(ledger.accounts, 1).ticketsSold, 7) << clients << keptWhole;
      }
      const auto records = Records(AccountBytes());
      ASSERT_EQ(records.size(), static_cast<std::size_t>(clients));
      EXPECT_TRUE(
          std::all_of(records.begin(), records.end(), [](const AccountRecord& r) { return r.ticketsSold == 7; }));
      EXPECT_EQ(records.back().balance, 9) << clients << keptWhole;
      EXPECT_EQ(records[static_cast<std::size_t>(clients / 2)].balance, 1) << clients << keptWhole;
    }
}

}  // namespace
}  // namespace kelvorin::testing
