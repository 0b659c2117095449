#include "terminal/input.h"

#include <optional>

#include "errors/errors.h"
#include "terminal/watch.h"

namespace kelvorin {

namespace {

// How long the door waits for the rest of a key sequence, a little at a time.
constexpr std::chrono::milliseconds kSequenceWait{5};
constexpr int kSequenceWaits = 10;

// A board's SIGHUP or SIGTERM in a local call ends it as the sysop's ESC
// does; the flag keeps the farewell lines from starting it again.
bool Signalled(Door& door) {
  if (door.watch.endRequestHandled || !door.platform.process->EndRequested()) return false;
  door.watch.endRequestHandled = true;
  return true;
}

std::string LocalKey(Door& door) {
  std::string key = door.platform.keyboard->Poll();
  if (key == "\x1b") throw EndOfCall{EndReason::SysopEnded};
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
    if (Signalled(door)) throw EndOfCall{EndReason::SysopEnded};
    key = LocalKey(door);
  }
  const std::chrono::milliseconds now = p.clock->Monotonic();
  if (!key.empty()) {
    door.watch.lastKey = now;
    return key;
  }
  const auto idle = now - door.watch.lastKey;
  const std::chrono::milliseconds limit = std::chrono::seconds(door.call.inactivityLimit);
  if (idle >= limit) throw EndOfCall{EndReason::Inactive};
  // Asleep until a key, a byte from the caller or the board's signal, or
  // until the inactivity limit, whichever comes first.
  p.waiter->Wait(limit - idle, Wake::OnKeyOrLine);
  return key;
}

void WaitSeconds(Door& door, int seconds) { door.platform.waiter->Wait(std::chrono::seconds(seconds), Wake::OnKey); }

void WaitForKey(Door& door, char wanted) {
  for (;;) {
    std::string key = GetKey(door);
    if (key.size() == 1 && key[0] == wanted) return;
  }
}

}  // namespace kelvorin
