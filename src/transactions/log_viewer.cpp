/*
 * Pages the day's log to the caller under a column heading, pulling one line at a time from the
 * reader until none is left. ShowDailyLog wraps the whole display, so a run-time error other than
 * a device I/O error, even after some lines were shown, ends in the same short message.
 */
#include "transactions/log_viewer.h"

#include "door/colours.h"
#include "door/text.h"
#include "errors/errors.h"
#include "store/daily_log.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/paging.h"
#include "terminal/window.h"

namespace kelvorin {

namespace {

void ShowLogLines(CallView door) {
  DailyLogReader log(door);
  SendLine(door, "\x0c");
  ForeColour(door, kLightGreen);
  SendLine(door, "Kelvorin Daily Log");
  SendLine(door, "");
  ForeColour(door, kYellow);
  SendLine(door, "  Time                 Name                    Trans    Amount");
  ForeColour(door, kLightGreen);
  SendLine(door, "--------|-----------------------------------|---------|--------|");
  ForeColour(door, kYellow);
  PageLines(door, 0, true, [&] {
    std::string line;
    // False tells PageLines that there was no further line to send.
    if (!NextLogLine(log, line)) return false;
    TickDelay(door, 1);
    // Control bytes are dropped so that stored text cannot move the cursor or clear the caller's
    // screen.
    SendLine(door, WithoutControlBytes(line));
    return true;
  });
  SendLine(door, "");
  PressEnterAndErase(door);
}

}  // namespace

void ShowDailyLog(CallView door) {
  try {
    ShowLogLines(door);
  } catch (const RunTimeError& error) {
    // The caller's line failing is still a hang-up for the general trap.
    if (error.code == kDeviceIoError) throw;
    SendLine(door, "");
    ForeColour(door, kLightRed);
    SendLine(door, "No transactions today");
    SendLine(door, "");
    WaitSeconds(door, 1);
  }
}

}  // namespace kelvorin
