/*
 * Runs whole calls that go wrong and checks what the sysop, the caller and the files are left
 * with. A test prepares the fake world and then lets Run take the door to its exit code: 1 for a
 * reported error, 0 for a line that fails, which counts as a hang-up. With screenShown false the
 * report is read from errorOutput; with it true the report is on the local screen and errorOutput
 * holds just the line that names the directory searched.
 */
#include "call/error_trap.h"

#include <new>

#include "support/door_fixture.h"
#include "support/forwarding_files.h"

namespace kelvorin::testing {
namespace {

class ErrorTrapTest : public DoorTest {};

// WriteQuickbbs is left out on purpose: the board directory then has no drop file, which is the
// error under test.
TEST_F(ErrorTrapTest, MissingDropFileReportOnTheLocalScreenAndWhereItWasLookedFor) {
  World().screenShown = true;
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
  // The path is made canonical because the door prints the resolved directory; a temporary
  // directory reached through a symbolic link would not match otherwise.
  EXPECT_EQ(World().errorOutput, "Kelvorin: cannot find EXITINFO.BBS in " +
                                     std::filesystem::canonical(board.path).string() + " (in any letter case)\n");
  EXPECT_EQ(World().screen.cursorTop, 7);
}

TEST_F(ErrorTrapTest, DamagedAccountFileIsReportedAndNotTouched) {
  WriteQuickbbs();
  World().screenShown = false;
  // 44 bytes are one whole 43-byte record and one byte over, so the break falls in record 2, at
  // byte 44 counted from 1.
  WriteFile(work.path / "KELVORIN.DAT", std::string(44, 'x'));
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(
      World().errorOutput.find("Code #78)\n\nDescription   : \"Kelvorin.DAT file Corrupt.  Delete before continuing\""),
      std::string::npos);
  // Beside the old text, where it breaks off and what to do instead.
  EXPECT_NE(World().errorOutput.find("Kelvorin: Kelvorin.DAT is damaged at record 2, byte 44: the file is 44 bytes, "
                                     "not a whole number of 43-byte records. Do not delete it"),
            std::string::npos)
      << World().errorOutput;
  EXPECT_NE(World().errorOutput.find("restore it from Kelvorin.BAK"), std::string::npos);
  EXPECT_EQ(ReadFile(work.path / "KELVORIN.DAT"), std::string(44, 'x'));
  EXPECT_EQ(ReadFile(BoardFile("EXITINFO.BBS")), Exitinfo(10, "14:00", 45));
  // The caller is not handed back without a word.
  EXPECT_TRUE(WireText().ends_with("\r\nThe bank is closed for now; the sysop has been told.\r\n")) << WireText();
}

TEST_F(ErrorTrapTest, LineFailureIsAHangUpThatSavesTheCall) {
  WriteQuickbbs();
  // The amount and its Enter come early and the Y at second 10. The line fails from second 5, so
  // the confirmation prompt is already out and the echo of the Y is the first write to fail.
  Type("\rD10\r");
  Type("Y", 10);
  World().failWritesAt = At(5);  // the "Yes" echo fails
  EXPECT_EQ(Run(), 0);
  std::string wire = PlainWire();
  EXPECT_EQ(wire.substr(wire.size() - 20), "Are you sure (y/N)? ");  // nothing after the failure
  EXPECT_NE(ScreenText().find("Saving New Board Time... Done"), std::string::npos);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 0);  // the deposit was not confirmed yet
  // The cast keeps a byte above 127 from turning negative where char is signed. 45 is the time the
  // board gave, so the unconfirmed 10 minutes were not taken from it.
  EXPECT_EQ(static_cast<std::uint8_t>(ReadFile(BoardFile("EXITINFO.BBS"))[435]), 45);
}

// An allocation that fails anywhere reaches the trap as error 7, reported,
// instead of ending the program without a word.
TEST_F(ErrorTrapTest, AllocationFailureIsReportedAsOutOfMemory) {
  struct NoMemory : ForwardingFiles {
    using ForwardingFiles::ForwardingFiles;
    std::size_t ReadAt(int, std::int64_t, std::span<std::uint8_t>) override { throw std::bad_alloc(); }
  } files(*fake->files);
  // The door holds a plain pointer to this local object, so it must stay alive until Run has
  // returned.
  door.platform.files = &files;
  WriteQuickbbs();
  World().screenShown = false;
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(World().errorOutput.find("Code #7)"), std::string::npos) << World().errorOutput;
  EXPECT_NE(World().errorOutput.find("\"Out of memory\""), std::string::npos);
}

}  // namespace
}  // namespace kelvorin::testing
