#include "store/daily_log.h"

#include "door/text.h"
#include "errors/errors.h"
#include "platform/open_file.h"
#include "store/account_file.h"
#include "store/history.h"
#include "store/kept_files.h"
#include "store/ledger.h"

namespace kelvorin {

std::string DailyLogLine(const BankFiles& store, const std::string& time, std::string_view word,
                         std::string_view amount) {
  // One buffer, with room for the line and the CR LF a commit puts behind it.
  std::string line;
  line.reserve(time.size() + 1 + kNameLength + word.size() + amount.size() + 2);
  line.append(time).append(1, ' ').append(PadTo(WithoutControlBytes(store.account.accountName), kNameLength));
  line.append(word).append(amount);
  return line;
}

HeldLog::HeldLog(BankFiles store)
    : file(*store.platform.files, BankFile(store, kDailyLogName, FileAccess::ReadWriteNoLink)) {}

namespace {

bool StartsWithToday(BankFiles store, const std::string& today) {
  try {
    TextReader reader(*store.platform.files, kDailyLogName);
    return ReadLine(reader) == today;
  } catch (const RunTimeError&) {
    return false;  // unreadable counts as another day's log
  }
}

}  // namespace

bool DailyLogIsToday(BankFiles store) { return StartsWithToday(store, store.platform.clock->Date()); }

void RenewDailyLog(BankFiles store) {
  const std::string today = store.platform.clock->Date();
  // Under the ledger that appends hold, and only if no other node has
  // started the day meanwhile, so that no node's line of today is lost.
  Ledger ledger(store);
  if (StartsWithToday(store, today)) return;
  // The day before's commits stand on the disk before their lines go: none
  // is made again into today's log.
  Checkpoint(store, ledger);
  OpenFile log(*store.platform.files, BankFile(store, kDailyLogName, FileAccess::ReadWriteNoLink));
  PruneHistory(store);
  const std::string line = today + "\r\n";
  // An empty log rather than half a date.
  WriteOrCutBack(*log.files, log.handle, 0, [&] {
    log.files->Resize(log.handle, 0);
    log.files->WriteAt(log.handle, 0, BytesOf(line));
  });
  // And today's log on the disk before today's commits go behind its date.
  if (store.durability == Durability::Synced) log.files->Sync(log.handle);
}

DailyLogReader::DailyLogReader(BankFiles store) : reader(*store.platform.files, kDailyLogName) {
  ReadLine(reader);  // the date
}

bool NextLogLine(DailyLogReader& log, std::string& line) {
  if (AtEnd(log.reader)) return false;
  line = ReadLine(log.reader);
  return true;
}

}  // namespace kelvorin
