#include "terminal/input.h"

#include <cstdlib>

#include "door/colours.h"
#include "door/numbers.h"
#include "errors/errors.h"
#include "terminal/output.h"

namespace kelvorin {

namespace {

// How long one poll waits for a key or a byte before it returns empty.
constexpr std::chrono::milliseconds kKeyPoll{20};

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

}  // namespace

std::string GetKey(Door& door) {
  Platform& p = door.platform;
  p.random->Reseed(p.clock->SecondsSinceMidnight());
  std::string key;
  if (door.call.baudRate > 0) {
    if (p.line->Waiting() > 0 || p.line->Gone() || p.process->EndRequested()) {
      WatchCaller(door);
      if (p.line->Waiting() > 0) key.push_back(static_cast<char>(p.line->Read()));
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
  if (now - door.watch.lastKey >= std::chrono::seconds(door.call.inactivityLimit)) InactivityLogOff(door);
  p.waiter->Wait(kKeyPoll, Wake::OnKeyOrLine);
  return key;
}

bool CountMinutes(Door& door) {
  CallState& call = door.call;
  Watch& watch = door.watch;
  const std::string time = door.platform.clock->Time();
  const std::chrono::milliseconds now = door.platform.clock->Monotonic();
  const int minute = static_cast<int>(NumberValue(time.substr(0, 2)) * 60 + NumberValue(time.substr(3, 2)));
  watch.countedTime = time;
  watch.countedDate = door.platform.clock->Date();
  if (minute == watch.lastMinute) return false;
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
