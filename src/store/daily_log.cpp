#include "store/daily_log.h"

#include "door/text.h"
#include "errors/errors.h"
#include "platform/open_file.h"
#include "store/account_file.h"
#include "store/history.h"
#include "store/kept_files.h"
#include "store/ledger.h"

namespace kelvorin {

std::string DailyLogLine(const Door& door, const std::string& time, std::string_view word, std::string_view amount) {
  // One buffer, with room for the line and the CR LF a commit puts behind it.
  std::string line;
  line.reserve(time.size() + 1 + kNameLength + word.size() + amount.size() + 2);
  line.append(time).append(1, ' ').append(PadTo(WithoutControlBytes(door.call.accountName), kNameLength));
  line.append(word).append(amount);
  return line;
}

HeldLog::HeldLog(Door& door) : file(*door.platform.files, BankFile(door, kDailyLogName, FileAccess::ReadWriteNoLink)) {}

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

bool DailyLogIsToday(Door& door) { return StartsWithToday(door, door.platform.clock->Date()); }

void RenewDailyLog(Door& door) {
  const std::string today = door.platform.clock->Date();
  // Under the ledger that appends hold, and only if no other node has
  // started the day meanwhile, so that no node's line of today is lost.
  Ledger ledger(door);
  if (StartsWithToday(door, today)) return;
  // The day before's commits stand on the disk before their lines go: none
  // is made again into today's log.
  Checkpoint(door, ledger);
  OpenFile log(*door.platform.files, BankFile(door, kDailyLogName, FileAccess::ReadWriteNoLink));
  PruneHistory(door);
  const std::string line = today + "\r\n";
  // An empty log rather than half a date.
  WriteOrCutBack(*log.files, log.handle, 0, [&] {
    log.files->Resize(log.handle, 0);
    log.files->WriteAt(log.handle, 0, BytesOf(line));
  });
  // And today's log on the disk before today's commits go behind its date.
  if (DurabilityOf(door.call) == Durability::Synced) log.files->Sync(log.handle);
}

DailyLogReader::DailyLogReader(Door& door) : reader(*door.platform.files, kDailyLogName) {
  ReadLine(reader);  // the date
}

bool NextLogLine(DailyLogReader& log, std::string& line) {
  if (AtEnd(log.reader)) return false;
  line = ReadLine(log.reader);
  return true;
}

}  // namespace kelvorin
