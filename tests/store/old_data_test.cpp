#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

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
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(AccountBytes().substr(0, 129),
            RecordBytes("MARY JONES", 120) + RecordBytes("ALAN", -5) + RecordBytes("JOHN SMITH", 7));
  EXPECT_FALSE(std::filesystem::exists(WorkFile("ZEPTORA.DAT")));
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
  Accounts(RecordBytes("john smith", 50) + RecordBytes("GRACE", 9, 1, 1));
  Call();
  auto records = Records(AccountBytes());
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].balance, 50);  // JOHN SMITH kept his account
  EXPECT_EQ(records[1].ticketsHeld, 1);
  EXPECT_EQ(TrimRight(records[2].name), "MARY JONES");
  EXPECT_EQ(TrimRight(records[3].name), "ALAN");
  EXPECT_FALSE(std::filesystem::exists(WorkFile("ZEPTORA.DAT")));
}

TEST_F(OldDataTest, TinyOldFileCountsAsAbsent) {
  WriteFile(work.path / "ZEPTORA.DAT", "x");
  Call();
  EXPECT_FALSE(std::filesystem::exists(WorkFile("ZEPTORA.DAT")));
  EXPECT_EQ(Records(AccountBytes()).size(), 1u);  // only the caller
}

class PcboardCallTest : public DoorTest {};

TEST_F(PcboardCallTest, WholeCallWritesPcboardSysBack) {
  std::string sys(128, ' ');
  sys[11] = 'Y';
  sys.replace(13, 5, "9600 ");
  sys.replace(84, 25, PadTo("mary jones", 25));
  sys[109] = 30, sys[110] = 0;
  sys[54] = 7, sys[61] = 8;
  sys[125] = '1';
  WriteFile(BoardFile("PCBOARD.SYS"), sys);
  std::string dat;
  for (int line = 1; line <= 105; ++line)
    dat += (line == 94 ? std::string("PCB BOARD") : line == 105 ? "pat sysop" : "") + "\r\n";
  WriteFile(BoardFile("PCBOARD.DAT"), dat);
  Type("\rD10\rYQ");
  EXPECT_EQ(Run("/PCB14"), 0);
  EXPECT_EQ(TrimRight(Row(1)).substr(32), "Kelvorin v1.41                     PCBoard 14.x");
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 10);
  EXPECT_EQ(TrimRight(Records(AccountBytes()).at(0).name), "MARY JONES");
  std::string expected = sys;
  expected[54] = 0, expected[55] = 0;
  expected[61] = 20, expected[62] = 0;  // 30 + 1 - 1 counted - 10 deposited
  expected[109] = 20, expected[110] = 0;
  EXPECT_EQ(ReadFile(BoardFile("PCBOARD.SYS")), expected);
  EXPECT_NE(PlainWire().find("MANAGER PAT SYSOP"), std::string::npos);
  EXPECT_NE(PlainWire().find("[Mary] Transaction: "), std::string::npos);
}

}  // namespace
}  // namespace kelvorin::testing
