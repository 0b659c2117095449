#include "terminal/watch.h"

#include <cstdlib>

#include "door/numbers.h"
#include "errors/errors.h"

namespace kelvorin {

bool CountMinutes(Terminal terminal) {
  CallTime& callTime = terminal.time;
  Watch& watch = terminal.session.watch;
  const std::string time = terminal.platform.clock->Time();
  const std::chrono::milliseconds now = terminal.platform.clock->Monotonic();
  const int minute = MinutesSinceMidnight(time);
  watch.countedTime = time;
  if (minute == watch.lastMinute) return false;
  watch.countedDate = terminal.platform.clock->Date();  // the date turns only with a minute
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
  callTime.minutesLeft = ToInt16(callTime.minutesLeft - minutes);
  callTime.minutesUsed = ToInt16(callTime.minutesUsed + minutes);
  watch.lastMinute = minute;
  watch.lastSecond = static_cast<int>(NumberValue(time.substr(6, 2)));
  watch.lastCount = now;
  return callTime.minutesLeft <= 0;
}

void WatchCaller(Terminal terminal) {
  if (CountMinutes(terminal)) throw EndOfCall{EndReason::TimeUp};
  if (terminal.session.baudRate <= 0) return;
  if (terminal.comPortDigit == "1" || terminal.comPortDigit == "2")
    terminal.session.watch.modemStatus = terminal.platform.line->ModemStatus();
  if (terminal.session.watch.modemStatus < 127 || terminal.platform.line->Gone() ||
      terminal.platform.process->EndRequested())
    HangUp(terminal);
}

void HangUp(Terminal terminal) {
  terminal.session.baudRate = 0;
  terminal.session.watch.endRequestHandled = true;
  terminal.platform.line->Close();
  throw EndOfCall{EndReason::HungUp};
}

}  // namespace kelvorin
