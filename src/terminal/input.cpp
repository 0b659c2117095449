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
bool Signalled(Terminal terminal) {
  if (terminal.session.watch.endRequestHandled || !terminal.platform.process->EndRequested()) return false;
  terminal.session.watch.endRequestHandled = true;
  return true;
}

std::string LocalKey(Terminal terminal) {
  std::string key = terminal.platform.keyboard->Poll();
  if (key == "\x1b") throw EndOfCall{EndReason::SysopEnded};
  return key;
}

// The next byte from the caller within a moment, as the bytes of one key
// sequence follow each other; nullopt when none comes.
std::optional<std::uint8_t> FollowingByte(Terminal terminal) {
  Platform& p = terminal.platform;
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
std::string CallerKey(Terminal terminal) {
  const std::uint8_t byte = terminal.platform.line->Read();
  if (byte == 127) return "\b";
  if (byte != 0x1b) return std::string(1, static_cast<char>(byte));
  std::optional<std::uint8_t> next = FollowingByte(terminal);
  if (!next) return "\x1b";
  if (*next != '[' && *next != 'O') {
    terminal.session.watch.typedAhead = std::string(1, static_cast<char>(*next));
    return "\x1b";
  }
  // Parameters, then the final byte of the sequence.
  for (std::optional<std::uint8_t> b = FollowingByte(terminal); b; b = FollowingByte(terminal))
    if (*b >= 0x40 && *b <= 0x7e) break;
  return "";
}

}  // namespace

std::string GetKey(Terminal terminal) {
  Platform& p = terminal.platform;
  p.random->Reseed(p.clock->SecondsSinceMidnight());
  std::string key;
  if (terminal.session.baudRate > 0) {
    if (!terminal.session.watch.typedAhead.empty()) {
      key = terminal.session.watch.typedAhead;
      terminal.session.watch.typedAhead.clear();
    } else if (p.line->Waiting() > 0 || p.line->Gone() || p.process->EndRequested()) {
      WatchCaller(terminal);
      if (p.line->Waiting() > 0) key = CallerKey(terminal);
    }
    if (key.empty()) key = LocalKey(terminal);
  } else {
    if (Signalled(terminal)) throw EndOfCall{EndReason::SysopEnded};
    key = LocalKey(terminal);
  }
  const std::chrono::milliseconds now = p.clock->Monotonic();
  if (!key.empty()) {
    terminal.session.watch.lastKey = now;
    return key;
  }
  const auto idle = now - terminal.session.watch.lastKey;
  const std::chrono::milliseconds limit = std::chrono::seconds(terminal.inactivityLimit);
  if (idle >= limit) throw EndOfCall{EndReason::Inactive};
  // Asleep until a key, a byte from the caller or the board's signal, or
  // until the inactivity limit, whichever comes first.
  p.waiter->Wait(limit - idle, Wake::OnKeyOrLine);
  return key;
}

void WaitSeconds(Terminal terminal, int seconds) {
  terminal.platform.waiter->Wait(std::chrono::seconds(seconds), Wake::OnKey);
}

void WaitForKey(Terminal terminal, char wanted) {
  for (;;) {
    std::string key = GetKey(terminal);
    if (key.size() == 1 && key[0] == wanted) return;
  }
}

}  // namespace kelvorin
