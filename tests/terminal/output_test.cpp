/*
 * Tests what text and colour calls put on the caller's line and mirror on the local screen.
 * Colours are kept both as wanted and as last sent, and a sequence goes out just before text,
 * holding the parts that changed. A baud rate of 0 means a local call, for which the line stays
 * empty.
 */
#include "terminal/output.h"

#include "support/door_fixture.h"
#include "terminal/window.h"

namespace kelvorin::testing {
namespace {

class OutputTest : public DoorTest {
 protected:
  OutputTest() {
    SetWindow(door, 1, 2, 80, 24);
    PlaceCursor(door, 1, 2);
    door.terminal.ansiOn = true;
    door.terminal.baudRate = 2400;
    door.time.minutesLeft = 100;
    door.board.comPortDigit = "1";
    World().lineOpen = true;
  }
};

TEST_F(OutputTest, ColourSequencesOnTheWire) {
  // fore and back are wanted, the next two were last sent. Colour 1 is blue, ANSI 4, so a
  // background going from 0 to 1 gives 44; 1;;44 has an empty foreground field because 7 is wanted
  // after 14. The leading 1; is missing when line is set or the baud rate is 0.
  struct Case {
    int fore, back, sentFore, sentBack;
    bool line;
    std::int32_t baud;
    const char* sequence;
  } cases[] = {
      {14, 0, 0, 0, false, 2400, ESC "1;33m"},  {7, 0, 14, 0, false, 2400, ESC "1;m"},
      {7, 1, 14, 0, false, 2400, ESC "1;;44m"}, {7, 1, 7, 0, false, 2400, ESC "1;44m"},
      {7, 1, 7, 0, true, 2400, ESC "44m"},      {14, 0, 14, 0, false, 2400, ""},
      {11, 0, 7, 0, false, 0, ESC "36m"},       {15, 0, 7, 0, false, 0, ESC "37m"},
      {10, 4, 7, 0, true, 0, ESC "32;41m"},
  };
  for (const Case& c : cases) {
    door.terminal.baudRate = c.baud;
    door.terminal.colours = Colours{static_cast<std::int16_t>(c.fore), static_cast<std::int16_t>(c.back),
                                    static_cast<std::int16_t>(c.sentFore), static_cast<std::int16_t>(c.sentBack)};
    EXPECT_EQ(ColourSequence(door, c.line), c.sequence) << c.fore << "/" << c.back;
  }
}

TEST_F(OutputTest, RemoteLinesEndCrLfCrAndAreMirrored) {
  ForeColour(door, 14);
  SendText(door, "Hi");
  SendText(door, " there");
  SendLine(door, "");
  EXPECT_EQ(WireText(), ESC "1;33mHi there\r\n\r");
  EXPECT_EQ(Row(2).substr(0, 8), "Hi there");
  EXPECT_EQ(door.terminal.colours.sentForeColour, 14);
}

TEST_F(OutputTest, WithoutAnsiNoEscapeBytesAndSentColoursStillFollow) {
  door.terminal.ansiOn = false;
  ForeColour(door, 12);
  BackColour(door, 1);
  SendText(door, "plain");
  EXPECT_EQ(WireText(), "plain");
  EXPECT_EQ(door.terminal.colours.sentForeColour, 12);
  EXPECT_EQ(door.terminal.colours.sentBackColour, 1);
}

TEST_F(OutputTest, LocalCallWritesNothingToTheLine) {
  door.terminal.baudRate = 0;
  ForeColour(door, 11);
  SendLine(door, "local");
  EXPECT_EQ(WireText(), "");
  EXPECT_EQ(Row(2).substr(0, 5), "local");
  // Colour 11 loses its bright bit on a local call: 11 - 8 = 3.
  EXPECT_EQ(CellAt(World().screen, 1, 0).attribute, 0x03);
}

TEST_F(OutputTest, FormFeedLineClearsTheWindow) {
  SendLine(door, "one");
  SendLine(door, "\x0c");
  EXPECT_EQ(WireText(), "one\r\n\r\x0c\r\n\r");
  // The form feed clears the window and puts the cursor back on row 2; the line end then moves it
  // to 3.
  EXPECT_EQ(CursorRow(door), 3);
  EXPECT_EQ(Row(2), std::string(80, ' '));
}

}  // namespace
}  // namespace kelvorin::testing
