/*
 * Reads, writes and searches the 43-byte account records, numbered from 1. An AccountFile may
 * carry an image of its bytes: single-record reads and block passes use it when present, and
 * record writes go to the file first and then into it. ScanBlocks and ChangeEveryBlock share
 * PassOverBlocks, and the name search runs on ScanBlocks through FirstRecordWhere. FindClient
 * takes its own lock; the other functions here leave locking to their caller.
 */
#include "store/account_file.h"

#include <algorithm>
#include <memory>

#include "door/little_endian.h"
#include "door/numbers.h"
#include "door/text.h"
#include "errors/errors.h"
#include "store/kept_files.h"

namespace kelvorin {

// The 35 name bytes and four 2-byte numbers fill the 43 bytes exactly. A longer name loses its end
// without an error.
std::array<std::uint8_t, kRecordLength> EncodeRecord(const AccountRecord& record) {
  std::array<std::uint8_t, kRecordLength> bytes{};
  // The name cut or padded with blanks to its 35 bytes.
  const std::size_t length = std::min(record.name.size(), static_cast<std::size_t>(kNameLength));
  std::copy_n(record.name.begin(), length, bytes.begin());
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(length), bytes.begin() + kNameLength, ' ');
  PutInt16(&bytes[kBalanceOffset], record.balance);
  PutInt16(&bytes[kTicketsHeldOffset], record.ticketsHeld);
  PutInt16(&bytes[kTicketsSoldOffset], record.ticketsSold);
  PutInt16(&bytes[kLotteryWinningsOffset], record.lotteryWinnings);
  return bytes;
}

// The caller must supply 43 readable bytes. The name keeps its padding, so it is trimmed only
// where names are compared.
AccountRecord DecodeRecord(const std::uint8_t* bytes) {
  AccountRecord record;
  record.name.assign(reinterpret_cast<const char*>(bytes), kNameLength);
  record.balance = GetInt16(bytes + kBalanceOffset);
  record.ticketsHeld = GetInt16(bytes + kTicketsHeldOffset);
  record.ticketsSold = GetInt16(bytes + kTicketsSoldOffset);
  record.lotteryWinnings = GetInt16(bytes + kLotteryWinningsOffset);
  return record;
}

AccountFile::AccountFile(BankFiles store)
    : file(*store.platform.files, BankFile(store, kAccountFileName, FileAccess::ReadWriteNoLink)) {}

AccountFile::AccountFile(BankFiles store, LockedWhole)
    : file(*store.platform.files, LockedBankFile(store, kAccountFileName, FileAccess::ReadWriteNoLink)) {}

AccountFile::AccountFile(BankFiles store, const char* copyName)
    : file(*store.platform.files, copyName, FileAccess::Read) {}

// At 100 bytes, two whole records take 86, so the damage is reported at record 3, byte 87. An
// empty file counts as undamaged.
std::string DamageText(AccountFile& accounts) {
  const std::int64_t length = FileLength(accounts);
  if (length % kRecordLength == 0) return "";
  const std::int64_t whole = length / kRecordLength;
  return std::string(kAccountFileName) + " is damaged at record " + std::to_string(whole + 1) + ", byte " +
         std::to_string(whole * kRecordLength + 1) + ": the file is " + std::to_string(length) +
         " bytes, not a whole number of 43-byte records";
}

void CheckWholeRecords(AccountFile& accounts) {
  const std::string damage = DamageText(accounts);
  if (damage.empty()) return;
  // The advice depends on whether a copy exists, so that the sysop is not sent to a file that
  // isn't there.
  const std::string wayBack =
      accounts.file.files->Size(kAccountCopyName)
          ? std::string("restore it from ") + kAccountCopyName +
                ", the last good copy of the day before (kelvorin EDIT BAK shows it)"
          : std::string("there is no ") + kAccountCopyName +
                " to restore yet (the first call of a day leaves one), so mend it from the history, "
                "Kelvorin-YYYY-MM.LOG";
  Raise(kDamagedAccountFile, damage + ". Do not delete it, which would erase every caller's balance: " + wayBack +
                                 ", while no node runs the door");
}

FileLock LockAllRecords(AccountFile& accounts, bool exclusive, LockRelease release) {
  return FileLock(accounts.file, 0, 0, exclusive, release);
}

// With an image kept, its size is the answer; WriteRecordBytes grows it along with the file, so
// appended records are counted.
std::int64_t FileLength(AccountFile& accounts) {
  if (accounts.image) return static_cast<std::int64_t>(accounts.image->size());
  return accounts.file.files->Length(accounts.file.handle);
}

// The division drops a broken tail: 100 bytes count as 2 records.
std::int32_t RecordCount(AccountFile& accounts) { return ToInt32(FileLength(accounts) / kRecordLength); }

namespace {

// A larger bank is passed over a block at a time, in bounded memory.
constexpr std::int64_t kLargestImage = std::int64_t{8} << 20;
// 24385 * 43 is 1,048,555 bytes, 21 short of 1 MiB, so one more record would pass it. Blocks must
// hold whole records, or a record would be split between two visits.
constexpr std::int64_t kRecordsPerBlock = 24385;  // just under 1 MiB

// The pointer is null when nothing is kept, and no longer valid once ForgetImage has run.
UnclearedBytes* Image(AccountFile& accounts) { return accounts.image ? &*accounts.image : nullptr; }

}  // namespace

// The limit itself still counts as small: 8,388,608 bytes have room for 195,083 whole records.
bool SmallEnoughToKeepWhole(std::int64_t length) { return length <= kLargestImage; }

void KeepWhole(AccountFile& accounts) {
  // The length is taken before the image exists, since FileLength would afterwards answer from the
  // image itself.
  const std::int64_t length = FileLength(accounts);
  if (accounts.image || !SmallEnoughToKeepWhole(length)) return;
  UnclearedBytes& image = accounts.image.emplace(static_cast<std::size_t>(length));
  // The buffer starts uncleared, so it is cut to what was really read; otherwise stray memory
  // would pass for records.
  image.resize(accounts.file.files->ReadAt(accounts.file.handle, 0, image));
}

namespace {

std::array<std::uint8_t, kRecordLength> ReadRecordBytes(AccountFile& accounts, int n) {
  // Zeroed first, so whatever lies behind the end of the file or image reads as 0.
  std::array<std::uint8_t, kRecordLength> bytes{};
  // n must be at least 1; record 3 starts at byte 86. The product is formed in 64 bits, as the
  // offset of a high record number would not fit in 32.
  const std::int64_t at = std::int64_t{n - 1} * kRecordLength;
  if (const UnclearedBytes* image = Image(accounts)) {
    for (std::size_t i = 0; i < bytes.size() && static_cast<std::size_t>(at) + i < image->size(); ++i)
      bytes[i] = (*image)[static_cast<std::size_t>(at) + i];
  } else {
    accounts.file.files->ReadAt(accounts.file.handle, at, bytes);
  }
  return bytes;
}

}  // namespace

AccountRecord ReadRecord(AccountFile& accounts, int n) { return DecodeRecord(ReadRecordBytes(accounts, n).data()); }

std::int16_t ReadField(AccountFile& accounts, int n, int offset) {
  // The temporary array lives until the end of the full expression, so the pointer into it holds
  // while GetInt16 reads. The offset may be at most 41, as two bytes are taken.
  return GetInt16(&ReadRecordBytes(accounts, n)[static_cast<std::size_t>(offset)]);
}

void WriteRecordBytes(AccountFile& accounts, std::int64_t n, std::span<const std::uint8_t> bytes) {
  const std::int64_t at = (n - 1) * kRecordLength;
  // The file comes first: when this throws, the image has not taken in bytes the file may lack.
  accounts.file.files->WriteAt(accounts.file.handle, at, bytes);
  if (!accounts.image) return;
  UnclearedBytes& image = *accounts.image;
  const auto end = static_cast<std::size_t>(at) + bytes.size();
  // The explicit 0 matters, because a plain resize would leave new bytes uncleared. With 86 bytes
  // kept, writing record 4 zeroes bytes 86 to 128, the gap where record 3 would stand.
  if (image.size() < end) image.resize(end, 0);
  std::copy(bytes.begin(), bytes.end(), image.begin() + at);
}

void ForgetImage(AccountFile& accounts) { accounts.image.reset(); }

void WriteRecord(AccountFile& accounts, int n, const AccountRecord& record) {
  WriteRecordBytes(accounts, n, EncodeRecord(record));
}

namespace {

// Each block of whole records in turn, read into one buffer (filled by each
// read before it is looked at, so not cleared first), while `visit` asks
// for more; with `write`, each goes back after `visit`.
void PassOverBlocks(AccountFile& accounts, bool write,
                    const std::function<bool(std::span<std::uint8_t>, std::int64_t)>& visit) {
  Files& files = *accounts.file.files;
  if (UnclearedBytes* image = Image(accounts)) {
    // The kept bytes are the one block, and stay what the file holds.
    const std::span<std::uint8_t> block(image->data(), image->size() / kRecordLength * kRecordLength);
    try {
      // One visit covers everything, so its answer is not needed. Unlike the path below, this
      // calls visit even when there are no records, with an empty block.
      visit(block, 1);
      if (write && !block.empty()) files.WriteAt(accounts.file.handle, 0, block);
    } catch (const RunTimeError&) {
      ForgetImage(accounts);  // it may hold what the file does not
      throw;
    }
    return;
  }
  // The count is fixed here, so records appended during the pass are not visited.
  const std::int64_t count = RecordCount(accounts);
  const auto blockBytes = static_cast<std::size_t>(std::min(kRecordsPerBlock, count) * kRecordLength);
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(blockBytes);
  for (std::int64_t first = 0; first < count; first += kRecordsPerBlock) {
    // The last block may be shorter: 50,000 records come as 24385, 24385 and 1230, starting at
    // records 1, 24386 and 48771.
    const std::int64_t records = std::min(kRecordsPerBlock, count - first);
    std::span<std::uint8_t> block(buffer.get(), static_cast<std::size_t>(records * kRecordLength));
    const std::size_t got = files.ReadAt(accounts.file.handle, first * kRecordLength, block);
    // After a short read only the whole records that arrived are shown, and only those are written
    // back.
    block = block.first(got / kRecordLength * kRecordLength);
    const bool more = visit(block, first + 1);
    // Written before `more` is looked at, so a block whose visit ends the pass is still stored.
    if (write) files.WriteAt(accounts.file.handle, first * kRecordLength, block);
    if (!more) return;
  }
}

}  // namespace

void ScanBlocks(AccountFile& accounts, const std::function<bool(std::span<const std::uint8_t>, std::int64_t)>& visit) {
  PassOverBlocks(accounts, false,
                 [&](std::span<std::uint8_t> block, std::int64_t first) { return visit(block, first); });
}

void ChangeEveryBlock(AccountFile& accounts, const std::function<void(std::span<std::uint8_t>, std::int64_t)>& change) {
  PassOverBlocks(accounts, true, [&](std::span<std::uint8_t> block, std::int64_t first) {
    change(block, first);
    // Always asks for more, so a change reaches the last block.
    return true;
  });
}

UnclearedBytes TakeAllRecordBytes(AccountFile& accounts,
                                  const std::function<void(std::span<const std::uint8_t>)>& see) {
  if (UnclearedBytes* image = Image(accounts)) {
    UnclearedBytes bytes = std::move(*image);
    // A moved-from image would still count as kept, and FileLength would then answer from it
    // instead of from the file.
    ForgetImage(accounts);
    bytes.resize(bytes.size() / kRecordLength * kRecordLength);
    // Here `see` gets all the records in a single call rather than block by block.
    if (see) see(bytes);
    return bytes;
  }
  UnclearedBytes bytes(static_cast<std::size_t>(RecordCount(accounts)) * kRecordLength);
  // A block of whole records at a time, each seen while the processor
  // still holds it.
  constexpr std::size_t kBlock = std::size_t{kRecordsPerBlock} * kRecordLength;
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::span<std::uint8_t> block = std::span(bytes).subspan(got, std::min(kBlock, bytes.size() - got));
    const std::size_t read = accounts.file.files->ReadAt(accounts.file.handle, static_cast<std::int64_t>(got), block);
    // Each full block is a multiple of 43 bytes and a short read ends the loop, so every block
    // starts on a record boundary.
    if (see && read >= kRecordLength) see(block.first(read / kRecordLength * kRecordLength));
    got += read;
    if (read < block.size()) break;
  }
  // Drops both the bytes that never arrived and a last record read only in part.
  bytes.resize(got / kRecordLength * kRecordLength);
  return bytes;
}

std::vector<AccountRecord> ReadAllRecords(AccountFile& accounts) {
  std::int64_t count = FileLength(accounts) / kRecordLength;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count * kRecordLength));
  // Read from the file itself even when an image is kept; only the length above may come from the
  // image.
  std::size_t got = accounts.file.files->ReadAt(accounts.file.handle, 0, bytes);
  std::vector<AccountRecord> records;
  records.reserve(static_cast<std::size_t>(count));
  // Stops at the last record that lies wholly within what was read.
  for (std::size_t at = 0; at + kRecordLength <= got; at += kRecordLength) records.push_back(DecodeRecord(&bytes[at]));
  return records;
}

void WriteAllRecords(AccountFile& accounts, const std::vector<AccountRecord>& records) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(records.size() * kRecordLength);
  for (const AccountRecord& record : records) {
    auto encoded = EncodeRecord(record);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  accounts.file.files->WriteAt(accounts.file.handle, 0, bytes);
  // The write went past the image, which would go on giving the old records to later reads.
  ForgetImage(accounts);
}

std::string ComparableName(const std::string& name) { return UpperCase(Trim(name)); }

namespace {

// Returns a view into the caller's bytes, so it must not outlive them. "  AB  " becomes "AB" with
// `leading` and "  AB" without; a text of blanks alone becomes empty.
std::string_view TrimView(std::string_view text, bool leading) {
  std::size_t last = text.find_last_not_of(' ');
  if (last == std::string_view::npos) return {};
  std::size_t first = leading ? text.find_first_not_of(' ') : 0;
  return text.substr(first, last - first + 1);
}

// Only `stored` is converted, and only a to z, so `wanted` must arrive upper-cased already.
bool EqualsUpperCased(std::string_view stored, std::string_view wanted) {
  if (stored.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    char c = stored[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != wanted[i]) return false;
  }
  return true;
}

}  // namespace

// Leading blanks are dropped here, while FindClientIn lets them count.
bool NameMatches(std::string_view stored, std::string_view wanted) {
  return EqualsUpperCased(TrimView(stored, true), wanted);
}

std::int32_t FindClient(BankFiles store, const std::string& name) {
  AccountFile accounts(store);
  // Declared after the file, so the shared lock is released before the file is closed.
  FileLock lock = LockAllRecords(accounts, false);
  return FindClientIn(store, accounts, name);
}

std::int32_t FindClientIn(BankFiles store, AccountFile& accounts, const std::string& name) {
  CheckWholeRecords(accounts);
  // Set before the search, so it holds even when no client is found; a damaged file has already
  // raised its error by then.
  store.account.recordCount = RecordCount(accounts);
  // Names are compared in the file's bytes: a lookup is one pass over a
  // file that may hold many thousands of clients. Both sides upper-cased: a
  // board that writes "John Smith" finds the account stored as JOHN SMITH.
  const std::string wanted = UpperCase(name);
  return FirstRecordWhere(accounts, [&](const std::uint8_t* record, std::int32_t) {
    return EqualsUpperCased(TrimView(std::string_view(reinterpret_cast<const char*>(record), kNameLength), false),
                            wanted);
  });
}

AccountRecord MergedCallerRecord(const BankFiles& store, const AccountRecord& stored) {
  AccountRecord record = stored;
  record.name = PadTo(store.callerName, kNameLength);
  // Only the call's own change is added, so what others stored meanwhile survives: with 300 last
  // read, 350 now and 500 in the file, the result is 550. The sum is made in 64 bits and narrowed
  // once at the end.
  record.balance = ToInt16(std::int64_t{stored.balance} + store.account.balance - store.account.storedBalance);
  return record;
}

AccountRecord CallerRecord(BankFiles store, AccountFile& accounts) {
  // A pending account takes the number behind the last record: 11 in a file of 10.
  if (store.account.accountPending) store.account.clientRecord = RecordCount(accounts) + 1;
  // The whole record must lie in the file, 473 bytes for record 11. Without this test,
  // ReadRecord's zeros behind the end would be merged as if they were stored figures.
  if (!store.account.accountPending && FileLength(accounts) >= std::int64_t{store.account.clientRecord} * kRecordLength)
    return MergedCallerRecord(store, ReadRecord(accounts, store.account.clientRecord));
  // The record is gone from the file: the call's own figures.
  AccountRecord record;
  record.name = PadTo(store.callerName, kNameLength);
  // With no stored balance to merge into, the call's balance is taken as it stands.
  record.balance = store.account.balance;
  record.ticketsHeld = store.account.ticketsHeld;
  record.ticketsSold = store.account.ticketsSold;
  record.lotteryWinnings = store.account.lotteryWinnings;
  return record;
}

}  // namespace kelvorin
