// The bank's files kept open for a call.
#include "store/kept_files.h"

#include "store/ledger.h"
#include "support/door_fixture.h"
#include "support/forwarding_files.h"

namespace kelvorin::testing {
namespace {

// The bank's files stay open for a call, but a file the sysop renames away
// or replaces meanwhile is not written: the one under the name is.
class KeptFilesTest : public DoorTest {};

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
  door.call.accountName = PadTo("JOHN SMITH", 35);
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
    auto otherFiles = MakeFakePlatform(work.path.string());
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

}  // namespace
}  // namespace kelvorin::testing
