#pragma once
// The store room holds the bank's own files (the accounts, the daily log,
// the old data file); it works on files and the call's record and shows
// nothing to anyone.
//
// KELVORIN.DAT: a plain sequence of 43-byte client records, shared by every
// node of the board. Each read-change-write holds a lock on what it touches
// for exactly its own duration, never while the door waits for the caller.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/large_memory.h"
#include "platform/open_file.h"
#include "store/bank_files.h"

namespace kelvorin {

constexpr int kRecordLength = 43;
constexpr int kNameLength = 35;
// Where the record's four 16-bit numbers stand, behind the name.
constexpr int kBalanceOffset = 35;
constexpr int kTicketsHeldOffset = 37;
constexpr int kTicketsSoldOffset = 39;
constexpr int kLotteryWinningsOffset = 41;
constexpr const char* kAccountFileName = "Kelvorin.DAT";
// The last good account file of the day before, which the first call of a
// day leaves beside it: what a damaged file is restored from.
constexpr const char* kAccountCopyName = "Kelvorin.BAK";

struct AccountRecord {
  std::string name = std::string(kNameLength, ' ');  // 35 bytes, blank padded
  std::int16_t balance = 0;
  std::int16_t ticketsHeld = 0;
  std::int16_t ticketsSold = 0;
  std::int16_t lotteryWinnings = 0;
};

std::array<std::uint8_t, kRecordLength> EncodeRecord(const AccountRecord& record);
AccountRecord DecodeRecord(const std::uint8_t* bytes);

// Bytes that start as they are, not cleared: a buffer that a read fills at
// once. A large one is in large pages.
template <typename T>
struct Uncleared : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = Uncleared<U>;
  };
  using value_type = T;
  T* allocate(std::size_t n) {
    if (n * sizeof(T) < kLargeBuffer) return std::allocator<T>::allocate(n);
    return static_cast<T*>(AllocateLarge(n * sizeof(T)));
  }
  void deallocate(T* at, std::size_t n) {
    if (n * sizeof(T) < kLargeBuffer) return std::allocator<T>::deallocate(at, n);
    FreeLarge(at);
  }
  Uncleared() = default;
  template <typename U>
  explicit Uncleared(const Uncleared<U>&) {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
using UnclearedBytes = std::vector<std::uint8_t, Uncleared<std::uint8_t>>;

struct AccountFile {
  OpenFile file;
  // The file's bytes, kept under the ledger (which no other node writes
  // through) by KeepWhole; every write through the functions below goes
  // into them too.
  std::optional<UnclearedBytes> image;
  explicit AccountFile(BankFiles store);
  // Under an exclusive lock on the whole file, which a FileLock then takes over.
  struct LockedWhole {};
  AccountFile(BankFiles store, LockedWhole);
  // The accounts under another name (the day before's copy), or for a
  // reader that changes nothing, read only.
  AccountFile(BankFiles store, const char* copyName);
};

// Where the file breaks off when it is not a whole number of records, for
// the sysop; empty when it is.
std::string DamageText(AccountFile& accounts);

// Error 78 unless the file is a whole number of records; the sysop is told
// where it breaks off and what to do.
void CheckWholeRecords(AccountFile& accounts);

// A lock on the whole file.
FileLock LockAllRecords(AccountFile& accounts, bool exclusive, LockRelease release = LockRelease::Unlock);

std::int64_t FileLength(AccountFile& accounts);
// The whole part of the file length divided by 43.
std::int32_t RecordCount(AccountFile& accounts);
// Record n, from 1; bytes behind the end of the file read as 0.
AccountRecord ReadRecord(AccountFile& accounts, int n);
// The 16-bit field at `offset` of record n, as ReadRecord gives it.
std::int16_t ReadField(AccountFile& accounts, int n, int offset);
void WriteRecord(AccountFile& accounts, int n, const AccountRecord& record);
void WriteRecordBytes(AccountFile& accounts, std::int64_t n, std::span<const std::uint8_t> bytes);
// Under the ledger, for a transaction that passes over every record: a bank
// of up to 8 MiB is read whole now and kept, so that the records it looks
// at first and its pass are that one read.
void KeepWhole(AccountFile& accounts);
// After a write that failed: the kept bytes may not be the file's.
void ForgetImage(AccountFile& accounts);
// Reads the file's whole records in blocks of just under 1 MiB, in order,
// while `visit` asks for more: it gets each block's bytes and the number
// (from 1) of its first record. Memory stays one block, whatever the size.
void ScanBlocks(AccountFile& accounts,
                const std::function<bool(std::span<const std::uint8_t> block, std::int64_t firstRecord)>& visit);
// The same pass over every block, each written back after `change`.
void ChangeEveryBlock(AccountFile& accounts,
                      const std::function<void(std::span<std::uint8_t> block, std::int64_t firstRecord)>& change);

// The number (from 1) of the first whole record whose bytes `matches`
// (given them and the record's number); 0 when none does. The pass stops
// at the match.
template <typename Matches>
std::int32_t FirstRecordWhere(AccountFile& accounts, Matches matches) {
  std::int32_t found = 0;
  ScanBlocks(accounts, [&](std::span<const std::uint8_t> block, std::int64_t first) {
    for (std::size_t at = 0; at + kRecordLength <= block.size(); at += kRecordLength) {
      const auto n = static_cast<std::int32_t>(first + static_cast<std::int64_t>(at / kRecordLength));
      if (matches(&block[at], n)) {
        found = n;
        return false;
      }
    }
    return true;
  });
  return found;
}

// Whether a file of `length` bytes is small enough for a call to keep it
// whole in memory from one ledger to the next.
bool SmallEnoughToKeepWhole(std::int64_t length);

// Every whole record's bytes, 43 a record, read now; where the file is
// kept whole, the kept bytes themselves, which the file then no longer
// keeps: they are never in memory twice. `see` is shown them a block of
// whole records at a time as they come, in order.
UnclearedBytes TakeAllRecordBytes(AccountFile& accounts,
                                  const std::function<void(std::span<const std::uint8_t>)>& see = {});

// Every whole record, read and written in large blocks.
std::vector<AccountRecord> ReadAllRecords(AccountFile& accounts);
void WriteAllRecords(AccountFile& accounts, const std::vector<AccountRecord>& records);

// The first record whose stored name, trailing blanks removed and
// upper-cased, equals `name` upper-cased; 0 when none. Sets recordCount; error 78 when
// the file's length is not a multiple of 43.
std::int32_t FindClient(BankFiles store, const std::string& name);
// The same, in the account file as already held under its lock.
std::int32_t FindClientIn(BankFiles store, AccountFile& accounts, const std::string& name);

// The caller's record as the call leaves it: the stored balance plus what the
// call changed since it last read or wrote it, the other fields as stored,
// the name from the drop files.
AccountRecord MergedCallerRecord(const BankFiles& store, const AccountRecord& stored);
// The caller's record as the file holds it, merged as above; the call's own
// figures when the record is gone from the file, or not made yet (a local
// test's new caller, whose record then goes behind the file's last: under
// the ledger, where no other node appends meanwhile).
AccountRecord CallerRecord(BankFiles store, AccountFile& accounts);

// The stored name as the door compares it: trimmed and upper-cased.
std::string ComparableName(const std::string& name);
// ComparableName(stored) == wanted, without copying.
bool NameMatches(std::string_view stored, std::string_view wanted);

}  // namespace kelvorin
