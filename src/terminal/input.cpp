#include "terminal/input.h"

#include <cstdlib>
#include <optional>

#include "door/colours.h"
#include "door/numbers.h"
#include "errors/errors.h"
#include "terminal/output.h"

namespace kelvorin {

namespace {

// How long the door waits for the rest of a key sequence, a little at a time.
constexpr std::chrono::milliseconds kSequenceWait{5};
constexpr int kSequenceWaits = 10;

[[noreturn]] void SysopLogOff(Door& door) {
  BackColour(door, kBlack);
  SendLine(door, "");
  SendLine(door, "");
  ForeColour(door, kLightRed);
  SendText(door, "User Logoff Kelvorin complete");
  WaitSeconds(door, 1);
  throw EndOfCall{};
}

[[noreturn]] void InactivityLogOff(Door& door) {
  BackColour(door, kBlack);
  SendLine(door, "");
  SendLine(door, "");
  ForeColour(door, kLightRed);
  SendText(door, "User Inactivity. ");
  ForeColour(door, kLightGreen);
  SendText(door, "Returning to BBS.");
  WaitSeconds(door, 1);
  throw EndOfCall{};
}

// A board's SIGHUP or SIGTERM in a local call ends it as the sysop's ESC
// does; the flag keeps the farewell lines from starting it again.
bool Signalled(Door& door) {
  if (door.watch.endRequestHandled || !door.platform.process->EndRequested()) return false;
  door.watch.endRequestHandled = true;
  return true;
}

std::string LocalKey(Door& door) {
  std::string key = door.platform.keyboard->Poll();
  if (key == "\x1b") SysopLogOff(door);
  return key;
}

// The next byte from the caller within a moment, as the bytes of one key
// sequence follow each other; nullopt when none comes.
std::optional<std::uint8_t> FollowingByte(Door& door) {
  Platform& p = door.platform;
  for (int i = 0; i < kSequenceWaits && p.line->Waiting() == 0 && !p.line->Gone(); ++i)
    p.waiter->Wait(kSequenceWait, Wake::OnKeyOrLine);
  if (p.line->Waiting() == 0) return std::nullopt;
  return p.line->Read();
}

// One key from the caller's line. The cursor and page keys of today's
// terminals (ESC [ A, ESC [ 5 ~, ESC O A ...) mean nothing to the door and
// are passed over whole; a lone ESC is a key like any other, which no prompt
// takes: only the sysop's ESC ends a call. DEL, which most telnet clients
// send for Backspace, is a backspace.
std::string CallerKey(Door& door) {
  const std::uint8_t byte = door.platform.line->Read();
  if (byte == 127) return "\b";
  if (byte != 0x1b) return std::string(1, static_cast<char>(byte));
  std::optional<std::uint8_t> next = FollowingByte(door);
  if (!next) return "\x1b";
  if (*next != '[' && *next != 'O') {
    door.watch.typedAhead = std::string(1, static_cast<char>(*next));
    return "\x1b";
  }
  // Parameters, then the final byte of the sequence.
  for (std::optional<std::uint8_t> b = FollowingByte(door); b; b = FollowingByte(door))
    if (*b >= 0x40 && *b <= 0x7e) break;
  return "";
}

}  // namespace

std::string GetKey(Door& door) {
  Platform& p = door.platform;
  p.random->Reseed(p.clock->SecondsSinceMidnight());
  std::string key;
  if (door.call.baudRate > 0) {
    if (!door.watch.typedAhead.empty()) {
      key = door.watch.typedAhead;
      door.watch.typedAhead.clear();
    } else if (p.line->Waiting() > 0 || p.line->Gone() || p.process->EndRequested()) {
      WatchCaller(door);
      if (p.line->Waiting() > 0) key = CallerKey(door);
    }
    if (key.empty()) key = LocalKey(door);
  } else {
    if (Signalled(door)) SysopLogOff(door);
    key = LocalKey(door);
  }
  const std::chrono::milliseconds now = p.clock->Monotonic();
  if (!key.empty()) {
    door.watch.lastKey = now;
    return key;
  }
  const auto idle = now - door.watch.lastKey;
  const std::chrono::milliseconds limit = std::chrono::seconds(door.call.inactivityLimit);
  if (idle >= limit) InactivityLogOff(door);
  // Asleep until a key, a byte from the caller or the board's signal, or
  // until the inactivity limit, whichever comes first.
  p.waiter->Wait(limit - idle, Wake::OnKeyOrLine);
  return key;
}

bool CountMinutes(Door& door) {
  CallState& call = door.call;
  Watch& watch = door.watch;
  const std::string time = door.platform.clock->Time();
  const std::chrono::milliseconds now = door.platform.clock->Monotonic();
  const int minute = MinutesSinceMidnight(time);
  watch.countedTime = time;
  if (minute == watch.lastMinute) return false;
  watch.countedDate = door.platform.clock->Date();  // the date turns only with a minute
  // Every minute that passed. The clock's minutes count unless the steady
  // clock, which nobody sets, tells otherwise: a clock set back or forward
  // charges the time that really went by.
  int minutes = 1;
  if (watch.lastMinute >= 0) {
    const int byTheClock = (minute - watch.lastMinute + 1440) % 1440;
    const auto sinceTheMinute = std::chrono::seconds(watch.lastSecond) + (now - watch.lastCount);
    const auto byTheSteadyClock = static_cast<int>(sinceTheMinute / std::chrono::minutes(1));
    minutes = std::abs(byTheClock - byTheSteadyClock) <= 1 ? byTheClock : byTheSteadyClock;
  }
  call.minutesLeft = ToInt16(call.minutesLeft - minutes);
  call.minutesUsed = ToInt16(call.minutesUsed + minutes);
  watch.lastMinute = minute;
  watch.lastSecond = static_cast<int>(NumberValue(time.substr(6, 2)));
  watch.lastCount = now;
  return call.minutesLeft <= 0;
}

void WatchCaller(Door& door) {
  CallState& call = door.call;
  if (CountMinutes(door)) {
    SendLine(door, "Your time limit has expired.");
    throw EndOfCall{};
  }
  if (call.baudRate <= 0) return;
  if (call.comPortDigit == "1" || call.comPortDigit == "2") door.watch.modemStatus = door.platform.line->ModemStatus();
  if (door.watch.modemStatus < 127 || door.platform.line->Gone() || door.platform.process->EndRequested()) HangUp(door);
}

void HangUp(Door& door) {
  door.call.baudRate = 0;
  door.watch.endRequestHandled = true;
  SendLine(door, "");
  SendLine(door, "");
  ForeColour(door, kYellow);
  SendText(door, "User Hungup. ");
  ForeColour(door, kLightRed);
  SendLine(door, "SLIME!");
  door.platform.line->Close();
  throw EndOfCall{};
}

void WaitSeconds(Door& door, int seconds) { door.platform.waiter->Wait(std::chrono::seconds(seconds), Wake::OnKey); }

void WaitForKey(Door& door, char wanted) {
  for (;;) {
    std::string key = GetKey(door);
    if (key.size() == 1 && key[0] == wanted) return;
  }
}

}  // namespace kelvorin
