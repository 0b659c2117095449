// The bank's files kept open for a call.
#include "support/door_fixture.h"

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

}  // namespace
}  // namespace kelvorin::testing
