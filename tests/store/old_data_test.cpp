/*
 * Runs the door with an old-format ZEPTORA.DAT in its working directory, then checks which records
 * reached the account file and that the old file is gone. Files are put in place before Call(),
 * because the conversion happens inside that one run, and the results are read after it.
 */
#include "door/text.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

// The name fills bytes 0 to 34 and the balance bytes 35 and 36; the resize makes room for
// PutInt16.
std::string OldRecord(const std::string& name, std::int16_t balance) {
  std::string bytes = PadTo(name, 35);
  bytes.resize(37);
  PutInt16(&bytes[35], balance);
  return bytes;
}

class OldDataTest : public DoorTest {
 protected:
  void OldFile() {
    WriteFile(work.path / "ZEPTORA.DAT",
              OldRecord("MARY JONES", 120) + OldRecord("ALAN", -5) + OldRecord("JOHN SMITH", 7));
  }
  void Call() {
    WriteQuickbbs();
    Type("\rQ");
    World().snapshotAt = At(0.5);  // during the conversion's one-second wait
    EXPECT_EQ(Run(), 0);
  }
};

TEST_F(OldDataTest, ConvertsOntoAMissingAccountFile) {
  OldFile();
  Call();
  auto records = Records(AccountBytes());
  // The default caller is JOHN SMITH, already the third converted record, so the call adds no
  // fourth.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(AccountBytes().substr(0, 129),
            RecordBytes("MARY JONES", 120) + RecordBytes("ALAN", -5) + RecordBytes("JOHN SMITH", 7));
  EXPECT_FALSE(Exists(WorkFile("ZEPTORA.DAT")));
  ASSERT_TRUE(World().snapshot);
  EXPECT_EQ(TrimRight(RowText(*World().snapshot, 2)),
            "Converting versions 1.30 and lower to 1.41 data files... (Done)");
}

TEST_F(OldDataTest, ConvertsOntoAnEmptyAccountFile) {
  OldFile();
  Accounts("");
  Call();
  EXPECT_EQ(Records(AccountBytes()).size(), 3u);
  EXPECT_EQ(Records(AccountBytes())[2].balance, 7);
}

TEST_F(OldDataTest, NeverOverwritesExistingAccounts) {
  OldFile();
  // "john smith" matches the old JOHN SMITH despite its case, so 2 accounts + 3 old records - 1
  // match = 4.
  Accounts(RecordBytes("john smith", 50) + RecordBytes("GRACE", 9, 1, 1));
  Call();
  auto records = Records(AccountBytes());
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].balance, 50);  // JOHN SMITH kept his account
  EXPECT_EQ(records[1].ticketsHeld, 1);
  EXPECT_EQ(TrimRight(records[2].name), "MARY JONES");
  EXPECT_EQ(TrimRight(records[3].name), "ALAN");
  EXPECT_FALSE(Exists(WorkFile("ZEPTORA.DAT")));
}

TEST_F(OldDataTest, TinyOldFileCountsAsAbsent) {
  // One byte is less than a 37-byte old record.
  WriteFile(work.path / "ZEPTORA.DAT", "x");
  Call();
  EXPECT_FALSE(Exists(WorkFile("ZEPTORA.DAT")));
  EXPECT_EQ(Records(AccountBytes()).size(), 1u);  // only the caller
}

}  // namespace
}  // namespace kelvorin::testing
