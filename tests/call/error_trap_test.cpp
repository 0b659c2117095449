/*
 * Runs whole calls into trouble and checks what each side is left with: the exit code, the
 * caller's wire, the local screen, the one-line report in errorOutput, and the files. Each test
 * plants its fault in the files, in World() or in door.platform before Run, then reads the
 * results. A missing drop file, a damaged account file and a failed allocation end with 1, while a
 * failed line counts as a hang-up and ends with 0.
 */
#include "call/error_trap.h"

#include <algorithm>
#include <new>

#include "support/door_fixture.h"
#include "support/forwarding_files.h"

namespace kelvorin::testing {
namespace {

class ErrorTrapTest : public DoorTest {};

TEST_F(ErrorTrapTest, MissingDropFileReportOnTheLocalScreenAndWhereItWasLookedFor) {
  World().screenShown = true;
  // No drop file was written, so the call ends before any node is known: the report gives "node
  // -", where the damaged account file's report, made after a drop file was read, gives "node 1".
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(WireText(), "");
  std::string screen = ScreenText();
  EXPECT_NE(screen.find("Error in Kelvorin v1.41 (XQ 4.5 Code #53)\n\nDescription   : \"File Not Found\"\n\n"
                        "Program Usage : Kelvorin.exe [Path to Dorinfo1.Def & Exitinfo.Bbs] <Switches>\n"
                        "Example       : Kelvorin.exe D:\\QuickBBS /G<amount> /L<amount> /T<amount>\n"
                        "Remember      : Kelvorin ONLY works as a TYPE 15 exit\n"
                        "For Help      : Run Kelvorin.EXE ? [With a Question mark]\n"
                        "Common Errors : The most common error number (#53) indicates that the path to\n"
                        "                the QuickBBS or PCBoard data files is wrong in the command line\n"),
            std::string::npos)
      << screen;
  // For a log or a pipe, one line: when, the node, the number and its text, and the cause.
  EXPECT_EQ(World().errorOutput,
            "2026-12-23 14:00:00 kelvorin node -: error 53 \"File Not Found\": cannot find "
            "EXITINFO.BBS in " +
                std::filesystem::canonical(board.path).string() + " (in any letter case)\n");
  EXPECT_EQ(World().screen.cursorTop, 7);
}

TEST_F(ErrorTrapTest, DamagedAccountFileIsReportedAndNotTouched) {
  for (const bool copyKept : {true, false}) {
    SCOPED_TRACE(copyKept ? "the day before's copy is there" : "the first day: no copy yet");
    // A harness for each pass, so the copy written in the first cannot turn up in the second,
    // which must find none.
    DoorHarness h;
    h.WriteQuickbbs();
    h.World().screenShown = false;
    // One whole record of 43 bytes and one byte over: 44 is no multiple of 43, and the odd byte is
    // the first of record 2, hence "record 2, byte 44".
    h.WriteFile(h.work.path / "KELVORIN.DAT", std::string(44, 'x'));
    if (copyKept) h.WriteFile(h.work.path / "Kelvorin.BAK", std::string(43, 'y'));
    const std::int64_t began = h.World().now;
    EXPECT_EQ(h.Run(), 1);
    const std::string& report = h.World().errorOutput;
    EXPECT_TRUE(
        report.starts_with("2026-12-23 14:00:00 kelvorin node 1: error 78 \"Kelvorin.DAT file Corrupt.  "
                           "Restore it from Kelvorin.BAK\": Kelvorin.DAT is damaged at record 2, byte 44: "
                           "the file is 44 bytes, not a whole number of 43-byte records. Do not delete it"))
        << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    if (copyKept)
      EXPECT_NE(report.find("restore it from Kelvorin.BAK, the last good copy of the day before"), std::string::npos);
    else
      EXPECT_NE(report.find("there is no Kelvorin.BAK to restore yet"), std::string::npos) << report;
    EXPECT_EQ(h.ReadFile(h.work.path / "KELVORIN.DAT"), std::string(44, 'x'));
    EXPECT_EQ(h.ReadFile(h.BoardFile("EXITINFO.BBS")), Exitinfo(10, "14:00", 45));
    // The caller is not handed back without a word, and has the time to read it.
    EXPECT_TRUE(h.WireText().ends_with("\r\nThe bank is closed for now; the sysop has been told.\r\n")) << h.WireText();
    EXPECT_GE(h.World().now - began, Seconds(3));
  }
}

TEST_F(ErrorTrapTest, LineFailureIsAHangUpThatSavesTheCall) {
  WriteQuickbbs();
  Type("\rD10\r");
  Type("Y", 10);
  World().failWritesAt = At(5);  // the "Yes" echo fails
  EXPECT_EQ(Run(), 0);
  std::string wire = PlainWire();
  EXPECT_EQ(wire.substr(wire.size() - 20), "Are you sure (y/N)? ");  // nothing after the failure
  // Only writes to the line fail; the local screen goes on and shows that the time was still
  // saved.
  EXPECT_NE(ScreenText().find("Saving New Board Time... Done"), std::string::npos);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 0);  // the deposit was not confirmed yet
  // 45 + 1 from the drop file, less one minute counted, is 45; a deposit that had gone through
  // would leave 35.
  EXPECT_EQ(static_cast<std::uint8_t>(ReadFile(BoardFile("EXITINFO.BBS"))[435]), 45);
}

// An allocation that fails anywhere reaches the trap as error 7, reported,
// instead of ending the program without a word.
TEST_F(ErrorTrapTest, AllocationFailureIsReportedAsOutOfMemory) {
  struct NoMemory : ForwardingFiles {
    using ForwardingFiles::ForwardingFiles;
    // Every read by offset throws, whichever comes first; calls not overridden here go on to the
    // fake's own files.
    std::size_t ReadAt(int, std::int64_t, std::span<std::uint8_t>) override { throw std::bad_alloc(); }
  } files(*fake->files);
  door.platform.files = &files;
  WriteQuickbbs();
  World().screenShown = false;
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(World().errorOutput.find("error 7 \""), std::string::npos) << World().errorOutput;
  EXPECT_NE(World().errorOutput.find("\"Out of memory\""), std::string::npos);
}

}  // namespace
}  // namespace kelvorin::testing
