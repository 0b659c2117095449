#include "store/old_data.h"

#include <set>
#include <vector>

#include "door/little_endian.h"
#include "door/numbers.h"
#include "platform/open_file.h"
#include "store/account_file.h"
#include "store/ledger.h"

namespace kelvorin {

namespace {

std::vector<AccountRecord> ReadOldRecords(BankFiles store) {
  OpenFile old(*store.platform.files, kOldDataFileName, FileAccess::Read);
  std::int64_t length = old.Length();
  // The count is rounded, so a last partial record counts; its missing bytes read as 0.
  std::int64_t count = (length + kOldRecordLength / 2) / kOldRecordLength;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count * kOldRecordLength));
  old.files->ReadAt(old.handle, 0, bytes);
  std::vector<AccountRecord> records;
  for (std::int64_t r = 0; r < count; ++r) {
    const std::uint8_t* at = &bytes[static_cast<std::size_t>(r * kOldRecordLength)];
    AccountRecord record;
    record.name.assign(reinterpret_cast<const char*>(at), kNameLength);
    record.balance = GetInt16(at + kOldBalanceOffset);
    records.push_back(record);
  }
  return records;
}

}  // namespace

void ConvertOldData(BankFiles store) {
  std::vector<AccountRecord> old = ReadOldRecords(store);
  {
    Ledger ledger(store);
    AccountFile& accounts = ledger.accounts;
    std::vector<AccountRecord> records = ReadAllRecords(accounts);
    if (records.empty()) {
      WriteAllRecords(accounts, old);
    } else {
      // Existing accounts are never overwritten: only clients the file does
      // not know yet are added behind its records.
      std::set<std::string> known;
      for (const AccountRecord& r : records) known.insert(ComparableName(r.name));
      std::int64_t next = std::int64_t{static_cast<std::int64_t>(records.size())};
      for (const AccountRecord& r : old) {
        if (!known.insert(ComparableName(r.name)).second) continue;
        WriteRecord(accounts, static_cast<int>(++next), r);
      }
    }
    store.account.recordCount = RecordCount(accounts);
    // The accounts on the disk before the old file that held them goes.
    Checkpoint(store, ledger);
  }
  store.platform.files->Remove(kOldDataFileName);
}

}  // namespace kelvorin
