/*
 * Puts sample drop files in a board's directory, lets ReadDropFiles fill door.board from them, and
 * checks what WriteBackBoardTime stores afterwards. With pcBoardMode set the tests supply
 * PCBOARD.SYS and PCBOARD.DAT, otherwise DORINFO1.DEF and EXITINFO.BBS. Failures are compared by
 * the number a RunTimeError carries. Write-back is compared by byte offset, with the time of day
 * taken from the fixture's World(), so a test sets the clock before the call that depends on it.
 */
#include "dropfiles/drop_files.h"

#include <sys/stat.h>

#include <functional>

#include "door/text.h"
#include "errors/errors.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

// The data path is given in DOS form: /tmp/b becomes \TMP\B\. The files themselves are written
// under board.path as it stands, so a read through this path succeeds only if the door maps case
// and separators back.
class DropFilesTest : public DoorTest {
 protected:
  explicit DropFilesTest(FakeFiles files = FakeFiles::Memory) : DoorTest(files) {
    std::string path = board.path.string();
    for (char& c : path)
      if (c == '/') c = '\\';
    door.board.dataPath = UpperCase(path) + "\\";
  }
  // Returns 0 when f throws nothing, so a call that wrongly succeeds shows up as a mismatch with
  // the expected code. Exceptions of other types pass through and fail the test.
  int ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const RunTimeError& e) {
      return e.code;
    }
    return 0;
  }
};

// What only a disk can hold in a drop file's place: a FIFO, a link.
class DropFilesOnDiskTest : public DropFilesTest {
 protected:
  // mkfifo and create_directory act on the disk directly, so board.path must be a real directory
  // here.
  DropFilesOnDiskTest() : DropFilesTest(FakeFiles::Real) {}
};

TEST_F(DropFilesTest, QuickbbsFilesFillTheBoardCall) {
  Dorinfo d;
  d.callerFirst = "  JOHN  ";
  d.callerLast = "SMITH";
  d.port = "COM2";
  d.speed = "14400 BAUD,N,8,1";
  d.minutesLeft = "12.5";
  // The 99 differs from DORINFO's 12.5 on purpose of the check below: a result of 13 can only have
  // come from DORINFO1.DEF.
  WriteQuickbbs(d, Exitinfo(33, "13:05", 99));
  ReadDropFiles(door);
  const BoardCall& c = door.board;
  EXPECT_EQ(c.callerName, "JOHN SMITH");
  EXPECT_EQ(c.callerFirstName, "  JOHN  ");
  EXPECT_EQ(c.boardName, "THE TEST BOARD");
  EXPECT_EQ(c.sysopFirstName, "SAM");
  EXPECT_EQ(c.sysopLastName, "SYSOP");
  EXPECT_EQ(c.comPortDigit, "2");
  EXPECT_EQ(c.baudText, "14400");
  EXPECT_EQ(c.graphicsFlag, 1);
  EXPECT_EQ(c.minutesLeft, 13);  // 12.5 reads as 12, then the one added minute
  EXPECT_EQ(c.minutesUsed, 33);
  EXPECT_EQ(c.loginTime, "13:05");
}

// Minutes round half to even before the added one: 13.5 gives 14 and then 15, while 12.5 in the
// test above gives 12 and then 13. A blank last name leaves no trailing space after JOHN. The
// speed ends at its first space, so " 2400" yields an empty text. The digit is the port's last
// character, which is why "COM1" and "1" agree.
TEST_F(DropFilesTest, DorinfoEdgeCases) {
  struct Case {
    const char* last;
    const char* port;
    const char* speed;
    const char* minutes;
    const char* name;
    const char* digit;
    const char* baud;
    int left;
  } cases[] = {
      {"   ", "COM1", "0", "45", "JOHN", "1", "0", 46},
      {"", "", " 2400", "13.5", "JOHN", "", "", 15},
      {"SMITH", "1", "38400", "+7", "JOHN SMITH", "1", "38400", 8},
  };
  for (const Case& c : cases) {
    Dorinfo d;
    d.callerLast = c.last;
    d.port = c.port;
    d.speed = c.speed;
    d.minutesLeft = c.minutes;
    WriteQuickbbs(d);
    // A new Door for each row, so no value left by the row before can satisfy a check. It shares
    // the platform and so sees the same files.
    Door fresh;
    fresh.platform = door.platform;
    fresh.board.dataPath = door.board.dataPath;
    ReadDropFiles(fresh);
    EXPECT_EQ(fresh.board.callerName, c.name);
    EXPECT_EQ(fresh.board.comPortDigit, c.digit);
    EXPECT_EQ(fresh.board.baudText, c.baud);
    EXPECT_EQ(fresh.board.minutesLeft, c.left);
  }
}

// Dropping each CR must change nothing: the default 45 minutes still come out as 46.
TEST_F(DropFilesTest, DorinfoWithLfLineEndsAsLinuxBoardsWriteIt) {
  std::string text = Dorinfo{}.Text();
  std::string lf;
  for (char ch : text)
    if (ch != '\r') lf.push_back(ch);
  WriteFile(BoardFile("DORINFO1.DEF"), lf);
  WriteFile(BoardFile("EXITINFO.BBS"), Exitinfo(0, "14:00", 45));
  ReadDropFiles(door);
  EXPECT_EQ(door.board.callerName, "JOHN SMITH");
  EXPECT_EQ(door.board.minutesLeft, 46);
}

// The steps build on each other: each adds or mends one file, so the next failure is reached. A
// missing file gives 53, and a DORINFO1.DEF that ends after two lines gives 62.
TEST_F(DropFilesTest, MissingAndShortFiles) {
  EXPECT_EQ(ErrorOf([&] { ReadDropFiles(door); }), 53);
  WriteFile(BoardFile("EXITINFO.BBS"), "x");
  EXPECT_EQ(ErrorOf([&] { ReadDropFiles(door); }), 53);
  EXPECT_TRUE(Exists(BoardFile("EXITINFO.BBS")));  // the board's, and stays
  WriteFile(BoardFile("EXITINFO.BBS"), Exitinfo(0, "14:00", 45));
  EXPECT_EQ(ErrorOf([&] { ReadDropFiles(door); }), 53);  // no DORINFO1.DEF
  WriteFile(BoardFile("DORINFO1.DEF"), "BOARD\r\nSAM\r\n");
  EXPECT_EQ(ErrorOf([&] { ReadDropFiles(door); }), 62);
}

TEST_F(DropFilesTest, WriteBackChangesOnlyTheTwoFieldsByteForByte) {
  std::string exitinfo = Exitinfo(10, "14:00", 45, 460);
  // Fills the file with a wrapping pattern so that a stray write shows. Spared are the two words
  // written back, at 387 and 435, and the log-on time at 421 to 425, which the sum for 435 starts
  // from.
  for (std::size_t i = 0; i < exitinfo.size(); ++i)
    if (i < 387 || (i >= 389 && i < 421) || (i >= 426 && i < 435) || i >= 437) exitinfo[i] = static_cast<char>(i * 7);
  WriteFile(BoardFile("EXITINFO.BBS"), exitinfo);
  World().now = Seconds(14 * 3600 + 30 * 60);
  door.time.minutesLeft = 25;
  door.time.minutesUsed = 40;
  WriteBackBoardTime(door);
  std::string expected = exitinfo;
  // Both fields are 16-bit words, low byte first. The word at 435 counts from log-on: 30 minutes
  // from 14:00 to 14:30 plus 25 left make 55.
  expected[387] = 40, expected[388] = 0;
  expected[435] = 55, expected[436] = 0;
  EXPECT_EQ(ReadFile(BoardFile("EXITINFO.BBS")), expected);
}

TEST_F(DropFilesTest, WriteBackAcrossMidnightAndOnAShortFile) {
  WriteFile(BoardFile("EXITINFO.BBS"), Exitinfo(0, "23:50", 60, 440));
  World().now = Seconds(0 * 3600 + 20 * 60);  // 00:20, thirty minutes after log-on
  door.time.minutesLeft = 10;
  WriteBackBoardTime(door);
  std::string bytes = ReadFile(BoardFile("EXITINFO.BBS"));
  ASSERT_EQ(bytes.size(), 440u);
  // 00:20 less 23:50 is -1410 minutes; a day's 1440 brings it to 30, and the 10 left make 40. The
  // size check before it shows the 440 bytes were not padded.
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[435]), 40);
}

// The baud text keeps its padding, but a local call, marked by "LoCaL" in mixed case or by port
// '0', reads as "0". Names split at spaces into first and second word, so the C of "A B C" is left
// out of the last name.
TEST_F(DropFilesTest, PcboardReaders) {
  struct Case {
    char graphics;
    const char* speed;
    const char* local;
    char port;
    const char* name;
    int flag;
    const char* baud;
    const char* caller;
    const char* first;
    const char* last;
  } cases[] = {
      {'Y', "9600 ", "     ", '1', "john smith", 1, "9600 ", "JOHN SMITH", "JOHN", "SMITH"},
      {'y', "9600 ", "LoCaL", '1', "MARY", 0, "0", "MARY", "MARY", ""},
      {'7', "2400 ", "     ", '0', "A B C", 0, "0", "A B C", "A", "B"},
  };
  WriteFile(BoardFile("PCBOARD.DAT"), PcboardDat("PCB TEST BOARD", "sam sysop person"));
  for (const Case& c : cases) {
    WriteFile(BoardFile("PCBOARD.SYS"), PcboardSys{c.name, c.graphics, c.speed, c.local, c.port, 30}.Bytes());
    Door d;
    d.platform = door.platform;
    d.board.dataPath = door.board.dataPath;
    d.switches.pcBoardMode = true;
    ReadDropFiles(d);
    EXPECT_EQ(d.board.graphicsFlag, c.flag) << c.name;
    EXPECT_EQ(d.board.baudText, c.baud) << c.name;
    EXPECT_EQ(d.board.callerName, c.caller);
    EXPECT_EQ(d.board.callerFirstName, c.first);
    EXPECT_EQ(d.board.callerLastName, c.last);
    EXPECT_EQ(d.board.minutesLeft, 31);
    EXPECT_EQ(d.board.boardName, "PCB TEST BOARD");
    EXPECT_EQ(d.board.sysopFirstName, "SAM");
    EXPECT_EQ(d.board.sysopLastName, "SYSOP");
  }
  // PCBOARD.SYS is still good from the last row, so this 62 comes from the short PCBOARD.DAT. That
  // file stays short for the next check too.
  WriteFile(BoardFile("PCBOARD.DAT"), "short\r\n");
  door.switches.pcBoardMode = true;
  EXPECT_EQ(ErrorOf([&] { ReadDropFiles(door); }), 62);
  WriteFile(BoardFile("PCBOARD.SYS"), std::string(100, ' '));
  EXPECT_EQ(ErrorOf([&] { ReadDropFiles(door); }), 62);
}

// /PCB14 with a data path that names PCBOARD.SYS itself, as a board's %F gives it.
TEST_F(DropFilesTest, PcboardByTheSwitchWithTheDropFileNamed) {
  WriteFile(BoardFile("PCBOARD.SYS"), PcboardSys{}.Bytes());
  WriteFile(BoardFile("PCBOARD.DAT"), PcboardDat("PCB TEST BOARD", "sam sysop"));
  // The path ends in a file name followed by a backslash. The door has to drop that name to find
  // PCBOARD.DAT in the same directory.
  door.board.dataPath = board.path.string() + "/PCBOARD.SYS\\";
  door.switches.pcBoardMode = true;
  ReadDropFiles(door);
  EXPECT_EQ(door.board.callerName, "MARY JONES");
  EXPECT_EQ(door.board.boardName, "PCB TEST BOARD");
}

// PCBoard 14.x writes 128 bytes, 14.5 and later 144, Renegade 149: the
// write-back changes its three words and keeps every other byte.
TEST_F(DropFilesTest, PcboardWriteBackKeepsTheFilesLengthAndBytes) {
  for (const std::size_t length : {128u, 144u, 149u}) {
    SCOPED_TRACE(length);
    // Without this, a result file from the round before would satisfy the last check of the next
    // one.
    Remove(BoardFile("KELVORIN.RES"));
    PcboardSys written;
    written.length = length;
    written.graphics = 'Y';
    const std::string sys = written.Bytes();
    WriteFile(BoardFile("PCBOARD.SYS"), sys);
    door.switches.pcBoardMode = true;
    door.time.minutesLeft = 50;
    WriteBackBoardTime(door);
    std::string expected = sys;
    expected[54] = 0, expected[55] = 0;
    expected[61] = 50, expected[62] = 0;
    expected[109] = 50, expected[110] = 0;
    EXPECT_EQ(ReadFile(BoardFile("PCBOARD.SYS")), expected);
    // No temporary left: the drop file and the call's result alone.
    EXPECT_EQ(static_cast<int>(Names(board.path).size()), 2);
    EXPECT_TRUE(Exists(BoardFile("KELVORIN.RES")));
  }
}

// What no board writes is refused at once with the report: a drop file far
// larger than any, a FIFO or a directory in its place.
TEST_F(DropFilesOnDiskTest, OversizedFilesAndFilesThatAreNotFilesAreRefused) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"a huge DORINFO1.DEF", [this](const auto& p) { WriteFile(p / "DORINFO1.DEF", std::string(70000, 'x')); }},
      {"a huge EXITINFO.BBS", [this](const auto& p) { WriteFile(p / "EXITINFO.BBS", std::string(70000, 'x')); }},
      {"a FIFO for DORINFO1.DEF", [](const auto& p) { mkfifo((p / "DORINFO1.DEF").c_str(), 0600); }},
      {"a directory for DORINFO1.DEF", [](const auto& p) { std::filesystem::create_directory(p / "DORINFO1.DEF"); }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(board.path);
    std::filesystem::create_directory(board.path);
    WriteFile(BoardFile("DORINFO1.DEF"), Dorinfo{}.Text());
    WriteFile(BoardFile("EXITINFO.BBS"), Exitinfo(0, "14:00", 45));
    // The good file must go first: mkfifo and create_directory do not replace an existing file,
    // and the read would then succeed with 0. The case's text decides which file goes, so it must
    // contain EXITINFO when that is the one replaced.
    Remove(BoardFile(std::string(c.name).find("EXITINFO") != std::string::npos ? "EXITINFO.BBS" : "DORINFO1.DEF"));
    c.make(board.path);
    // An ordinary open of a FIFO with no writer would wait, so a door that lost this refusal would
    // hang here instead of failing.
    EXPECT_EQ(ErrorOf([&] { ReadDropFiles(door); }), 75) << c.name;
  }
}

TEST_F(DropFilesTest, NamesLoseTheirControlBytes) {
  Dorinfo d;
  // Only the escape byte itself is dropped; the printable "[31m" behind it stays in the name.
  d.callerFirst = "JO\x1b[31mHN";
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // \x07a would swallow the a of "am".
  d.sysopFirst =
      "S\x07"
      "am";
  WriteQuickbbs(d);
  ReadDropFiles(door);
  EXPECT_EQ(door.board.callerName, "JO[31mHN SMITH");
  EXPECT_EQ(door.board.sysopFirstName, "SAM");
  // CR and LF are removed, not turned into a space, so the two words join.
  WriteFile(BoardFile("PCBOARD.SYS"), PcboardSys{"MARY\r\nJONES"}.Bytes());
  WriteFile(BoardFile("PCBOARD.DAT"), PcboardDat("B", "S"));
  door.switches.pcBoardMode = true;
  ReadDropFiles(door);
  EXPECT_EQ(door.board.callerName, "MARYJONES");
}

// Midnight is added only when it passed: not when the clock is set back.
TEST_F(DropFilesTest, TheClockSetBackIsNoMidnight) {
  WriteQuickbbs(Dorinfo{}, Exitinfo(0, "14:00", 45));
  door.switches.startDate = "12-23-2026";
  door.switches.startMinutes = 14 * 60;
  door.time.minutesLeft = 40;
  World().now += Seconds(600);
  World().wallClockShift = -Seconds(3600);  // 13:10 by the clock
  WriteBackBoardTime(door);
  // 13:10 less 14:00 is -50, and 40 left make -10. Taken for a midnight, the same clock would have
  // given 1430.
  EXPECT_EQ(Int16In(ReadFile(BoardFile("EXITINFO.BBS")), 435), -50 + 40);
  World().wallClockShift = Seconds(10 * 3600);  // 00:10 of the next day
  WriteBackBoardTime(door);
  // The shift replaces the earlier one: 14:10 plus ten hours is 00:10. From 14:00 that is 610
  // minutes, and 40 left make 650.
  EXPECT_EQ(Int16In(ReadFile(BoardFile("EXITINFO.BBS")), 435), 10 * 60 + 10 + 40);
}

}  // namespace
}  // namespace kelvorin::testing
