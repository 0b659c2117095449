#include "store/daily_log.h"

#include "errors/errors.h"
#include "door/numbers.h"
#include "platform/open_file.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/window.h"

namespace kelvorin {

namespace {

void ErasePrompt(Door& door, bool resetBackColour) {
  int column = CursorColumn(door);
  for (int i = 0; i < column - 1; ++i) {
    if (resetBackColour) BackColour(door, 0);
    SendText(door, "\b \b");
  }
}

}  // namespace

std::string DailyLogLine(const Door& door, std::string_view word, std::string_view amount) {
  std::string line = door.platform.clock->Time() + " " + PadTo(door.call.accountName, 35);
  line += word;
  line += amount;
  return line;
}

void AppendLogLine(Door& door, std::string_view word, std::string_view amount) {
  std::string line = DailyLogLine(door, word, amount) + "\r\n";
  OpenFile log(*door.platform.files, kDailyLogName, FileAccess::Append);
  // Every node appends under this lock, so a line cut short by a full disk
  // can be taken off again without touching another node's line.
  FileLock lock(log, 0, 0, true);
  const std::int64_t before = log.Length();
  try {
    log.files->Append(log.handle, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  } catch (const RunTimeError&) {
    try {
      log.files->Resize(log.handle, before);
    } catch (const RunTimeError&) {
      // The first error is the one to report.
    }
    throw;
  }
}

namespace {

bool StartsWithToday(Door& door, const std::string& today) {
  try {
    TextReader reader(*door.platform.files, kDailyLogName);
    return ReadLine(reader) == today;
  } catch (const RunTimeError&) {
    return false;  // unreadable counts as another day's log
  }
}

}  // namespace

void RenewDailyLog(Door& door) {
  const std::string today = door.platform.clock->Date();
  if (StartsWithToday(door, today)) return;
  OpenFile log(*door.platform.files, kDailyLogName, FileAccess::ReadWrite);
  // Under the lock that appends take, and only if no other node has started
  // the day meanwhile, so that no node's line of today is lost.
  FileLock lock(log, 0, 0, true);
  if (StartsWithToday(door, today)) return;
  const std::string line = today + "\r\n";
  try {
    log.files->Resize(log.handle, 0);
    log.files->WriteAt(log.handle, 0, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  } catch (const RunTimeError&) {
    try {
      log.files->Resize(log.handle, 0);  // an empty log rather than half a date
    } catch (const RunTimeError&) {
      // The first error is the one to report.
    }
    throw;
  }
}

void MorePrompt(Door& door, int& lineCount, bool resetBackColour) {
  const std::int16_t back = door.colours.backColour;
  const std::int16_t fore = door.colours.foreColour;
  BackColour(door, 1);
  ForeColour(door, 7);
  SendText(door, "More [Y]es/(N)o/(X)Non-stop? ");
  BackColour(door, back);
  ForeColour(door, fore);
  for (;;) {
    std::string key = GetKey(door);
    if (key == "Y" || key == "y" || key == "\r") {
      lineCount = 0;
    } else if (key == "N" || key == "n") {
      lineCount = -1;
    } else if (key == "X" || key == "x") {
      lineCount = -2;
    } else {
      continue;
    }
    break;
  }
  ErasePrompt(door, resetBackColour);
}

void PressEnterAndErase(Door& door) {
  ForeColour(door, 13);
  SendText(door, "Press [Enter] to Continue: ");
  WaitForKey(door, '\r');
  ErasePrompt(door, true);
}

void ShowDailyLog(Door& door) {
  TextReader reader(*door.platform.files, kDailyLogName);
  ReadLine(reader);  // the date
  SendLine(door, "\x0c");
  ForeColour(door, 10);
  SendLine(door, "Kelvorin Daily Log");
  SendLine(door, "");
  ForeColour(door, 14);
  SendLine(door, "  Time                 Name                    Trans    Amount");
  ForeColour(door, 10);
  SendLine(door, "--------|-----------------------------------|---------|--------|");
  ForeColour(door, 14);
  int lineCount = 0;
  while (!AtEnd(reader) && lineCount != -1) {
    TickDelay(door, 1);
    SendLine(door, ReadLine(reader));
    if (lineCount != -2) ++lineCount;
    if (lineCount == 20) MorePrompt(door, lineCount, true);
  }
  SendLine(door, "");
  PressEnterAndErase(door);
}

}  // namespace kelvorin
