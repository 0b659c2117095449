#include "terminal/watch.h"

#include <cstdlib>

#include "door/numbers.h"
#include "errors/errors.h"

namespace kelvorin {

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
  if (CountMinutes(door)) throw EndOfCall{EndReason::TimeUp};
  if (call.baudRate <= 0) return;
  if (call.comPortDigit == "1" || call.comPortDigit == "2") door.watch.modemStatus = door.platform.line->ModemStatus();
  if (door.watch.modemStatus < 127 || door.platform.line->Gone() || door.platform.process->EndRequested()) HangUp(door);
}

void HangUp(Door& door) {
  door.call.baudRate = 0;
  door.watch.endRequestHandled = true;
  door.platform.line->Close();
  throw EndOfCall{EndReason::HungUp};
}

}  // namespace kelvorin
