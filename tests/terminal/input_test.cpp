/*
 * Tests the polling side of a call: GetKey, WatchCaller and the minute count that advances as
 * lines are sent and keys are read. The fixture fills in a remote caller by hand instead of
 * reading board files. An end of call arrives as an EndOfCall exception; Ends catches it and sends
 * the farewell for its reason, so the tests can look for the closing text on the wire or the local
 * screen. Time is simulated, and World().now holds it.
 */
#include "terminal/input.h"

#include <functional>

#include "call/log_off.h"
#include "errors/errors.h"
#include "support/door_fixture.h"
#include "terminal/output.h"
#include "terminal/watch.h"
#include "terminal/window.h"

namespace kelvorin::testing {
namespace {

class InputTest : public DoorTest {
 protected:
  InputTest() {
    SetWindow(door, 1, 2, 80, 24);
    PlaceCursor(door, 1, 2);
    door.terminal.baudRate = 2400;
    door.board.comPortDigit = "1";
    door.time.minutesLeft = 30;
    door.switches.inactivityLimit = 120;
    World().lineOpen = true;
    // World().now counts microseconds and lastKey milliseconds, hence the division; inactivity is
    // measured from here until the first key.
    door.terminal.watch.lastKey = std::chrono::milliseconds(World().now / 1000);
  }
  // Polls GetKey until a key or the end of the call, which the call answers
  // with its farewell.
  std::string NextKey() {
    // The bound turns a key that never comes into a failed comparison with an empty string instead
    // of an endless test.
    for (int i = 0; i < 100000; ++i) {
      std::string key = GetKey(door);
      if (!key.empty()) return key;
    }
    return "";
  }
  bool Ends(const std::function<void()>& f) {
    try {
      f();
    } catch (const EndOfCall& end) {
      SayFarewell(door, end.reason);
      return true;
    }
    return false;
  }
};

TEST_F(InputTest, FirstLineCountsAMinuteAndLaterEveryMinuteThatPassed) {
  SendLine(door, "a");
  EXPECT_EQ(door.time.minutesLeft, 29);
  EXPECT_EQ(door.time.minutesUsed, 1);
  SendLine(door, "b");
  EXPECT_EQ(door.time.minutesLeft, 29);
  World().now += Seconds(600);  // ten silent minutes are ten minutes
  Type("k", 600);
  EXPECT_EQ(NextKey(), "k");
  EXPECT_EQ(door.time.minutesLeft, 19);
  EXPECT_EQ(door.time.minutesUsed, 11);
  // A key every 110 seconds: 59 minutes cost 59, not one per key.
  door.time.minutesLeft = 200;
  // 32 lines at 110 seconds are 3520 seconds, or 58 minutes and 40 seconds; the 58 come on top of
  // the 11 used before.
  for (int i = 1; i <= 32; ++i) {
    World().now += Seconds(110);
    SendLine(door, "k");
  }
  EXPECT_EQ(door.time.minutesUsed, 11 + 58);  // 14:10 to 15:08:40
}

// From 100, the first line costs one minute, the 61 seconds a second and the 60 seconds a third,
// giving 98 and then 97. The shifts of the wall clock, an hour back and two forward, cost nothing.
TEST_F(InputTest, AClockSetBackChargesOnlyTheTimeThatPassed) {
  door.time.minutesLeft = 100;
  SendLine(door, "a");
  World().now += Seconds(61);
  World().wallClockShift -= Seconds(3600);  // summer time ends: an hour back
  SendLine(door, "b");
  EXPECT_EQ(door.time.minutesLeft, 98);
  World().now += Seconds(60);
  World().wallClockShift += Seconds(7200);  // and two forward
  SendLine(door, "c");
  EXPECT_EQ(door.time.minutesLeft, 97);
}

TEST_F(InputTest, TimeLimitEndsTheCallWhenTheCountReachesZero) {
  door.time.minutesLeft = 1;
  EXPECT_TRUE(Ends([&] { SendLine(door, "x"); }));
  EXPECT_EQ(door.time.minutesLeft, 0);
  EXPECT_EQ(door.time.minutesUsed, 1);
  EXPECT_NE(PlainWire().find("Your time limit has expired."), std::string::npos);
}

TEST_F(InputTest, CarrierIsPresentFrom127Up) {
  // 0x7F is 127, the lowest status with carrier; 0x7E is just below it. On port 3 the call ends
  // even with 0xB0, which is above the limit.
  struct Case {
    std::uint8_t status;
    std::string port;
    bool hangUp;
  } cases[] = {{0x80, "1", false}, {0x7F, "1", false}, {0x7E, "1", true}, {0x7E, "2", true}, {0xB0, "3", true}};
  for (const Case& c : cases) {
    door.terminal.baudRate = 2400;
    door.board.comPortDigit = c.port;
    door.terminal.watch.modemStatus = 0;
    World().modemStatus = c.status;
    World().wire.clear();
    World().lineOpen = true;
    EXPECT_EQ(Ends([&] { WatchCaller(door); }), c.hangUp) << int(c.status) << " port " << c.port;
    if (c.hangUp) {
      EXPECT_EQ(door.terminal.baudRate, 0);
      EXPECT_EQ(WireText(), "");  // the hang-up lines reach only the local screen
      EXPECT_NE(ScreenText().find("User Hungup. SLIME!"), std::string::npos);
    }
  }
}

TEST_F(InputTest, LocalKeysAndEscape) {
  // Press stands for the local keyboard and Type for the caller's line; that source decides
  // whether ESC ends the call.
  Press(std::string("\0H", 2));
  EXPECT_EQ(NextKey(), std::string("\0H", 2));
  Type("\x1b");
  EXPECT_EQ(NextKey(), "\x1b");  // the caller's ESC is a key
  Press("\x1b");
  EXPECT_TRUE(Ends([&] { NextKey(); }));
  EXPECT_NE(PlainWire().find("User Logoff Kelvorin complete"), std::string::npos);
}

TEST_F(InputTest, InactivityCountsFromTheLastKey) {
  door.terminal.watch.lastKey = std::chrono::milliseconds(World().now / 1000);
  Type("a", 100);
  EXPECT_EQ(NextKey(), "a");
  std::int64_t lastKey = World().now;
  EXPECT_TRUE(Ends([&] { NextKey(); }));
  EXPECT_GE(World().now - lastKey, Seconds(120));
  EXPECT_LT(World().now - lastKey, Seconds(121.1));
  EXPECT_NE(PlainWire().find("User Inactivity. Returning to BBS."), std::string::npos);
}

TEST_F(InputTest, SilentHangUpAtAPromptEndsTheCallAtOnce) {
  World().hangUpAt = At(5);
  std::int64_t start = World().now;
  EXPECT_TRUE(Ends([&] { NextKey(); }));
  EXPECT_LT(World().now - start, Seconds(6));
  EXPECT_EQ(door.terminal.baudRate, 0);
}

TEST_F(InputTest, BoardSignalEndsARemoteCallAsAHangUpAndALocalOneAsEscape) {
  World().endRequestedAt = World().now + Seconds(2);
  EXPECT_TRUE(Ends([&] { NextKey(); }));
  EXPECT_NE(ScreenText().find("User Hungup."), std::string::npos);

  door.terminal.baudRate = 0;
  // The request is already in the past; clearing the mark lets the same one be acted on again, now
  // for a local call.
  door.terminal.watch.endRequestHandled = false;
  EXPECT_TRUE(Ends([&] { NextKey(); }));
  EXPECT_NE(ScreenText().find("User Logoff Kelvorin complete"), std::string::npos);
}

TEST_F(InputTest, WaitingForAKeyDoesNotSpin) {
  door.terminal.watch.lastKey = std::chrono::milliseconds(World().now / 1000);
  Type("z", 1);
  int polls = 0;
  while (GetKey(door).empty()) ++polls;
  EXPECT_LE(polls, 2);  // asleep until the key
}

TEST_F(InputTest, KeySequencesOfTodaysTerminalsArePassedOverAndDelIsABackspace) {
  // The five sequences before x vanish whole; if just their ESC were dropped, letters such as B
  // and D would arrive as keys.
  Type("\x1b[B\x1b[D\x1b[5~\x1b[1;5C\x1bOAx\x7f");
  EXPECT_EQ(NextKey(), "x");
  EXPECT_EQ(NextKey(), "\b");
  Type("\x1bq", 1);  // ESC then a key: both are keys, neither ends the call
  EXPECT_EQ(NextKey(), "\x1b");
  EXPECT_EQ(NextKey(), "q");
}

}  // namespace
}  // namespace kelvorin::testing
