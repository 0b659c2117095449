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

// The bytes `field`'s offset holds in the open file.
std::vector<std::uint8_t> FieldNow(Files& files, int handle, const FieldBytes& field) {
  std::vector<std::uint8_t> bytes(field.after.size());
  bytes.resize(files.ReadAt(handle, field.offset, bytes));
  return bytes;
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
    const std::vector<std::uint8_t> bytes = FieldNow(files, file.handle, field);
    asAfter = asAfter && bytes == field.after;
    asBefore = asBefore && bytes == field.before;
  }
  if (asAfter == asBefore) return std::nullopt;  // neither, or fields that did not change
  return asAfter;
}

// Whether `now` is a file `board`'s commit made: the same file, stamped no
// later than the commit saw it (a power cut may have kept its name and lost
// its last writes; the board writing into it since stamps it later).
bool MadeBy(const BoardPart& board, const FileIdentity& now) {
  return SameFile(now, board.identity) && now.modified <= board.identity.modified;
}

// The commits on one board file's path, in the journal's order.
using OnePath = std::vector<const BoardPart*>;

// Which of the files the path's commits replaced or made `now` is, as the
// count of the commits it comes after: 0 for the file the first replaced,
// all of them for the last one's new file; nothing for a file none of them
// knew (the board's own, made since). A file known by its whole identity
// is that one; only then by its device and inode (a number the file system
// may have given again to a later file, stamped later).
std::optional<std::size_t> AfterHowMany(const OnePath& path, const FileIdentity& now) {
  for (std::size_t i = path.size(); i-- > 0;) {
    if (path[i]->inPlace) continue;
    if (now == path[i]->identity) return i + 1;
    if (path[i]->replaced && now == *path[i]->replaced) return i;
  }
  for (std::size_t i = path.size(); i-- > 0;)
    if (!path[i]->inPlace && MadeBy(*path[i], now)) return i + 1;
  return std::nullopt;
}

// Whether `bytes` are what one of `earlier` found, or left, in `field`'s place.
bool AsAnEarlierCommitHadThem(const OnePath& earlier, const FieldBytes& field, const std::vector<std::uint8_t>& bytes) {
  return std::any_of(earlier.begin(), earlier.end(), [&](const BoardPart* board) {
    return std::any_of(board->fields.begin(), board->fields.end(), [&](const FieldBytes& theirs) {
      return theirs.offset == field.offset && (bytes == theirs.before || bytes == theirs.after);
    });
  });
}

// Whether the fields written in place are all as one of `earlier` had them
// (in the file written into): a power cut lost the commit's write.
bool FieldsAsEarlier(Files& files, const BoardPart& board, const OnePath& earlier) {
  if (earlier.empty() || board.fields.empty() || !files.Size(board.path)) return false;
  OpenFile file(files, board.path, FileAccess::Read);
  if (!SameFile(files.Identity(file.handle), board.identity)) return false;
  return std::all_of(board.fields.begin(), board.fields.end(), [&](const FieldBytes& field) {
    return AsAnEarlierCommitHadThem(earlier, field, FieldNow(files, file.handle, field));
  });
}

// Whether the new file of `board` still waits under its temporary name,
// which is the door's alone: whatever of its bytes stand, it is the new file.
bool StillWaiting(Files& files, const BoardPart& board) {
  const std::optional<FileIdentity> waiting = IdentityAsSpelled(files, board.temporary);
  return waiting && MadeBy(board, *waiting);
}

// Whether a commit without its delivered mark reached the board, by what
// the board's files show: a new file still waiting beside the old never
// did; a board's file that is the new one did, and one that is still the
// file it replaces (or a file an earlier commit on the path replaced or
// made) did not; the fields written in place say so themselves. Otherwise
// the board has made its file anew since the stop, and the commit is taken
// as delivered when it takes minutes out of the bank and as not delivered
// when it puts minutes in, so that such a stop can lose a caller's minutes
// but never makes any.
bool DeliveredWithoutMark(Files& files, const BoardPart& board, OnePath path) {
  if (!board.inPlace) {
    if (StillWaiting(files, board)) {
      files.Remove(board.temporary);
      return false;
    }
    path.push_back(&board);
    // A file from before it: the rename never reached the disk (a power cut
    // lost it, and the new file's name with it).
    if (const std::optional<FileIdentity> now = files.IdentityOf(board.path))
      if (const std::optional<std::size_t> after = AfterHowMany(path, *now)) return *after == path.size();
  } else if (const std::optional<bool> said = FieldsSay(files, board)) {
    return *said;
  } else if (FieldsAsEarlier(files, board, path)) {
    return false;
  }
  return board.towardsBank < 0;
}

// The new file of the last commit delivered on its path, made again from
// the journal's bytes where the board's file is still one that commit or
// one before it replaced, or the new file without all its bytes.
void MakeTheNewFileStand(Files& files, const OnePath& upToLast) {
  const BoardPart& last = *upToLast.back();
  if (!last.bytesKept) return;  // a version before synced the file itself
  // None there: the board took it away. (A file the call was not given
  // has its rename synced before the mark.)
  const std::optional<FileIdentity> now = files.IdentityOf(last.path);
  if (!now) return;
  const std::optional<std::size_t> after = AfterHowMany(upToLast, *now);
  if (!after) return;  // the board's own, made since
  if (*after == upToLast.size()) {
    OpenFile file(files, last.path, FileAccess::Read);
    std::vector<std::uint8_t> bytes(last.bytes.size() + 1);
    bytes.resize(files.ReadAt(file.handle, 0, bytes));
    if (bytes == last.bytes) return;
  }
  WriteNewFile(files, last.temporary, last.bytes, Durability::Synced);
  if (!files.ReplaceIfStill(last.temporary, last.path, *now)) RemoveQuietly(files, last.temporary);
}

// The fields of `last`, the last commit delivered on its path, written again
// where some are not as after while each is as a commit on the path found or
// left it: a field the board wrote itself since leaves them all alone. Under
// the board's own lock on the file (WWIV's user.lst is others' too).
void MakeTheFieldsStand(Files& files, const OnePath& upToLast) {
  const BoardPart& last = *upToLast.back();
  if (last.fields.empty() || !files.Size(last.path)) return;
  OpenFile file(files, last.path, FileAccess::ReadWrite);
  files.LockWholeFile(file.handle);
  if (!SameFile(files.Identity(file.handle), last.identity)) return;
  bool allAfter = true;
  for (const FieldBytes& field : last.fields) {
    const std::vector<std::uint8_t> bytes = FieldNow(files, file.handle, field);
    if (bytes == field.after) continue;
    if (!AsAnEarlierCommitHadThem(upToLast, field, bytes)) return;
    allAfter = false;
  }
  if (allAfter) return;
  for (const FieldBytes& field : last.fields) files.WriteAt(file.handle, field.offset, field.after);
}

// A commit's board file and whether it was taken as delivered.
struct Delivery {
  const BoardPart* board;
  bool delivered;
};

// The commits before, on `board`'s path.
OnePath EarlierOnThePath(const std::vector<Delivery>& deliveries, const BoardPart& board) {
  OnePath earlier;
  for (const Delivery& delivery : deliveries)
    if (delivery.board->path == board.path) earlier.push_back(delivery.board);
  return earlier;
}

// After another run began: each board file as the last commit delivered
// on its path left it (see journal.h). The checkpoint that follows syncs them.
void MakeTheDeliveriesStand(Files& files, const std::vector<Delivery>& deliveries) {
  for (std::size_t i = 0; i < deliveries.size(); ++i) {
    const BoardPart& board = *deliveries[i].board;
    const auto later = std::find_if(deliveries.begin() + static_cast<std::ptrdiff_t>(i) + 1, deliveries.end(),
                                    [&](const Delivery& d) { return d.delivered && d.board->path == board.path; });
    if (!deliveries[i].delivered || later != deliveries.end()) continue;
    OnePath upToLast =
        EarlierOnThePath({deliveries.begin(), deliveries.begin() + static_cast<std::ptrdiff_t>(i)}, board);
    upToLast.push_back(&board);
    if (board.inPlace)
      MakeTheFieldsStand(files, upToLast);
    else
      MakeTheNewFileStand(files, upToLast);
  }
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
// to have) its file; within `sameRun` the mark a version before wrote right
// behind the rename says so too. Its report only while the board still
// holds its call. Whether the board has its file.
bool FinishCommit(BankFiles store, AccountFile& accounts, const StoredCommit& commit, bool sameRun,
                  const OnePath& earlier) {
  const Journal& journal = commit.journal;
  Files& files = *store.platform.files;
  const bool delivered = commit.delivered || (sameRun && commit.deliveredInThisRun);
  if (journal.board && !delivered && !DeliveredWithoutMark(files, *journal.board, earlier)) return false;
  if (journal.wholeFile && TheBoardStillHoldsTheCall(files, journal.board)) WriteReport(store, *journal.wholeFile);
  ApplyToTheBank(store, accounts, journal, nullptr, nullptr);
  return true;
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

void AddFilesWritten(JournalPlace& place, const Journal& journal) {
  if (journal.history && !WroteTo(place, journal.history->path)) place.histories.push_back(journal.history->path);
  if (!journal.board) return;
  const JournalPlace::Delivered delivered{journal.board->path, !journal.board->inPlace};
  if (std::find(place.deliveredInto.begin(), place.deliveredInto.end(), delivered) == place.deliveredInto.end())
    place.deliveredInto.push_back(delivered);
}

namespace {

// One of the journal's commits, not void, as FinishJournal finds it: left
// as it stands where it is done with in this run (its applied mark due,
// where its changes stand without it); else finished. Whether the board
// has its file, once it is finished; nothing where it was left.
std::optional<bool> FinishIfNeeded(BankFiles store, Ledger& ledger, const StoredCommit& commit, bool sameRun,
                                   const std::vector<Delivery>& deliveries) {
  if (sameRun && (commit.applied || ChangesStand(store, ledger.accounts, commit.journal))) {
    if (!commit.applied) BooksOf(ledger).place.markDue = JournalPlace::Mark{AppliedMarkAt(commit), commit.sum};
    return std::nullopt;
  }
  if (commit.applied) {
    ApplyToTheBank(store, ledger.accounts, commit.journal, nullptr, nullptr);  // its delivery and report stand
    return true;
  }
  const OnePath earlier = commit.journal.board ? EarlierOnThePath(deliveries, *commit.journal.board) : OnePath{};
  return FinishCommit(store, ledger.accounts, commit, sameRun, earlier);
}

}  // namespace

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
      FinishCommit(store, ledger.accounts, *single, false, {});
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
    books.place = JournalPlace{found.epoch, kFirstCommitAt, 0, {}, {}, {}};
  }
  books.place.end = found.end;
  books.place.commits += static_cast<int>(found.commits.size());
  bool finished = false;
  std::vector<Delivery> deliveries;
  for (const StoredCommit& commit : found.commits) {
    books.place.markDue.reset();  // only the last commit's can be due
    AddFilesWritten(books.place, commit.journal);
    if (commit.voided) continue;
    const std::optional<bool> delivered = FinishIfNeeded(store, ledger, commit, sameRun, deliveries);
    finished = finished || delivered.has_value();
    if (commit.journal.board) deliveries.push_back(Delivery{&*commit.journal.board, delivered.value_or(true)});
  }
  if (!sameRun) MakeTheDeliveriesStand(files, deliveries);
  if (finished || !sameRun) Checkpoint(store, ledger);
  // A journal this ledger opened for itself is closed at its end: nothing
  // could write the mark later.
  if (books.journal->owned) WriteMarkDue(files, ledger);
  SeeJournal(store, books.journal->handle, books.place);
}

}  // namespace kelvorin
