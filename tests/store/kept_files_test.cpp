// The bank's files kept open for a call.
#include "store/kept_files.h"

#include <fstream>
#include <functional>

#include "store/daily_log.h"
#include "store/ledger.h"
#include "support/door_fixture.h"
#include "support/faulty_files.h"
#include "support/forwarding_files.h"

namespace kelvorin::testing {
namespace {

// The bank's files stay open for a call, but a file the sysop renames away
// or replaces meanwhile is not written: the one under the name is.
// On the disk: another node's platform and the directory's watch see the
// same files.
class KeptFilesTest : public DoorTest {
 protected:
  KeptFilesTest() : DoorTest(FakeFiles::Real) {}
};

TEST_F(KeptFilesTest, AFileRenamedAwayMidCallIsNotTheOneWritten) {
  Accounts(RecordBytes("JOHN SMITH", 20) + RecordBytes("MARY JONES", 0));
  WriteQuickbbs();
  World().events.emplace_back(At(8), [&] {
    std::filesystem::rename(WorkFile("KELVORIN.DAT"), work.path / "old.dat");
    std::filesystem::rename(WorkFile("Kelvorin.LOG"), work.path / "old.log");
    Accounts(RecordBytes("JOHN SMITH", 20) + RecordBytes("MARY JONES", 1));
  });
  Type("\rLMARY JONES\r2\rY");     // a lend before the files move
  Type("LMARY JONES\r3\rYQ", 10);  // and one after
  ASSERT_EQ(Run(), 0) << ScreenText();
  EXPECT_EQ(Records(ReadFile(work.path / "old.dat")).at(1).balance, 2);
  EXPECT_EQ(Records(AccountBytes()).at(1).balance, 4);
  EXPECT_EQ(ReadFile(work.path / "old.log").find("3\r\n"), std::string::npos);
  EXPECT_NE(ReadFile(WorkFile("Kelvorin.LOG")).find(" LENT OUT  3\r\n"), std::string::npos);
}

// Another run of the machine, for the next ledger: every commit since the
// checkpoint is made again.
struct AfterAPowerCut : ForwardingFiles {
  using ForwardingFiles::ForwardingFiles;
  std::string BootId() override { return "the run after the cut"; }
};

// The journal removed while a call keeps it open, and made anew by another
// node: the call's next commit goes behind the other node's, in the new
// file, whatever descriptor it opens it under, and not where the old file
// had its end.
TEST_F(KeptFilesTest, AJournalMadeAnewByAnotherNodeIsReadFromItsStart) {
  Accounts(RecordBytes("JOHN SMITH", 20) + RecordBytes("MARY JONES", 0));
  door.account.accountName = PadTo("JOHN SMITH", 35);
  auto commit = [](Door& on, std::int16_t balance) {
    Ledger ledger(on);
    Changes changes;
    changes.steps.push_back(SetRecord{2, AccountRecord{"MARY JONES", balance}});
    Commit(on, ledger, changes);
  };
  {
    KeepFilesOpen kept(door);
    for (std::int16_t balance = 1; balance <= 3; ++balance) commit(door, balance);  // the old journal's end
    std::filesystem::remove(WorkFile("KELVORIN.JNL"));
    DoorHarness other;
    other.door.platform = other.fake->platform;
    auto otherFiles = MakeFakePlatform(work.path.string(), FakeFiles::Real);
    other.door.platform.files = otherFiles->files.get();
    commit(other.door, 4);
    commit(door, 5);
  }
  // Every commit of the new journal made again from its start.
  Accounts(RecordBytes("JOHN SMITH", 20) + RecordBytes("MARY JONES", 0));
  AfterAPowerCut cut(*fake->files);
  door.platform.files = &cut;
  { Ledger next(door); }
  EXPECT_EQ(Records(AccountBytes()).at(1).balance, 5);
}

// The Files calls that look at a file under its name or read one.
struct LookCountingFiles : ForwardingFiles {
  using ForwardingFiles::ForwardingFiles;
  int looks = 0;
  std::size_t ReadAt(int handle, std::int64_t offset, std::span<std::uint8_t> bytes) override {
    ++looks;
    return ForwardingFiles::ReadAt(handle, offset, bytes);
  }
  bool StillNamed(const std::string& name, int handle) override {
    ++looks;
    return ForwardingFiles::StillNamed(name, handle);
  }
};

// A pass over every record, as a ticket purchase makes: the call keeps the
// account file's bytes from one ledger to the next.
void PassOver(Door& on, std::int16_t sold) {
  Ledger ledger(on);
  KeepWhole(ledger.accounts);
  Changes changes;
  changes.steps.push_back(SetFieldOfAll{kTicketsSoldOffset, sold});
  changes.logWord = "LOTTERY   ";
  Commit(on, ledger, changes);
}

// Between two ledgers of a call that has found its files quiet, another
// hand changes MARY JONES's balance to 7; the call's next pass keeps it,
// in the file now under the name.
class QuietLedgerTest : public DoorTest {
 public:
  QuietLedgerTest() : DoorTest(FakeFiles::Real) {}  // the directory's watch hears the disk
  // The call's files kept and watched, as at its menu.
  void Settle(bool listedLast = false) {
    WatchTheBanksFiles(door);
    for (const auto& entry : std::filesystem::directory_iterator(work.path))
      if (entry.path().extension() == ".LOG" || entry.path().extension() == ".JNL")
        std::filesystem::remove(entry.path());  // a bank of its own each time
    Accounts(RecordBytes("JOHN SMITH", 20) + RecordBytes("MARY JONES", 0));
    door.account.accountName = PadTo("JOHN SMITH", 35);
    door.switches.syncWrites = false;
    PassOver(door, 1);
    PassOver(door, 2);
    if (listedLast) {
      std::optional<std::uint64_t> ledger;
      UnclearedBytes taken = TakenUnderALedger(door, ledger);
      ASSERT_TRUE(ledger.has_value());
      PutBackAccountImage(door, *ledger, std::move(taken));
    }
  }
  // Every record taken under a ledger that logs a viewing, as the client
  // list takes them to show them; which ledger it was, once it has ended.
  static UnclearedBytes TakenUnderALedger(Door& on, std::optional<std::uint64_t>& ledger) {
    UnclearedBytes taken;
    {
      Ledger viewing(on);
      Changes changes;
      changes.logWord = kClientListWord;
      Commit(on, viewing, changes);
      taken = TakeAllRecordBytes(viewing.accounts);
    }
    ledger = SettledLedger(on);
    return taken;
  }
  void ExpectKept() {
    const auto records = Records(AccountBytes());
    EXPECT_EQ(records.at(1).balance, 7);
    EXPECT_EQ(records.at(0).ticketsSold, 3);
    EXPECT_EQ(records.at(1).ticketsSold, 3);
  }
  // Another node on the same bank, whose call keeps its files open (so
  // that it never closes what it wrote) until the test ends.
  struct OtherNode {
    DoorHarness harness;
    std::unique_ptr<FakePlatform> platform;
    std::optional<KeepFilesOpen> kept;
  };
  Door& AnotherNode(const std::filesystem::path& directory) {
    auto& other = others_.emplace_back(std::make_unique<OtherNode>());
    other->harness.door.platform = other->harness.fake->platform;
    other->platform = MakeFakePlatform(directory.string(), FakeFiles::Real);
    other->harness.door.platform.files = other->platform->files.get();
    other->kept.emplace(other->harness.door);
    return other->harness.door;
  }
  Door& AnotherNode() { return AnotherNode(work.path); }

 private:
  std::vector<std::unique_ptr<OtherNode>> others_;
};

// MARY JONES's balance set to 7 by another node's commit.
void SetMarysBalance(Door& node) {
  Ledger ledger(node);
  Changes changes;
  changes.steps.push_back(SetRecord{2, AccountRecord{"MARY JONES", 7, 0, 2, 0}});
  Commit(node, ledger, changes);
}

// After a pass over every record, or a client list that gave back the
// records it took and showed.
TEST_F(QuietLedgerTest, ALedgerThatFindsNothingChangedLooksAtNoFileAgain) {
  for (const bool listedLast : {false, true}) {
    SCOPED_TRACE(listedLast ? "after a list" : "after a pass");
    LookCountingFiles counting(*fake->files);
    door.platform.files = &counting;
    KeepFilesOpen kept(door);
    Settle(listedLast);
    if (*door.keptFiles->watch < 0) GTEST_SKIP() << "the file system here reports no changes to a watch";
    counting.looks = 0;
    PassOver(door, 3);
    EXPECT_EQ(counting.looks, 0);
    EXPECT_EQ(Records(AccountBytes()).at(1).ticketsSold, 3);
    door.platform.files = fake->files.get();
  }
}

// Records taken under a ledger and given back only after another ledger
// of the call changed the file are not what it holds: they are not kept.
TEST_F(QuietLedgerTest, RecordsGivenBackAfterAnotherLedgerAreNotKept) {
  KeepFilesOpen kept(door);
  Settle();
  std::optional<std::uint64_t> ledger;
  UnclearedBytes taken = TakenUnderALedger(door, ledger);
  SetMarysBalance(door);
  PutBackAccountImage(door, *ledger, std::move(taken));
  PassOver(door, 3);
  ExpectKept();
}

TEST_F(QuietLedgerTest, WhatAnotherHandDoesMeanwhileIsSeen) {
  const std::vector<std::pair<const char*, std::function<void(QuietLedgerTest&)>>> hands = {
      {"another node's commit", [](QuietLedgerTest& t) { SetMarysBalance(t.AnotherNode()); }},
      {"a write in place",
       [](QuietLedgerTest& t) {
         std::fstream file(t.WorkFile("KELVORIN.DAT"), std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(kRecordLength + kBalanceOffset);
         file.put(7);
       }},
      {"a file renamed over it",
       [](QuietLedgerTest& t) {
         t.WriteFile(t.work.path / "new.dat", RecordBytes("JOHN SMITH", 20, 0, 2) + RecordBytes("MARY JONES", 7, 0, 2));
         std::filesystem::rename(t.work.path / "new.dat", t.WorkFile("KELVORIN.DAT"));
       }},
  };
  for (const bool listedLast : {false, true})
    for (const auto& [what, hand] : hands) {
      SCOPED_TRACE(std::string(what) + (listedLast ? ", after a list" : ""));
      KeepFilesOpen kept(door);
      Settle(listedLast);
      hand(*this);
      PassOver(door, 3);
      ExpectKept();
    }
}

// Another node starts the day's log anew between two of the call's
// ledgers: the call's next line goes behind the new date, not where the
// log it knew ended.
TEST_F(QuietLedgerTest, ANewDayStartedByAnotherNodeIsSeen) {
  KeepFilesOpen kept(door);
  Settle();
  RenewDailyLog(AnotherNode());
  PassOver(door, 3);
  const std::string log = ReadFile(WorkFile("Kelvorin.LOG"));
  EXPECT_EQ(log.substr(0, 12), door.platform.clock->Date() + "\r\n");
  EXPECT_EQ(log.find("LOTTERY"), 12 + DailyLogLine(door, door.platform.clock->Time(), "", "").size());
  EXPECT_EQ(log.find('\0'), std::string::npos);
}

// The account file with a second name (a hard link), written meanwhile
// by a node whose working directory is the one the other name is in: the
// watch on the call's directory hears nothing of it, so the call looks
// every time.
TEST_F(QuietLedgerTest, AFileWithAnotherNameElsewhereIsLookedAtEveryTime) {
  using Link = void (*)(const std::filesystem::path&, const std::filesystem::path&);
  // A symbolic link is no account file (the door opens none through one).
  const std::pair<const char*, Link> links[] = {
      {"a hard link", [](const auto& to, const auto& at) { std::filesystem::create_hard_link(to, at); }},
  };
  for (const auto& [what, link] : links) {
    SCOPED_TRACE(what);
    const std::filesystem::path elsewhere = work.path / what;
    std::filesystem::create_directory(elsewhere);
    WriteFile(elsewhere / "KELVORIN.DAT", RecordBytes("JOHN SMITH", 20) + RecordBytes("MARY JONES", 0));
    std::filesystem::remove(WorkFile("KELVORIN.DAT"));
    link(elsewhere / "KELVORIN.DAT", WorkFile("KELVORIN.DAT"));
    door.account.accountName = PadTo("JOHN SMITH", 35);
    door.switches.syncWrites = false;
    KeepFilesOpen kept(door);
    WatchTheBanksFiles(door);
    PassOver(door, 1);
    PassOver(door, 2);
    SetMarysBalance(AnotherNode(elsewhere));
    PassOver(door, 3);
    ExpectKept();
  }
}

// A commit that fails anywhere, once, in a call that has found its files
// quiet and goes on: the next ledger, the call's own or another node's,
// finishes it or finds it dropped whole (both its records, and its log line
// where it has one, or none of them), and its own pass goes behind it.
TEST_F(QuietLedgerTest, ACommitThatFailsIsFinishedByTheNextLedger) {
  struct Case {
    const char* what;
    bool logged;
    bool byAnotherNode;
  };
  const Case cases[] = {
      {"with a log line, then the call's next ledger", true, false},
      {"with a log line, then another node's", true, true},
      {"records alone, then the call's next ledger", false, false},
      {"records alone, then another node's", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool sawFinished = false;
    for (long stopAt = 1;; ++stopAt) {
      FaultPlan plan;
      auto faulty = MakeFaultyFiles(*fake->files, plan);
      door.platform.files = faulty.get();
      KeepFilesOpen kept(door);
      Settle();
      plan.failAt = plan.operations + stopAt;
      try {
        Ledger ledger(door);
        Changes changes;
        changes.steps.push_back(SetRecord{1, AccountRecord{"JOHN SMITH", 13, 0, 2, 0}});
        changes.steps.push_back(SetRecord{2, AccountRecord{"MARY JONES", 7, 0, 2, 0}});
        if (c.logged) {
          changes.logWord = kLendWord;
          changes.logAmount = "77";
        }
        Commit(door, ledger, changes);
      } catch (const RunTimeError&) {
      }
      const bool failed = plan.faults > 0;
      plan.failAt = 0;  // the commit went through whole: this is the last turn
      PassOver(c.byAnotherNode ? AnotherNode() : door, 3);
      const std::string why = "failed at operation " + std::to_string(stopAt);
      const auto records = Records(AccountBytes());
      const bool made = records.at(1).balance == 7;
      EXPECT_EQ(records.at(0).balance == 13, made) << why;
      if (c.logged) {
        const std::string log = ReadFile(WorkFile("Kelvorin.LOG"));
        EXPECT_EQ(log.find(" 77\r\n") != std::string::npos, made) << why;
        EXPECT_EQ(log.find(" 77\r\n"), log.rfind(" 77\r\n")) << why;
      }
      EXPECT_EQ(records.at(0).ticketsSold, 3) << why;
      sawFinished = sawFinished || (failed && made);
      if (!failed) break;
    }
    EXPECT_TRUE(sawFinished);
  }
}

}  // namespace
}  // namespace kelvorin::testing
