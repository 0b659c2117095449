#pragma once
// The bank's own files kept open for a whole run of the program: a call
// opens its account file, daily log, journal and history once, not at
// every commit. At each use the file under its name is looked at, so that
// one removed, renamed away or replaced meanwhile (by another node, or by
// the sysop) is opened again by name; once the run watches the bank's
// directory, a ledger that the watch finds quiet looks at none of them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/open_file.h"
#include "store/account_file.h"
#include "store/bank_files.h"
#include "store/journal.h"

namespace kelvorin {

// The journal: every ledger that changes any of the bank's files writes
// it, so that a watch that hears its writes hears of every change a node
// makes.
struct KeptFiles {
  explicit KeptFiles(Files& opener) : files(&opener) {}
  KeptFiles(const KeptFiles&) = delete;
  KeptFiles& operator=(const KeptFiles&) = delete;
  ~KeptFiles();
  Files* files;                        // the service that opened them, which closes them
  std::map<std::string, int> handles;  // by the name the door opens the file by
  // Where the journal open under the handle stood when this run last held
  // the ledger: the commits before its end need no second reading.
  std::optional<std::pair<int, JournalPlace>> journalSeen;

  // A watch on the bank's directory, once WatchTheBanksFiles made it; -1
  // where the system cannot give one. While it reports nothing of the
  // bank's files, what the run last saw of them holds.
  std::optional<int> watch;
  DirectoryWatch* watcher = nullptr;  // the service that made it
  std::set<std::string> confirmed;    // names it vouches for, looked at since it began
  std::optional<int> journalWatched;  // the journal's handle, whose writes it hears
  // The run's last ledger ended with the files as this run knows them:
  // written only by it, no name of theirs changed.
  bool settled = false;
  // The ledger held now found nothing done to them since that one ended:
  // names, lengths, the journal and the accounts' bytes are as known.
  bool quiet = false;
  // The account file's bytes as that ledger left them, with their handle.
  std::optional<std::pair<int, UnclearedBytes>> accountImage;
  std::uint64_t ledgersEnded = 0;  // the run's, settled or not: which one ended last
  int settledAccount = -1;         // the account file's handle in the last ledger that settled
};

// While one stands, the bank's files stay open; at its end they close. It
// must end before the Files service it started under.
class KeepFilesOpen {
 public:
  explicit KeepFilesOpen(BankFiles store);
  KeepFilesOpen(const KeepFilesOpen&) = delete;
  KeepFilesOpen& operator=(const KeepFilesOpen&) = delete;
  ~KeepFilesOpen();

 private:
  BankFiles store_;
};

// The bank's file `name`: the handle kept for the run while the name is
// still its own, else opened now (and kept, while files are kept).
OpenFile::Handle BankFile(BankFiles store, const std::string& name, FileAccess access);
// Where the journal kept open under `handle` stood when this run last saw
// it, until it is seen anew; nothing when files are not kept, or it was not
// seen so since the handle was opened.
const JournalPlace* JournalSeen(BankFiles store, int handle);
void SeeJournal(BankFiles store, int handle, const JournalPlace& place);
// Where the journal stood when this run last saw it, whatever its handle.
const JournalPlace* LastJournalSeen(BankFiles store);

// As BankFile, the file whole under an exclusive lock, taken before its
// name is looked at: that look then also gives the length that other
// nodes' writes left before the lock was had.
OpenFile::Handle LockedBankFile(BankFiles store, const std::string& name, FileAccess access);

// From now on, the run keeps a watch on the bank's directory, so that its
// ledgers that find nothing done there since the last one need not look
// again. Once a call is under way: making it costs more than a ledger of
// the call's start-up saves.
void WatchTheBanksFiles(BankFiles store);

// Spans one ledger, from before its lock is had until after it goes: what
// the ledger finds quiet is believed for exactly its life.
class LedgerWatch {
 public:
  explicit LedgerWatch(BankFiles store);
  LedgerWatch(const LedgerWatch&) = delete;
  LedgerWatch& operator=(const LedgerWatch&) = delete;
  ~LedgerWatch();

 private:
  BankFiles store_;
};

// Whether the ledger held now found the bank's file `name` as the run's
// last ledger left it: nobody has named or written it since.
bool Unchanged(BankFiles store, const std::string& name);
// At the end of a ledger, before its lock goes. `clean` when all it did
// to the files went through what the run keeps of them (nothing failed on
// the way); `image` is the account file's bytes as it leaves them, kept
// for the next ledger to find quiet.
void SettleLedger(BankFiles store, bool clean, int accountHandle, std::optional<UnclearedBytes>& image);
// The account file's bytes as the last ledger left them, for a ledger
// that finds the file unchanged; nothing otherwise.
std::optional<UnclearedBytes> TakeAccountImage(BankFiles store, int accountHandle);
// Which of the run's ledgers ended last, where it settled: until the next
// one stands, bytes taken from the account file under it are the file's.
std::optional<std::uint64_t> SettledLedger(BankFiles store);
// `bytes`, every byte the account file held when the settled ledger
// `ledger` ended (taken from it under that ledger), kept as the file's
// image for the next ledger to find quiet, while no ledger of the run has
// stood since.
void PutBackAccountImage(BankFiles store, std::uint64_t ledger, UnclearedBytes bytes);

// As BankFile, for a file the door may not have made yet: nothing when
// there is no regular file under the name as spelled.
std::optional<OpenFile::Handle> BankFileIfThere(BankFiles store, const std::string& name, FileAccess access);

}  // namespace kelvorin
