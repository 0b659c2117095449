/*
 * Drives the account editor with keys queued in advance on a simulated clock, then checks the
 * local screen and the files left behind. The free Edit sends one key a second and a closing ESC;
 * the fixture's own Edit wraps it, while table tests build a new harness for each case. To see the
 * screen before that ESC, a test sets snapshotAt before the run and copies the snapshot back into
 * the screen afterwards.
 */
#include "sysop/editor.h"

#include "door/text.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

// The length is passed because the string begins with a zero byte; built from the pointer alone it
// would be empty.
const std::string kPageDown("\0Q", 2);
const std::string kPageUp("\0I", 2);

// Runs the editor; `keys` are the sysop's, one a second, then ESC.
int Edit(DoorHarness& h, const std::vector<std::string>& keys, const std::string& tail = "EDIT") {
  // Keys land at seconds 1, 2, 3 and so on, so n keys put the closing ESC at n + 1, and a snapshot
  // at n + 0.5 sees the effect of the last key.
  double at = 0;
  for (const std::string& key : keys) h.Press(key, at += 1);
  h.Press("\x1b", at + 1);
  return h.RunTail(tail);
}

class EditorTest : public DoorTest {
 protected:
  int Edit(const std::vector<std::string>& keys) { return testing::Edit(*this, keys); }
  // Row and column count from 1, so column 45 starts at index 44. Declaring this At hides the
  // fixture's At for times, hence the using line below.
  std::string At(int row, int column, std::size_t length) const {
    return Row(row).substr(static_cast<std::size_t>(column - 1), length);
  }
  using DoorTest::At;
};

TEST_F(EditorTest, NoAccountFile) {
  EXPECT_EQ(RunTail("edit"), 0);
  EXPECT_EQ(TrimRight(Row(2)), "No user data present in Kelvorin.DAT at the moment");
  EXPECT_FALSE(Exists(WorkFile("Kelvorin.DAT")));
}

// A damaged account file is not edited with its last record gone: the
// sysop reads where it breaks off and is offered the day before's copy.
TEST_F(EditorTest, ADamagedFileSaysWhereItBreaksOffAndOffersTheCopy) {
  // One whole record and seven stray bytes. A record takes 43 bytes, so the broken one begins at
  // byte 44 counted from 1, as the message says.
  const std::string damaged = RecordBytes("MARY JONES", 120) + "partial";
  struct Case {
    const char* name;
    bool copyKept;
    const char* key;
    int exitCode;
    const char* shows;
  } cases[] = {
      {"the copy, shown", true, "B", 0, "Minutes in Storage: 77"},
      {"the copy, declined", true, "N", 1, "[B] shows the copy (kelvorin EDIT BAK)"},
      {"no copy yet", false, nullptr, 1, "There is no Kelvorin.BAK yet to restore it from."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.Accounts(damaged);
    if (c.copyKept) h.WriteFile(h.work.path / "Kelvorin.BAK", RecordBytes("MARY JONES", 77));
    EXPECT_EQ(testing::Edit(h, c.key ? std::vector<std::string>{c.key} : std::vector<std::string>{}), c.exitCode);
    const std::string screen = h.ScreenText();
    if (c.exitCode == 1) {
      EXPECT_NE(screen.find("Kelvorin.DAT is damaged at record 2, byte 44"), std::string::npos) << screen;
    }
    EXPECT_NE(screen.find(c.shows), std::string::npos) << screen;
    EXPECT_EQ(h.AccountBytes(), damaged);
  }
}

TEST_F(EditorTest, ScreenLayoutAndColours) {
  Accounts(RecordBytes("MARY JONES", 120) + RecordBytes("ALAN", 5));
  EXPECT_EQ(Edit({}), 0);
  EXPECT_EQ(At(11, 45, 21), "Kelvorin v1.41 Editor");
  // CellAt counts from 0, so this is row 11, column 45. In the text attribute 0x9E the low digit
  // is yellow, the high one a blue background with the blink bit set.
  EXPECT_EQ(CellAt(World().screen, 10, 44).attribute, 0x9E);
  EXPECT_EQ(At(13, 45, 26), "[PGDN] Goes down user list");
  EXPECT_EQ(At(14, 45, 24), "[PGUP] Goes up user list");
  EXPECT_EQ(At(15, 45, 25), "[ENTER] Edits [ESC] Exits");
  EXPECT_EQ(CellAt(World().screen, 12, 44).attribute, 0x07);
  EXPECT_EQ(At(11, 1, 40), "\xDA" + std::string(38, '\xC4') + "\xBF");
  EXPECT_EQ(At(12, 1, 1), "\xB3");
  EXPECT_EQ(At(15, 1, 40), "\xC0" + std::string(38, '\xC4') + "\xD9");
  EXPECT_EQ(At(12, 3, 13), "User #1 of 2 ");
  EXPECT_EQ(At(13, 3, 35), PadTo("MARY JONES", 35));
  EXPECT_EQ(At(14, 3, 23), "Minutes in Storage: 120");
}

TEST_F(EditorTest, PagingWrapsRound) {
  Accounts(RecordBytes("ONE", 1) + RecordBytes("TWO", 2) + RecordBytes("THREE", 3));
  World().snapshotAt = At(1.5);
  Edit({kPageUp});
  World().screen = *World().snapshot;
  EXPECT_EQ(At(12, 3, 12), "User #3 of 3");
  World().snapshot.reset();
}

// The cursor keys move through the accounts as the page keys do, Home and
// End go to the first and the last, and a letter begins a search for part
// of a name (ESC leaves the search, not the editor); the keys' sequences
// never close it.
TEST_F(EditorTest, ArrowsHomeEndAndAFindMoveThroughTheAccounts) {
  const std::string down("\0P", 2), up("\0H", 2), home("\0G", 2), end("\0O", 2);
  // The find cases show that part of a name is enough and case is ignored: j, o, N, e reaches MARY
  // JONES. A find without a match, or one left with ESC, stays on the account shown, so the Down
  // after ESC goes from ONE to TWO.
  const struct {
    const char* what;
    std::vector<std::string> keys;
    const char* shows;  // row 13, the account's name
  } cases[] = {
      {"down twice", {down, down}, "THREE"},
      {"up from the first", {up}, "MARY JONES"},
      {"end, then home", {end, home}, "ONE"},
      {"end", {end}, "MARY JONES"},
      {"a find", {"j", "o", "N", "e", "\r"}, "MARY JONES"},
      {"a find of nothing stays", {"x", "y", "z", "\r"}, "ONE"},
      {"a find left with ESC", {"m", "\x1b", down}, "TWO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    h.Accounts(RecordBytes("ONE", 1) + RecordBytes("TWO", 2) + RecordBytes("THREE", 3) + RecordBytes("MARY JONES", 4));
    h.World().snapshotAt = h.At(static_cast<double>(c.keys.size()) + 0.5);
    EXPECT_EQ(testing::Edit(h, c.keys), 0);
    ASSERT_TRUE(h.World().snapshot);
    h.World().screen = *h.World().snapshot;
    EXPECT_EQ(TrimRight(h.Row(13).substr(2, 36)), c.shows);
  }
}

// Read after the closing ESC without a snapshot: the editor leaves its last screen standing.
TEST_F(EditorTest, PageDownFromTheLastRecordShowsTheFirst) {
  Accounts(RecordBytes("ONE", 1) + RecordBytes("TWO", 2));
  Edit({kPageDown, kPageDown});
  EXPECT_EQ(At(12, 3, 12), "User #1 of 2");
  EXPECT_EQ(At(14, 3, 21), "Minutes in Storage: 1");
}

TEST_F(EditorTest, Edits) {
  // The balance starts at 77. An amount of 30000 is refused and leaves 77, while 29999 is stored;
  // Enter without digits also keeps 77, but a typed 0 is stored. The sixth digit of 123456 is
  // dropped, Backspace turns 12 into 1, and a letter is passed over.
  struct Case {
    std::vector<std::string> keys;
    std::int16_t balance;
  } cases[] = {
      {{"\r", "2", "5", "0", "\r"}, 250},
      {{"\r", "3", "0", "0", "0", "0", "\r"}, 77},
      {{"\r", "2", "9", "9", "9", "9", "\r"}, 29999},
      {{"\r", "0", "\r"}, 0},
      {{"\r", "\r"}, 77},
      {{"\r", "1", "2", "3", "4", "5", "6", "\r"}, 12345},
      {{"\r", "1", "2", "\b", "\r"}, 1},
      {{"\r", "4", "\x1b"}, 77},  // ESC after digits aborts the edit
      {{"\r", "x", "9", "\r"}, 9},
  };
  for (const Case& c : cases) {
    DoorHarness t;
    t.Accounts(RecordBytes("MARY", 77, 1, 2, 3));
    EXPECT_EQ(testing::Edit(t, c.keys), 0);
    auto records = Records(t.ReadFile(t.WorkFile("Kelvorin.DAT")));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].balance, c.balance) << c.keys.size();
    EXPECT_EQ(records[0].ticketsHeld, 1);
    EXPECT_EQ(records[0].lotteryWinnings, 3);
  }
}

// Who changed which account, from what to what.
TEST_F(EditorTest, AChangeGoesIntoTheHistory) {
  Accounts(RecordBytes("MARY", 77));
  World().settings["USER"] = "sam";
  EXPECT_EQ(Edit({"\r", "2", "5", "0", "\r"}), 0);
  const std::string history = ReadFile(WorkFile("Kelvorin-2026-12.LOG"));
  EXPECT_TRUE(history.starts_with("2026-12-23\t14:00:")) << history;
  EXPECT_TRUE(history.ends_with("\tsysop sam\tMARY\tSET BY SYSOP\t250\twas 77\n")) << history;
}

// The day before's copy is shown, never changed.
TEST_F(EditorTest, TheDayBeforesCopyIsShownOnly) {
  Accounts(RecordBytes("MARY", 5));
  WriteFile(WorkFile("Kelvorin.BAK"), RecordBytes("MARY", 77));
  World().snapshotAt = At(1.5);
  // Enter, 2 and Enter would store 2 in the normal editor; here neither file may change.
  EXPECT_EQ(testing::Edit(*this, {"\r", "2", "\r"}, "EDIT BAK"), 0);
  EXPECT_EQ(ReadFile(WorkFile("Kelvorin.BAK")), RecordBytes("MARY", 77));
  EXPECT_EQ(AccountBytes(), RecordBytes("MARY", 5));
  World().screen = *World().snapshot;
  EXPECT_EQ(At(14, 3, 22), "Minutes in Storage: 77");
  EXPECT_EQ(At(15, 45, 34), "[ESC] Exits: the day before's copy");
  World().snapshot.reset();
}

TEST_F(EditorTest, TypedDigitsAreShownFiveAtMost) {
  Accounts(RecordBytes("MARY", 77));
  // Enter comes at second 1 and the seven digits at 2 to 8, so 8.5 shows the full entry before the
  // first ESC at 9.
  World().snapshotAt = At(8.5);
  Edit({"\r", "1", "2", "3", "4", "5", "6", "7", "\x1b"});  // ESC aborts the entry, then leaves
  World().screen = *World().snapshot;
  EXPECT_EQ(At(13, 45, 25), "New Amount [Enter Aborts]");
  EXPECT_EQ(At(15, 45, 9), "=> 12345 ");
}

}  // namespace
}  // namespace kelvorin::testing
