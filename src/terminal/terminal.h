#pragma once
// The terminal's session with the caller and the sysop's screen: the state
// this room alone writes (colours, the watch, the window, the line's speed
// and ANSI), and what it is given for a call.

#include <chrono>
#include <cstdint>
#include <string>

#include "door/call_time.h"
#include "platform/platform.h"

namespace kelvorin {

// The colours wanted for the next output and those last sent (PC palette).
struct Colours {
  std::int16_t foreColour = 0;
  std::int16_t backColour = 0;
  std::int16_t sentForeColour = 0;
  std::int16_t sentBackColour = 0;
};

// What the minute count, the carrier watch and the inactivity limit remember.
struct Watch {
  int lastMinute = -1;                     // minute of the day last counted; -1 before the first
  int lastSecond = 0;                      // and the second within it
  std::chrono::milliseconds lastCount{0};  // the steady clock at that count
  std::string countedTime;                 // HH:MM:SS and the date of the last look at the clock:
  std::string countedDate;                 // the minutes are charged up to here
  std::uint8_t modemStatus = 0;
  std::chrono::milliseconds lastKey{0};  // the call's start, then the last key returned
  bool endRequestHandled = false;        // a board's SIGHUP or SIGTERM has begun the end
  std::string typedAhead;                // a key read while looking for a key sequence
};

// The local output window, 0-based and inclusive.
struct LocalWindow {
  std::uint8_t left = 0;
  std::uint8_t top = 0;
  std::uint8_t right = 79;
  std::uint8_t bottom = 24;
};

struct TerminalSession {
  Colours colours;
  Watch watch;
  LocalWindow window;
  // The caller's line: 0 while no caller is on it (a local call, or once
  // the caller hung up). 32-bit: 57600 and 115200 connections are common.
  std::int32_t baudRate = 0;
  bool ansiOn = false;
  bool ansiClear = false;  // each form feed to the caller is followed by ESC [2J ESC [H
  // The caller's terminal speaks UTF-8: the door's code page 437 text goes
  // to it as the characters that page shows.
  bool utf8 = false;
};

// What the terminal is given for a call: its session, the machine's
// services, the call's time that its watch counts down, and what the
// status bar and the watch read of the call.
struct Terminal {
  Platform platform;
  TerminalSession& session;
  CallTime& time;
  const std::string& callerName;
  const std::string& kindName;  // the kind of drop files, as the status bar names it
  const std::string& comPortDigit;
  std::int16_t inactivityLimit;  // seconds
};

}  // namespace kelvorin
