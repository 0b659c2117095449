#pragma once
// The books: every transaction changes the account file, the daily log and,
// for a deposit or a withdrawal, the board's drop file all together or not
// at all, whenever and however the program stops.
//
// A transaction holds the ledger (the account file's exclusive lock) while
// it reads what it checks and commits what it changes. The commit goes into
// a journal, KELVORIN.JNL beside the account file, that says every change
// as a final value; once it is on the disk (unless KELVORIN_SYNC is off)
// the commit stands, and its changes are made. The next ledger of any node
// finishes a commit that was stopped before all its changes were made;
// after a power cut or a crash it makes again every change since the last
// checkpoint, which puts the bank's files on the disk every few commits.
//
// With a drop file, its delivery is the transaction's moment, and the
// journal's own delivered mark says that it happened; where a stop came
// before the mark, recovery looks at the board's file only for whose it is
// (the table at the top of journal.h), and never writes into it. The door
// writes a board's file only while it is still the one the call was given.
//
// The journal's bytes and what recovery does with each state of a commit's
// marks: journal.h. The commit: ledger.cpp; recovery: recovery.cpp; the
// changes made in the files: journal_apply.cpp.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "door/delivery.h"
#include "platform/open_file.h"
#include "store/account_file.h"
#include "store/bank_files.h"
#include "store/journal.h"
#include "store/kept_files.h"

namespace kelvorin {

// The journal as a ledger holds it, for the commit and recovery (BooksOf).
struct LedgerBooks {
  std::optional<OpenFile> journal;  // the journal's file, for the commit
  JournalPlace place;
};

// The account file under its exclusive lock, any unfinished commit done.
// Its users read and commit through `accounts`; the rest is the ledger's.
class Ledger {
  LedgerWatch watch_;  // first: it outlasts the lock

 public:
  AccountFile accounts;

  explicit Ledger(BankFiles store);
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;
  ~Ledger();

 private:
  friend LedgerBooks& BooksOf(Ledger& ledger);
  FileLock lock_;
  LedgerBooks books_;
  BankFiles store_;
  // A change that fails (a commit, a checkpoint) raises its error through
  // the ledger's end: the files are then as the run does not know them, and
  // the ledger ends unsettled.
  int exceptionsAtStart_;
};

// The journal's part of the ledger, for the store's own commit and recovery.
inline LedgerBooks& BooksOf(Ledger& ledger) { return ledger.books_; }

struct Changes {
  std::vector<std::variant<SetRecord, SetFieldOfAll>> steps;  // in this order
  std::optional<FileUpdate> boardFile;                        // the caller's new time
  std::int16_t towardsBank = 0;          // minutes boardFile moves from the board's time into the bank
  std::optional<FileUpdate> reportFile;  // beside the drop file, as far as it can be written
  std::string logWord;                   // a log line when not empty
  std::string logAmount;
  std::string otherAccount;  // the history's: a lend's borrower
  std::string historyLine;   // the history's line, where it is not the log line's
};

// Commits `changes` under the ledger. Raises the error of a failed step;
// when that happens before the commit's moment nothing has changed, after
// it the next ledger finishes the commit.
void Commit(BankFiles store, Ledger& ledger, const Changes& changes);

// Puts the account file, the log and the history on the disk and starts
// the journal's next epoch: no commit before it is made again. Under the
// ledger, before anything changes the bank's files outside a commit.
void Checkpoint(BankFiles store, Ledger& ledger);

// Whether the journal's bytes hold a commit that the next ledger finishes
// within this run of the machine.
bool CommitsToFinish(std::span<const std::uint8_t> journal);

// For a reader of the bank under the shared lock, which finishes nothing:
// a commit that a stopped node left unfinished is finished first, under
// the ledger. Nothing is taken when there is none.
void FinishCommitsLeft(BankFiles store);

// Commits `changes` with the caller's record `own` as their last step; the
// call's balance is then the one the record holds.
void CommitWithCallerRecord(BankFiles store, Ledger& ledger, const AccountRecord& own, Changes changes);

// At the end of a run that kept the bank's files open: the applied mark
// its last commit waits for goes into the journal, under the ledger, so
// that the run leaves no commit without. A mark that cannot be written
// leaves the next ledger to find the commit's changes standing.
void MarkTheLastCommit(BankFiles store);

// Reads, merges and writes the caller's record under the ledger; the call's
// balance and the remembered balance become the merged one.
void SaveCallerRecord(BankFiles store);

}  // namespace kelvorin
