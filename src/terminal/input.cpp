#include "terminal/input.h"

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

void WatchCaller(Door& door) {
  CallState& call = door.call;
  std::string minute = door.platform.clock->Time().substr(3, 2);
  if (minute != door.watch.lastMinute) {
    call.minutesLeft = ToInt16(call.minutesLeft - 1);
    call.minutesUsed = ToInt16(call.minutesUsed + 1);
    door.watch.lastMinute = minute;
    if (call.minutesLeft == 0) {
      SendLine(door, "Your time limit has expired.");
      throw EndOfCall{};
    }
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
