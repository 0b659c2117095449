#include "store/ledger.h"

#include <set>
#include <tuple>
#include <utility>

#include "door/text.h"
#include "errors/errors.h"
#include "store/daily_log.h"
#include "support/door_fixture.h"
#include "support/faulty_files.h"
#include "support/forwarding_files.h"

namespace kelvorin::testing {
namespace {

// A remote call of JOHN SMITH (45 minutes on hand) while other nodes change
// the account file at given moments.
class LedgerTest : public DoorTest {
 protected:
  LedgerTest() { WriteQuickbbs(); }
  void Meanwhile(double atSeconds, const std::string& accounts) {
    World().events.emplace_back(At(atSeconds), [this, accounts] { Accounts(accounts); });
  }
  int TimeLimit() const { return Int16In(ReadFile(BoardFile("EXITINFO.BBS")), 435); }
  bool Shows(const std::string& text) const { return PlainWire().find(text) != std::string::npos; }
};

// Two nodes on one account: the other withdraws everything while this caller
// answers, so this withdrawal is refused against the file, not the call's copy.
TEST_F(LedgerTest, TwoNodesOnOneAccountCannotOverdrawIt) {
  Accounts(RecordBytes("JOHN SMITH", 100));
  Meanwhile(0.5, RecordBytes("JOHN SMITH", 0));
  Type("\rW100\rYQ");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Shows("How much time do you wish to withdrawl [Limit 100]?"));
  EXPECT_TRUE(Shows("You don't have that much in storage to withdrawl!"));
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 0);
  EXPECT_EQ(TimeLimit(), 45);        // the board's time as before
  EXPECT_EQ(LogLines().size(), 1u);  // the date alone
}

TEST_F(LedgerTest, ALendIsCheckedAgainstBothRecordsAsTheFileHoldsThem) {
  Accounts(RecordBytes("JOHN SMITH", 50) + RecordBytes("MARY JONES", 0));
  Meanwhile(0.5, RecordBytes("JOHN SMITH", 5) + RecordBytes("MARY JONES", 0));
  Type("\rLMARY JONES\r20\rYQ");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Shows("You dont have that much in storage to withdrawl!"));
  auto records = Records(AccountBytes());
  EXPECT_EQ(records.at(0).balance, 5);
  EXPECT_EQ(records.at(1).balance, 0);
}

// A deposit is on the board's drop file at once, not only at log-off: a call
// that is killed after it leaves the board and the bank agreeing.
TEST_F(LedgerTest, DepositReachesTheBoardsDropFileAtOnce) {
  int limitBeforeQuit = 0;
  World().events.emplace_back(At(5), [&] { limitBeforeQuit = TimeLimit(); });
  Type("\rD10\rY");
  Type("Q", 6);
  EXPECT_EQ(Run(), 0) << ScreenText();
  EXPECT_EQ(limitBeforeQuit, 35);
  EXPECT_EQ(TimeLimit(), 35);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 10);
}

// A journal that the version before left with a commit to finish (one
// commit, under its own magic word): the first ledger of this version
// finishes it, and one cut short changes nothing.
TEST_F(LedgerTest, AJournalOfTheVersionBeforeIsFinished) {
  auto number = [](std::string& bytes, std::int64_t value) {
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
  };
  auto checksum = [](const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3ULL;
    return static_cast<std::int64_t>(hash);
  };
  const std::string line = "14:00:00 " + PadTo("JOHN SMITH", 35) + " DEPOSIT   9\r\n";
  std::string journal = "KVJ3";
  journal += 'R';
  number(journal, 1);
  number(journal, kRecordLength);
  journal += RecordBytes("JOHN SMITH", 9);
  journal += 'L';
  number(journal, 12);
  number(journal, static_cast<std::int64_t>(line.size()));
  journal += line;
  journal += 'E';
  number(journal, checksum(journal));
  for (const bool cutShort : {false, true}) {
    Accounts(RecordBytes("JOHN SMITH", 0));
    WriteFile(work.path / "Kelvorin.LOG", "12-23-2026\r\n");
    WriteFile(WorkFile("KELVORIN.JNL"), cutShort ? journal.substr(0, journal.size() - 3) : journal);
    { Ledger ledger(door); }
    EXPECT_EQ(Records(AccountBytes()).at(0).balance, cutShort ? 0 : 9) << cutShort;
    EXPECT_EQ(LogLines().size(), cutShort ? 1u : 2u) << cutShort;
    EXPECT_FALSE(JournalToFinish(WorkFile("KELVORIN.JNL"))) << cutShort;
    EXPECT_EQ(ReadFile(WorkFile("KELVORIN.JNL")).substr(0, 4), "KVJ4") << cutShort;
  }
}

// A commit that stops at any one of its file operations, and fails at every
// one after it as a killed node would, is finished or dropped whole by the
// next ledger: the records, the log line and the drop file all new, or all
// as they were; and the log line is there once.
TEST_F(LedgerTest, ACommitStoppedAnywhereIsFinishedOrDroppedWhole) {
  const std::string oldAccounts = RecordBytes("JOHN SMITH", 7) + RecordBytes("MARY JONES", 3);
  const std::string newAccounts = RecordBytes("JOHN SMITH", 2) + RecordBytes("MARY JONES", 8);
  const std::string oldBoard = ReadFile(BoardFile("EXITINFO.BBS"));
  const std::string newBoard(453, 'n');
  door.account.accountName = PadTo("JOHN SMITH", 35);
  bool sawOld = false, sawNew = false;
  // A full disk also sends the drop file's change in place.
  for (Fault fault : {Fault::InputOutput, Fault::DiskFull})
    for (long stopAt = 1;; ++stopAt) {
      Accounts(oldAccounts);
      WriteFile(BoardFile("EXITINFO.BBS"), oldBoard);
      WriteFile(work.path / "Kelvorin.LOG", "12-23-2026\r\n");
      FaultPlan plan;
      plan.failAt = stopAt;
      plan.sticky = true;
      plan.fault = fault;
      auto faulty = MakeFaultyFiles(*fake->files, plan);
      door.platform.files = faulty.get();
      try {
        Ledger ledger(door);
        Changes changes;
        changes.steps.push_back(SetRecord{1, AccountRecord{"JOHN SMITH", 2}});
        changes.steps.push_back(SetRecord{2, AccountRecord{"MARY JONES", 8}});
        FileUpdate update;
        update.path = BoardFile("EXITINFO.BBS").string();
        update.bytes.assign(newBoard.begin(), newBoard.end());
        update.changed = {{0, 453}};
        changes.boardFile = update;
        changes.logWord = kLendWord;
        changes.logAmount = "5";
        Commit(door, ledger, changes);
      } catch (const RunTimeError&) {
      }
      door.platform.files = fake->files.get();
      { Ledger next(door); }
      const std::string why = "stopped at operation " + std::to_string(stopAt);
      const bool done = AccountBytes() == newAccounts;
      EXPECT_TRUE(done || AccountBytes() == oldAccounts) << why;
      EXPECT_EQ(ReadFile(BoardFile("EXITINFO.BBS")), done ? newBoard : oldBoard) << why;
      EXPECT_EQ(LogLines().size(), done ? 2u : 1u) << why;
      EXPECT_FALSE(JournalToFinish(WorkFile("KELVORIN.JNL"))) << why;
      (done ? sawNew : sawOld) = true;
      if (plan.faults == 0) break;
    }
  EXPECT_TRUE(sawOld && sawNew);
}

}  // namespace
}  // namespace kelvorin::testing

namespace kelvorin::testing {
namespace {

// The board's side of a deposit of 10 as a kill leaves it: the board reads
// its file back when the door ends, and then writes it anew for its next
// caller, before any ledger runs again. Whatever the board read back as
// taken from its time must reach the bank, and the next ledger must leave
// the board's new file alone.
enum class BoardRewrite { SameFile, NewFile };
enum class Delivery { Replaced, InPlace, DirectoryFull };

struct KillCase {
  Delivery delivery;
  BoardRewrite rewrite;
};

// A node directory that takes no new file.
struct FullDirectory : ForwardingFiles {
  using ForwardingFiles::ForwardingFiles;
  int Open(const std::string& name, FileAccess access) override {
    if (access == FileAccess::CreateNew && name.find("board") != std::string::npos) Raise(kDiskFull);
    return ForwardingFiles::Open(name, access);
  }
};

class KilledCommitTest : public DoorTest {
 protected:
  // The board's file: its caller's name at 0, the time left at 435.
  static std::string BoardBytes(const std::string& caller, std::int16_t left) {
    std::string bytes(453, '\x11');
    bytes.replace(0, caller.size(), caller);
    PutInt16(&bytes[435], left);
    return bytes;
  }
  std::filesystem::path BoardPath() const { return board.path / "board.dat"; }
  std::filesystem::path ReportPath() const { return board.path / "KELVORIN.RES"; }
  std::int16_t TimeOnTheBoard() const { return Int16In(ReadFile(BoardPath()), 435); }

  // Commits the deposit (or, with `sign` -1, the withdrawal) of 10 with
  // every file operation from `stopAt` on failing, as a killed door would,
  // onto a balance of `start`; gives the number of faults.
  long KilledDeposit(const KillCase& c, long stopAt, int sign = 1, std::int16_t start = 0, bool withReport = false) {
    FaultPlan plan;
    plan.failAt = stopAt;
    plan.sticky = true;
    FullDirectory full(*fake->files);
    Files& under = c.delivery == Delivery::DirectoryFull ? static_cast<Files&>(full) : *fake->files;
    auto faulty = MakeFaultyFiles(under, plan);
    door.platform.files = faulty.get();
    try {
      Ledger ledger(door);
      Changes changes;
      const auto balance = static_cast<std::int16_t>(start + 10 * sign);
      changes.steps.push_back(SetRecord{1, AccountRecord{PadTo("JOHN SMITH", kNameLength), balance}});
      FileUpdate update;
      update.path = BoardPath().string();
      const std::string bytes = BoardBytes("JOHN SMITH", static_cast<std::int16_t>(45 - 10 * sign));
      update.bytes.assign(bytes.begin(), bytes.end());
      update.changed = {{435, 2}};
      update.inPlace = c.delivery == Delivery::InPlace;
      update.expected = door.boardFileIdentity;
      changes.boardFile = update;
      changes.towardsBank = static_cast<std::int16_t>(10 * sign);
      if (withReport) {
        FileUpdate report;
        report.path = ReportPath().string();
        report.temporaryName = "KELVORIN.RE$";
        const std::string text = "name=JOHN SMITH\nmoved=" + std::to_string(10 * sign) + "\n";
        report.bytes.assign(text.begin(), text.end());
        report.changed = {{0, report.bytes.size()}};
        changes.reportFile = report;
      }
      changes.logWord = sign > 0 ? kDepositWord : kWithdrawWord;
      changes.logAmount = "10";
      Commit(door, ledger, changes);
    } catch (const RunTimeError&) {
    }
    door.platform.files = fake->files.get();
    return plan.faults;
  }

  FileIdentity IdentityOfTheBoardFile() {
    OpenFile file(*fake->files, BoardPath().string(), FileAccess::Read);
    return fake->files->Identity(file.handle);
  }
};

TEST_F(KilledCommitTest, WhatTheBoardReadBackReachesTheBankAndItsNewFileIsLeftAlone) {
  const KillCase cases[] = {
      {Delivery::Replaced, BoardRewrite::NewFile},       {Delivery::Replaced, BoardRewrite::SameFile},
      {Delivery::InPlace, BoardRewrite::SameFile},       {Delivery::InPlace, BoardRewrite::NewFile},
      {Delivery::DirectoryFull, BoardRewrite::SameFile}, {Delivery::DirectoryFull, BoardRewrite::NewFile},
  };
  door.account.accountName = PadTo("JOHN SMITH", kNameLength);
  for (const KillCase& c : cases) {
    int windows = 0;
    for (long stopAt = 1;; ++stopAt) {
      const std::string why = "delivery " + std::to_string(static_cast<int>(c.delivery)) + ", rewrite " +
                              std::to_string(static_cast<int>(c.rewrite)) + ", killed at operation " +
                              std::to_string(stopAt);
      Accounts(RecordBytes("JOHN SMITH", 0));
      Remove(WorkFile("KELVORIN.JNL"));
      WriteFile(work.path / "Kelvorin.LOG", "12-23-2026\r\n");
      Remove(BoardPath());
      WriteFile(BoardPath(), BoardBytes("JOHN SMITH", 45));
      door.boardFileIdentity = IdentityOfTheBoardFile();
      const long faults = KilledDeposit(c, stopAt);

      // The door has ended: the board reads its time back, then writes the
      // file for its next caller.
      const int takenFromTheBoard = 45 - TimeOnTheBoard();
      const std::string next = BoardBytes("MARY JONES", 60);
      if (c.rewrite == BoardRewrite::NewFile) Remove(BoardPath());
      WriteFile(BoardPath(), next);
      { Ledger nextLedger(door); }

      const int inTheBank = Records(AccountBytes()).at(0).balance;
      EXPECT_EQ(ReadFile(BoardPath()), next) << why;
      EXPECT_FALSE(JournalToFinish(WorkFile("KELVORIN.JNL"))) << why;
      EXPECT_EQ(LogLines().size(), inTheBank == 10 ? 2u : 1u) << why;
      if (takenFromTheBoard != inTheBank) {
        // The moment between the delivery and its mark: the delivery's own
        // sync, and the mark's write.
        EXPECT_EQ(takenFromTheBoard, 10) << why;
        EXPECT_EQ(inTheBank, 0) << why;
        ++windows;
      }
      if (faults == 0) break;
    }
    EXPECT_LE(windows, 2);
  }
}

// The board's file written in place, and the write fails (EIO) after it
// reached the file: it is undone into the same file, though the write gave
// it a new time stamp, and the books stay whole.
struct BoardWriteFails : ForwardingFiles {
  using ForwardingFiles::ForwardingFiles;
  std::set<int> board;  // the handles open on board.dat
  int Open(const std::string& name, FileAccess access) override {
    const int handle = ForwardingFiles::Open(name, access);
    if (name.ends_with("board.dat")) board.insert(handle);
    return handle;
  }
  void Close(int handle) override {
    board.erase(handle);
    ForwardingFiles::Close(handle);
  }
  bool failed = false;  // the first write only
  void WriteAt(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    ForwardingFiles::WriteAt(handle, offset, bytes);
    if (board.contains(handle) && !std::exchange(failed, true))
      Raise(kDiskMediaError, "cannot write board.dat: Input/output error");
  }
};

TEST_F(KilledCommitTest, AFailedWriteOfTheFileWrittenInPlaceIsUndone) {
  door.account.accountName = PadTo("JOHN SMITH", kNameLength);
  Accounts(RecordBytes("JOHN SMITH", 0));
  WriteFile(work.path / "Kelvorin.LOG", "12-23-2026\r\n");
  WriteFile(BoardPath(), BoardBytes("JOHN SMITH", 45));
  door.boardFileIdentity = IdentityOfTheBoardFile();
  BoardWriteFails failing(*fake->files);
  door.platform.files = &failing;
  try {
    Ledger ledger(door);
    Changes changes;
    changes.steps.push_back(SetRecord{1, AccountRecord{PadTo("JOHN SMITH", kNameLength), 10}});
    FileUpdate update;
    update.path = BoardPath().string();
    const std::string bytes = BoardBytes("JOHN SMITH", 35);
    update.bytes.assign(bytes.begin(), bytes.end());
    update.changed = {{435, 2}};
    update.inPlace = true;
    update.expected = door.boardFileIdentity;
    changes.boardFile = update;
    changes.towardsBank = 10;
    Commit(door, ledger, changes);
    ADD_FAILURE() << "the commit stood without its delivery";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code, kDiskMediaError);
  }
  door.platform.files = fake->files.get();
  { Ledger next(door); }
  EXPECT_EQ(TimeOnTheBoard(), 45);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 0);
  EXPECT_FALSE(JournalToFinish(WorkFile("KELVORIN.JNL")));
}

// A power cut after a deposit's delivered mark, which is the commit's last
// sync: neither the new drop file, nor its directory, nor the field written
// in place was synced, and the cut keeps the mark and loses what it marks.
// The next ledger makes the delivery stand from the journal. A deposit that
// makes a checkpoint syncs what it delivered before the journal forgets it.
class PowerCutAfterTheMarkTest : public KilledCommitTest,
                                 public ::testing::WithParamInterface<std::tuple<Delivery, bool>> {};

TEST_P(PowerCutAfterTheMarkTest, TheNextLedgerLeavesTheDeliveryWhole) {
  const auto [delivery, atACheckpoint] = GetParam();
  door.account.accountName = PadTo("JOHN SMITH", kNameLength);
  Accounts(RecordBytes("JOHN SMITH", 0));
  WriteFile(work.path / "Kelvorin.LOG", "12-23-2026\r\n");
  WriteFile(BoardPath(), BoardBytes("JOHN SMITH", 45));
  door.boardFileIdentity = IdentityOfTheBoardFile();
  for (int i = 0; atACheckpoint && i < 63; ++i) {
    Ledger ledger(door);
    Changes changes;
    changes.steps.push_back(SetRecord{1, ReadRecord(ledger.accounts, 1)});
    Commit(door, ledger, changes);
  }
  ASSERT_EQ(KilledDeposit(KillCase{delivery, BoardRewrite::SameFile}, 1'000'000), 0);
  ASSERT_EQ(TimeOnTheBoard(), 35);
  fake->memory->PowerCut();

  DoorHarness after;  // the machine's next run: nothing of this one's open files
  after.door.platform.files = fake->files.get();
  { Ledger next(after.door); }
  EXPECT_EQ(TimeOnTheBoard(), 35);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 10);
  EXPECT_FALSE(JournalToFinish(WorkFile("KELVORIN.JNL")));
  EXPECT_FALSE(Exists(board.path / "KELVORIN.$$$"));
}

INSTANTIATE_TEST_SUITE_P(EachDelivery, PowerCutAfterTheMarkTest,
                         ::testing::Combine(::testing::Values(Delivery::Replaced, Delivery::InPlace),
                                            ::testing::Bool()));

// A call stopped after its delivery, and the board has begun its next call
// (its file made anew) before any ledger runs: the ledger that finishes the
// stopped commit, on whichever node, writes no report of it beside the new
// call's file. While the board keeps the call's file, the report is written.
TEST_F(KilledCommitTest, TheStoppedCallsReportIsWrittenOnlyWhileTheBoardHoldsItsCall) {
  door.account.accountName = PadTo("JOHN SMITH", kNameLength);
  for (const Delivery delivery : {Delivery::Replaced, Delivery::InPlace}) {
    for (const bool nextCall : {true, false}) {
      for (long stopAt = 1;; ++stopAt) {
        const std::string why = "delivery " + std::to_string(static_cast<int>(delivery)) +
                                (nextCall ? ", the next call begun" : ", the file kept") + ", killed at operation " +
                                std::to_string(stopAt);
        Accounts(RecordBytes("JOHN SMITH", 0));
        Remove(WorkFile("KELVORIN.JNL"));
        Remove(ReportPath());
        WriteFile(work.path / "Kelvorin.LOG", "12-23-2026\r\n");
        Remove(BoardPath());
        WriteFile(BoardPath(), BoardBytes("JOHN SMITH", 45));
        door.boardFileIdentity = IdentityOfTheBoardFile();
        const long faults = KilledDeposit(KillCase{delivery, BoardRewrite::NewFile}, stopAt, 1, 0, true);
        const bool delivered = TimeOnTheBoard() == 35;
        const bool reported = Exists(ReportPath());
        if (nextCall) {
          Remove(ReportPath());  // the board's script takes the report it found
          Remove(BoardPath());
          WriteFile(BoardPath(), BoardBytes("MARY JONES", 60));
        }
        { Ledger nextLedger(door); }
        if (nextCall) {
          EXPECT_FALSE(Exists(ReportPath())) << why;
        } else if (delivered) {
          EXPECT_TRUE(Exists(ReportPath())) << why << (reported ? "" : ", written by the next ledger");
        }
        if (faults == 0) break;
      }
    }
  }
}

// Where the board keeps its file as the door left it, the file itself says
// whether the time reached it: a kill at any moment of a deposit or a
// withdrawal, replaced or written in place, leaves the books whole.
TEST_F(KilledCommitTest, WhereTheBoardKeepsItsFileNoStopTakesAMinute) {
  door.account.accountName = PadTo("JOHN SMITH", kNameLength);
  for (const Delivery delivery : {Delivery::Replaced, Delivery::InPlace, Delivery::DirectoryFull}) {
    for (const int sign : {1, -1}) {
      const std::int16_t start = sign > 0 ? 0 : 10;
      for (long stopAt = 1;; ++stopAt) {
        const std::string why = "delivery " + std::to_string(static_cast<int>(delivery)) + ", move " +
                                std::to_string(10 * sign) + ", killed at operation " + std::to_string(stopAt);
        Accounts(RecordBytes("JOHN SMITH", start));
        Remove(WorkFile("KELVORIN.JNL"));
        WriteFile(work.path / "Kelvorin.LOG", "12-23-2026\r\n");
        Remove(BoardPath());
        WriteFile(BoardPath(), BoardBytes("JOHN SMITH", 45));
        door.boardFileIdentity = IdentityOfTheBoardFile();
        const long faults = KilledDeposit(KillCase{delivery, BoardRewrite::SameFile}, stopAt, sign, start);
        const std::string readBack = ReadFile(BoardPath());
        { Ledger nextLedger(door); }
        EXPECT_EQ(45 - TimeOnTheBoard(), Records(AccountBytes()).at(0).balance - start) << why;
        EXPECT_EQ(ReadFile(BoardPath()), readBack) << why;  // the board's, as it read it
        EXPECT_FALSE(JournalToFinish(WorkFile("KELVORIN.JNL"))) << why;
        if (faults == 0) break;
      }
    }
  }
}

}  // namespace
}  // namespace kelvorin::testing

namespace kelvorin::testing {
namespace {

// What a commit costs in syncs: the journal's commit, and for a drop file
// its delivered mark, and none at all with KELVORIN_SYNC=off. The bank's
// own files and the delivered drop file wait for the checkpoint.
TEST(SyncTest, ACommitIsOnTheDiskBeforeItIsMadeAndItsDeliveryBeforeTheDoorGoesOn) {
  struct Case {
    const char* setting;  // KELVORIN_SYNC
    bool firstCommit;     // the journal's file is made, and its directory synced
    const char* keys;
    int syncs;
  } cases[] = {
      // The journal, with the new drop file's bytes; the delivered mark.
      {nullptr, false, "D10\rY", 2},
      // The journal.
      {nullptr, false, "LMARY JONES\r5\rY", 1},
      {nullptr, true, "D10\rY", 3},
      {"off", false, "D10\rY", 0},
  };
  for (const Case& c : cases) {
    DoorHarness h;
    h.WriteQuickbbs();
    h.Accounts(RecordBytes("JOHN SMITH", 20) + RecordBytes("MARY JONES", 0));
    if (!c.firstCommit) h.WriteFile(h.WorkFile("KELVORIN.JNL"), "");  // the call's first ledger gives it its header
    if (c.setting) h.World().settings["KELVORIN_SYNC"] = c.setting;
    SyncCountingFiles files(*h.fake->files);
    h.door.platform.files = &files;
    h.Type("\r");
    h.Type(c.keys, 2);
    long before = -1;
    h.World().events.emplace_back(h.At(1.5), [&] { before = files.syncs; });
    long after = -1;
    h.World().events.emplace_back(h.At(5), [&] { after = files.syncs; });
    h.Type("Q", 6);
    EXPECT_EQ(h.Run(), 0) << c.keys;
    EXPECT_EQ(after - before, c.syncs) << c.keys;
  }
}

}  // namespace
}  // namespace kelvorin::testing

namespace kelvorin::testing {
namespace {

// Every few commits a checkpoint puts the account file, the log and the
// history on the disk and starts the journal afresh: the journal does not
// grow, and a power cut has only the commits since to make again.
TEST(CheckpointTest, EveryFewCommitsTheBanksFilesGoToTheDisk) {
  DoorHarness h;
  h.Accounts(RecordBytes("JOHN SMITH", 20));
  h.WriteFile(h.work.path / "Kelvorin.LOG", "12-23-2026\r\n");
  h.door.account.accountName = PadTo("JOHN SMITH", 35);
  SyncCountingFiles files(*h.fake->files);
  h.door.platform.files = &files;
  std::vector<long> syncs;
  std::vector<std::uintmax_t> lengths;
  for (int i = 0; i < 128; ++i) {
    const long before = files.syncs;
    Ledger ledger(h.door);
    Changes changes;
    changes.steps.push_back(SetRecord{1, AccountRecord{"JOHN SMITH", static_cast<std::int16_t>(i)}});
    changes.logWord = kLotteryWord;
    changes.logAmount = "1";
    Commit(h.door, ledger, changes);
    syncs.push_back(files.syncs - before);
    lengths.push_back(h.ReadFile(h.WorkFile("KELVORIN.JNL")).size());
  }
  // The first commit makes the journal (and syncs its directory); each
  // 64th syncs the account file, the log, the history and the new header.
  EXPECT_EQ(syncs[0], 2);
  EXPECT_EQ(std::count(syncs.begin(), syncs.end(), 1), 125);
  EXPECT_EQ(syncs[63], 5);
  EXPECT_EQ(syncs[127], 5);
  EXPECT_EQ(lengths[127], lengths[63]);
  EXPECT_EQ(Records(h.AccountBytes()).at(0).balance, 127);
  EXPECT_EQ(h.LogLines().size(), 129u);
  EXPECT_FALSE(h.JournalToFinish(h.WorkFile("KELVORIN.JNL")));
}

}  // namespace
}  // namespace kelvorin::testing
