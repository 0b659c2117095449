#include "store/recovery.h"

#include <algorithm>
#include <utility>

#include "store/journal_apply.h"
#include "store/kept_files.h"

namespace kelvorin {

namespace {

// The identity of the file under `name` as spelled; nothing when there is none.
std::optional<FileIdentity> IdentityAsSpelled(Files& files, const std::string& name) {
  if (!files.SizeAsSpelled(name)) return std::nullopt;
  OpenFile file(files, name, FileAccess::Read);
  return files.Identity(file.handle);
}

// Whether the fields written in place stand in the board's file: while it
// is the file written into (its device and inode), all of them as after
// says delivered, all of them as before says not; nothing is known where
// the board made its file anew, or wrote the fields itself since.
std::optional<bool> FieldsSay(Files& files, const BoardPart& board) {
  if (board.fields.empty() || !files.Size(board.path)) return std::nullopt;
  OpenFile file(files, board.path, FileAccess::Read);
  if (!SameFile(files.Identity(file.handle), board.identity)) return std::nullopt;
  bool asAfter = true;
  bool asBefore = true;
  for (const FieldBytes& field : board.fields) {
    std::vector<std::uint8_t> bytes(field.after.size());
    bytes.resize(files.ReadAt(file.handle, field.offset, bytes));
    asAfter = asAfter && bytes == field.after;
    asBefore = asBefore && bytes == field.before;
  }
  if (asAfter == asBefore) return std::nullopt;  // neither, or fields that did not change
  return asAfter;
}

// Whether a commit without its delivered mark reached the board, by what
// the board's files show: a new file still waiting beside the old never
// did; a board's file that is the new one did, and one that is still the
// file it replaces did not; the fields written in place say so themselves. Otherwise the board has made its file anew
// since the stop, and the commit is taken as delivered when it takes minutes out of the bank and as not delivered when
// it puts minutes in, so that such a stop can lose a caller's minutes but never makes any.
bool DeliveredWithoutMark(Files& files, const BoardPart& board) {
  if (!board.inPlace) {
    if (IdentityAsSpelled(files, board.temporary) == board.identity) {
      files.Remove(board.temporary);
      return false;
    }
    const std::optional<FileIdentity> now = files.IdentityOf(board.path);
    if (now == board.identity) return true;
    // Still the file it replaces: the rename never reached the disk (a
    // power cut lost it, and the new file's name with it).
    if (board.replaced && now == board.replaced) return false;
  } else if (const std::optional<bool> said = FieldsSay(files, board)) {
    return *said;
  }
  return board.towardsBank < 0;
}

// Whether the board's file is still the one the commit delivered: the node
// still holds the call it belongs to, whose report may then be written.
// Once the board has begun its next call, a report of the stopped one
// would tell that call's script of minutes it never moved.
bool TheBoardStillHoldsTheCall(Files& files, const std::optional<BoardPart>& board) {
  if (!board) return false;
  if (!board->inPlace) return files.IdentityOf(board->path) == board->identity;
  return FieldsSay(files, *board).value_or(false);
}

// A commit the next ledger found unfinished: a kill or a power cut stopped
// it after its moment. Its steps are made when the board has (or is taken
// to have) its file; within `sameRun` the mark written right behind the
// rename says so too. Its report only while the board still holds its call.
void FinishCommit(BankFiles store, AccountFile& accounts, const StoredCommit& commit, bool sameRun) {
  const Journal& journal = commit.journal;
  Files& files = *store.platform.files;
  const bool delivered = commit.delivered || (sameRun && commit.deliveredInThisRun);
  if (journal.board && !delivered && !DeliveredWithoutMark(files, *journal.board)) return;
  if (journal.wholeFile && TheBoardStillHoldsTheCall(files, journal.board)) WriteReport(store, *journal.wholeFile);
  ApplyToTheBank(store, accounts, journal, nullptr, nullptr);
}

}  // namespace

UnclearedBytes ReadJournal(Files& files, const OpenFile& journal) {
  UnclearedBytes bytes(static_cast<std::size_t>(journal.Length()));
  bytes.resize(files.ReadAt(journal.handle, 0, bytes));
  return bytes;
}

void RemoveQuietly(Files& files, const std::string& name) {
  try {
    files.Remove(name);
  } catch (const RunTimeError&) {
    // The first error is the one to report.
  }
}

void WriteMark(Files& files, OpenFile& journal, std::int64_t markAt, char letter, std::uint64_t sum) {
  files.WriteAt(journal.handle, markAt, MarkBytes(letter, sum));
}

void WriteMarkDue(Files& files, Ledger& ledger) {
  LedgerBooks& books = BooksOf(ledger);
  const std::optional<JournalPlace::Mark> due = std::exchange(books.place.markDue, std::nullopt);
  if (!due) return;
  try {
    WriteMark(files, *books.journal, due->at, kApplied, due->sum);
  } catch (const RunTimeError&) {
    // Its changes stand: the next ledger finds them so.
  }
}

bool WroteTo(const JournalPlace& place, const std::string& path) {
  return std::find(place.histories.begin(), place.histories.end(), path) != place.histories.end();
}

void AddHistory(JournalPlace& place, const Journal& journal) {
  if (journal.history && !WroteTo(place, journal.history->path)) place.histories.push_back(journal.history->path);
}

void FinishJournal(BankFiles store, Ledger& ledger) {
  LedgerBooks& books = BooksOf(ledger);
  Files& files = *store.platform.files;
  const JournalPlace* const seen = JournalSeen(store, books.journal->handle);  // until it is seen anew
  if (seen && Unchanged(store, kJournalName)) {
    books.place = *seen;  // nobody has written the journal since this run saw it
    return;
  }
  const UnclearedBytes bytes = ReadJournal(files, *books.journal);
  if (IsSingleCommitJournal(bytes)) {
    if (const std::optional<StoredCommit> single = DecodeSingle(bytes))
      FinishCommit(store, ledger.accounts, *single, false);
    return Checkpoint(store, ledger);
  }
  const std::optional<Header> header = DecodeHeader(bytes);
  Commits found;
  bool sameRun = false;
  if (seen && header && header->epoch == seen->epoch) {
    // The same epoch as this run saw: only the commits behind it are new.
    books.place = *seen;
    found = CommitsIn(bytes, header, seen->end);
    sameRun = true;
  } else {
    found = CommitsIn(bytes, header, kFirstCommitAt);
    sameRun = header && !files.BootId().empty() && header->run == RunOf(files.BootId());
    books.place = JournalPlace{found.epoch, kFirstCommitAt, 0, {}, {}};
  }
  books.place.end = found.end;
  books.place.commits += static_cast<int>(found.commits.size());
  bool finished = false;
  for (const StoredCommit& commit : found.commits) {
    books.place.markDue.reset();  // only the last commit's can be due
    AddHistory(books.place, commit.journal);
    if (commit.voided || (commit.applied && sameRun)) continue;
    if (sameRun && !commit.applied && ChangesStand(store, ledger.accounts, commit.journal)) {
      books.place.markDue = JournalPlace::Mark{AppliedMarkAt(commit), commit.sum};
      continue;
    }
    finished = true;
    if (commit.applied)
      ApplyToTheBank(store, ledger.accounts, commit.journal, nullptr, nullptr);  // its delivery and report stand
    else
      FinishCommit(store, ledger.accounts, commit, sameRun);
  }
  if (finished || !sameRun) Checkpoint(store, ledger);
  // A journal this ledger opened for itself is closed at its end: nothing
  // could write the mark later.
  if (books.journal->owned) WriteMarkDue(files, ledger);
  SeeJournal(store, books.journal->handle, books.place);
}

}  // namespace kelvorin
