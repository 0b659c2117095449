#include "store/ledger.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "door/delivery.h"
#include "door/report.h"
#include "door/text.h"
#include "errors/errors.h"
#include "store/daily_log.h"
#include "store/history.h"
#include "store/journal_apply.h"
#include "store/kept_files.h"
#include "store/recovery.h"

namespace kelvorin {

namespace {

// A checkpoint's syncs, shared by this many commits; a journal this long
// has one sooner.
constexpr int kCommitsPerCheckpoint = 64;
constexpr std::int64_t kCheckpointLength = std::int64_t{64} * 1024;

// The fields an in-place delivery writes, as the file holds them now and as
// they become: the evidence, should the delivery's mark never be written,
// of whether it happened.
std::vector<FieldBytes> FieldsWritten(Files& files, const FileUpdate& update) {
  const FileUpdate old = OldFields(files, update);
  std::vector<FieldBytes> fields;
  for (const ByteRange& range : update.changed) {
    const auto from = static_cast<std::ptrdiff_t>(range.offset);
    const auto to = static_cast<std::ptrdiff_t>(range.offset + range.length);
    fields.push_back(FieldBytes{FileOffsetOf(update) + static_cast<std::int64_t>(range.offset),
                                {old.bytes.begin() + from, old.bytes.begin() + to},
                                {update.bytes.begin() + from, update.bytes.begin() + to}});
  }
  return fields;
}

// The drop file's part of the journal, its delivery prepared: the new file
// already made beside the old one where the directory takes it. The new
// file is not synced: the journal holds its bytes, from which recovery
// after a power cut makes it again.
BoardPart PrepareBoardFile(Files& files, const FileUpdate& update, std::int64_t towardsBank, Durability durability,
                           const SetAsideNotice& notice) {
  const PreparedDelivery prepared = PrepareDelivery(files, update, Durability::Unsynced, notice, true);
  BoardPart board{prepared.inPlace, update.path, prepared.temporary, prepared.identity, towardsBank, {}, {}, {}, false};
  if (board.inPlace) {
    board.fields = FieldsWritten(files, update);
  } else {
    board.replaced = update.expected;
    board.bytes = update.bytes;
    board.bytesKept = true;
    // Where no file of the call's stands under the name yet, nothing would
    // tell a new file whose name a power cut lost from one the board took
    // and removed: the new file's name goes on the disk before the commit.
    if (!board.replaced && durability == Durability::Synced) files.SyncDirectoryOf(board.temporary);
  }
  return board;
}

PreparedDelivery PreparedOf(const BoardPart& board) { return {board.inPlace, board.temporary, board.identity}; }

// A commit that did not happen after all gets its void mark; should that
// fail too, the next ledger decides by the rest of the journal.
void VoidQuietly(Files& files, OpenFile& journal, const Placed& commit) {
  try {
    WriteMark(files, journal, commit.AppliedAt(), kVoid, commit.sum);
  } catch (const RunTimeError&) {
    // The first error is the one to report.
  }
}

// A delivery that failed is undone (see UndoDelivery), and the commit is
// void when nothing of it is left. Otherwise the next ledger decides by the
// journal alone.
void UndoTheCommitsDelivery(Files& files, OpenFile& journal, const Placed& commit, const BoardPart& board,
                            const std::optional<FileUpdate>& oldFields, Durability durability) {
  if (UndoDelivery(files, PreparedOf(board), oldFields, durability)) VoidQuietly(files, journal, commit);
}

// The commit goes behind the last in the journal, under the ledger (so by
// one node at a time), with its marks' places written empty; a journal
// made now gets its header in the same write. A commit cut short reads as
// never written. The commit's sync is its moment, where no drop file has
// one.
void WriteCommit(Files& files, Ledger& ledger, const Placed& commit, bool made, Durability durability) {
  LedgerBooks& books = BooksOf(ledger);
  std::vector<std::uint8_t> bytes;
  std::int64_t at = commit.at;
  if (made) {
    bytes = EncodeHeader(Header{books.place.epoch, RunOf(files.BootId())});
    bytes.resize(static_cast<std::size_t>(kFirstCommitAt), 0);
    at = 0;
  } else if (const auto due = books.place.markDue; due && due->at + std::int64_t{kMarkLength} == commit.at) {
    bytes = MarkBytes(kApplied, due->sum);  // the last commit's, due
    at = due->at;
  }
  books.place.markDue.reset();
  bytes.reserve(bytes.size() + commit.bytes.size() + 2 * kMarkLength);  // the commit and its marks' places
  bytes.insert(bytes.end(), commit.bytes.begin(), commit.bytes.end());
  bytes.resize(bytes.size() + 2 * kMarkLength, 0);
  try {
    files.WriteAt(books.journal->handle, at, bytes);
    if (durability == Durability::Synced) {
      files.Sync(books.journal->handle);
      if (made) files.SyncDirectoryOf(kJournalName);
    }
  } catch (const RunTimeError&) {
    if (made)
      RemoveQuietly(files, kJournalName);
    else
      VoidQuietly(files, *books.journal, commit);
    throw;
  }
}

bool CheckpointDue(const JournalPlace& place) {
  return place.commits >= kCommitsPerCheckpoint || place.end >= kCheckpointLength;
}

// The history's line of `changes`: the one given, else the log line's
// transaction; none for a commit that logs nothing.
std::string HistoryLineOf(const BankFiles& store, const Moment& at, const Changes& changes) {
  if (!changes.historyLine.empty()) return changes.historyLine;
  if (changes.logWord.empty()) return "";
  return HistoryLine(store, at, changes.logWord, changes.logAmount, changes.otherAccount);
}

// An epoch for a journal with nothing to go on (no header, no commit at
// its start: a journal of the versions before, or two power cuts in a row
// that took both): above any that counting up from an earlier clock's gave,
// so that no commit left in the file from an epoch gone reads as one of it.
std::uint64_t EpochFromTheClock(BankFiles store) {
  const std::string date = store.platform.clock->Date();  // MM-DD-YYYY
  const std::uint64_t day = std::stoull(date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2));
  const auto seconds = static_cast<std::uint64_t>(store.platform.clock->SecondsSinceMidnight());
  return (day * 100'000 + seconds) << 16;
}

// Where the history's next line goes. Every line goes on whole, and after
// a power cut the next ledger puts back those since the checkpoint, so the
// file ends in a line's end once a commit of the epoch has written to it;
// the first looks, for a half line that the sysop or an older version left.
std::int64_t HistoryEnd(const JournalPlace& place, const std::string& name, OpenFile& history) {
  return WroteTo(place, name) ? history.Length() : WholeLinesLength(history);
}

void SyncIfThere(BankFiles store, const std::string& name) {
  if (const std::optional<OpenFile::Handle> there = BankFileIfThere(store, name, FileAccess::ReadWriteNoLink)) {
    OpenFile file(*store.platform.files, *there);
    store.platform.files->Sync(file.handle);
  }
}

// A board's file a commit delivered, and the name it was renamed to, on
// the disk: whatever stands there now (the board may have made it anew).
// One this node cannot open is gone, or another machine's node directory.
void SyncDelivered(Files& files, const JournalPlace::Delivered& delivered) {
  std::optional<OpenFile> file;
  try {
    file.emplace(files, delivered.path, FileAccess::Read);
  } catch (const RunTimeError&) {
    return;
  }
  files.Sync(file->handle);
  file.reset();
  if (delivered.renamed) files.SyncDirectoryOf(delivered.path);
}

}  // namespace

bool CommitsToFinish(std::span<const std::uint8_t> journal) {
  if (IsSingleCommitJournal(journal)) return true;
  const Commits found = CommitsIn(journal, DecodeHeader(journal), kFirstCommitAt);
  return std::any_of(found.commits.begin(), found.commits.end(),
                     [](const StoredCommit& commit) { return !commit.applied && !commit.voided; });
}

void FinishCommitsLeft(BankFiles store) {
  Files& files = *store.platform.files;
  if (!files.SizeAsSpelled(kJournalName)) return;
  const OpenFile journal(files, kJournalName, FileAccess::Read);
  if (CommitsToFinish(ReadJournal(files, journal))) const Ledger finished(store);
}

// The ledger's account file closes right behind its lock.
Ledger::Ledger(BankFiles store)
    : watch_(store),
      accounts(store, AccountFile::LockedWhole{}),
      lock_(accounts.file, 0, 0, LockRelease::WithTheFile, FileLock::Held{}),
      store_(store),
      exceptionsAtStart_(std::uncaught_exceptions()) {
  if (std::optional<UnclearedBytes> image = TakeAccountImage(store, accounts.file.handle))
    accounts.image = std::move(image);
  const std::optional<OpenFile::Handle> there = BankFileIfThere(store, kJournalName, FileAccess::ReadWriteNoLink);
  if (!there) return;
  books_.journal.emplace(*store.platform.files, *there);
  FinishJournal(store, *this);  // should it fail, the ledger never stood: nothing is settled
}

Ledger::~Ledger() {
  SettleLedger(store_, std::uncaught_exceptions() == exceptionsAtStart_, accounts.file.handle, accounts.image);
}

void Checkpoint(BankFiles store, Ledger& ledger) {
  LedgerBooks& books = BooksOf(ledger);
  Files& files = *store.platform.files;
  const bool synced = store.durability == Durability::Synced;
  if (synced) {
    files.Sync(ledger.accounts.file.handle);
    SyncIfThere(store, kDailyLogName);
    for (const std::string& history : books.place.histories) SyncIfThere(store, history);
    for (const JournalPlace::Delivered& delivered : books.place.deliveredInto) SyncDelivered(files, delivered);
  }
  if (books.journal) {  // else the first commit writes the first header
    const std::uint64_t epoch = books.place.epoch != 0 ? books.place.epoch + 1 : EpochFromTheClock(store);
    files.WriteAt(books.journal->handle, 0, EncodeHeader(Header{epoch, RunOf(files.BootId())}));
    if (synced) files.Sync(books.journal->handle);
    books.place = JournalPlace{epoch, kFirstCommitAt, 0, {}, {}, {}};
    SeeJournal(store, books.journal->handle, books.place);
  }
}

namespace {

// The files a commit's lines go into, open for its steps.
struct LineFiles {
  std::optional<HeldLog> log;
  std::optional<OpenFile> history;
  // The board's file as the commit writes it, and a shared record's file,
  // held open with the board's lock on it until the commit is done.
  std::optional<FileUpdate> board;
  std::optional<OpenFile> boardLocked;
};

// The board's file as the commit writes it: a shared record changed from
// what the file holds under the board's own lock, which the commit then
// keeps to its end; any other file as the call made it.
const FileUpdate& BoardFileUnderItsLock(Files& files, const FileUpdate& update, LineFiles& held) {
  if (!update.record) return held.board.emplace(update);
  OpenFile& file = held.boardLocked.emplace(files, update.path, FileAccess::Read);
  files.LockWholeFile(file.handle);
  CheckIdentity(files, file.handle, update);
  FileUpdate locked = update;
  const std::size_t read = files.ReadAt(file.handle, update.record->at, locked.bytes);
  if (read != locked.bytes.size()) Raise(kDropFilesDisagree);  // the record is gone
  update.record->change(locked.bytes);
  return held.board.emplace(std::move(locked));
}

// The commit as the journal is to hold it: its steps, its lines at the
// places the files give them, its report, and the board's file prepared
// (the new one made beside the old, where the directory takes it).
Journal JournalOf(BankFiles store, Ledger& ledger, const Changes& changes, LineFiles& files) {
  Journal journal;
  journal.steps = changes.steps;
  // The clock read once, for all the commit's lines and the history's file.
  const Moment at = changes.logWord.empty() && changes.historyLine.empty() ? Moment{} : ReadMoment(store);
  if (!changes.logWord.empty()) {
    files.log.emplace(store);
    journal.log =
        LogPart{files.log->file.Length(), DailyLogLine(store, at.time, changes.logWord, changes.logAmount) + "\r\n"};
  }
  if (const std::string line = HistoryLineOf(store, at, changes); !line.empty()) {
    const std::string name = HistoryFileName(at.date);
    files.history.emplace(*store.platform.files, BankFile(store, name, FileAccess::ReadWriteNoLink));
    journal.history = HistoryPart{name, HistoryEnd(BooksOf(ledger).place, name, *files.history), line};
  }
  journal.wholeFile = changes.reportFile;
  if (changes.boardFile)
    journal.board = PrepareBoardFile(
        *store.platform.files, BoardFileUnderItsLock(*store.platform.files, *changes.boardFile, files),
        changes.towardsBank, store.durability, SetAsideReport(*store.platform.process, store.settings));
  return journal;
}

// The commit into the journal, which is made where there is none (or where
// a link or a directory stands in its place). Nothing of it stands when
// this fails: a new drop file waiting beside the old goes.
Placed Journalize(BankFiles store, Ledger& ledger, const Journal& journal) {
  LedgerBooks& books = BooksOf(ledger);
  Files& files = *store.platform.files;
  const bool made = !books.journal;
  if (made) books.place = JournalPlace{1, kFirstCommitAt, 0, {}, {}, {}};
  Placed commit = EncodeCommit(journal, books.place.epoch, books.place.end);
  try {
    // Made write-only: the next ledger opens it again, to keep it.
    if (made)
      books.journal.emplace(
          files, CreateInPlaceOfAnything(files, kJournalName, SetAsideReport(*store.platform.process, store.settings)));
    WriteCommit(files, ledger, commit, made, store.durability);
  } catch (const RunTimeError&) {
    if (made) books.journal.reset();
    if (journal.board && !journal.board->inPlace) RemoveQuietly(files, journal.board->temporary);
    throw;
  }
  return commit;
}

// The board's file delivered, the commit's moment, and its delivered mark,
// synced with the journal: the board reads its file only once the door is
// done with it, so a power cut before that sync leaves a commit the board
// never read. Neither the renamed file's directory (but for a file the call
// was not given, below) nor a file written in place is synced: after a
// power cut, recovery makes them as the journal says (see journal.h). A
// failed delivery is undone and raised; from the delivery on the commit
// stands, and a mark that fails is given back, to be raised once the steps
// are made: the commit, without its applied mark, is finished again by the
// next ledger.
std::optional<RunTimeError> DeliverAndMark(BankFiles store, Ledger& ledger, const Placed& commit,
                                           const BoardPart& board, const FileUpdate& update) {
  Files& files = *store.platform.files;
  OpenFile& journal = *BooksOf(ledger).journal;
  std::optional<FileUpdate> oldFields;
  try {
    if (board.inPlace) oldFields = OldFields(files, update);
    FollowDelivery(store.boardFileIdentity, update, Deliver(files, PreparedOf(board), update, Durability::Unsynced));
  } catch (const RunTimeError&) {
    UndoTheCommitsDelivery(files, journal, commit, board, oldFields, store.durability);
    throw;
  }
  try {
    // A file the call was not given (the result a board's script applies
    // and removes) is never made again by recovery, which could not tell a
    // rename a power cut lost from a file the board has taken away (and
    // would hand the board's next call a result of this one): its name goes
    // on the disk before the mark.
    if (!board.inPlace && !board.replaced && store.durability == Durability::Synced) files.SyncDirectoryOf(board.path);
    WriteMark(files, journal, commit.DeliveredAt(), kDelivered, commit.sum);
    if (store.durability == Durability::Synced) files.Sync(journal.handle);
  } catch (const RunTimeError& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace

// The commit, step by step: the new drop file beside the old, the commit in
// the journal (synced, with the new file's bytes), the drop file delivered,
// the delivered mark (synced); then the account file, the log and the
// history, and the applied mark (now, or with the next commit where the
// journal stays open), which a checkpoint puts on the disk with them and
// the board's files the epoch delivered.
void Commit(BankFiles store, Ledger& ledger, const Changes& changes) {
  LedgerBooks& books = BooksOf(ledger);
  LineFiles lineFiles;
  const Journal journal = JournalOf(store, ledger, changes, lineFiles);
  const Placed commit = Journalize(store, ledger, journal);
  std::optional<RunTimeError> failed;
  if (journal.board) failed = DeliverAndMark(store, ledger, commit, *journal.board, *lineFiles.board);
  // From here the commit stands: a failure leaves it for the next ledger to
  // finish.
  ++store.account.commits;
  ApplySteps(store, ledger.accounts, journal, lineFiles.log ? &lineFiles.log->file : nullptr,
             lineFiles.history ? &*lineFiles.history : nullptr);
  if (failed) throw *failed;
  if (books.journal->owned)
    WriteMark(*store.platform.files, *books.journal, commit.AppliedAt(), kApplied, commit.sum);
  else
    books.place.markDue = JournalPlace::Mark{commit.AppliedAt(), commit.sum};
  books.place.end = commit.End();
  ++books.place.commits;
  AddFilesWritten(books.place, journal);
  if (CheckpointDue(books.place)) Checkpoint(store, ledger);
  SeeJournal(store, books.journal->handle, books.place);
}

void CommitWithCallerRecord(BankFiles store, Ledger& ledger, const AccountRecord& own, Changes changes) {
  changes.steps.push_back(SetRecord{store.account.clientRecord, own});
  Commit(store, ledger, changes);
  store.account.accountPending = false;
  BalanceFromFile(store.account, own.balance);
}

void MarkTheLastCommit(BankFiles store) {
  const JournalPlace* const seen = LastJournalSeen(store);
  if (!seen || !seen->markDue) return;
  try {
    Ledger ledger(store);  // which finds what other nodes did meanwhile
    if (BooksOf(ledger).journal) WriteMarkDue(*store.platform.files, ledger);
  } catch (const RunTimeError&) {
    // The changes stand: the next ledger finds them so.
  } catch (const std::exception&) {
    // The same: the run is over, and nothing is left to report it to.
  }
}

void SaveCallerRecord(BankFiles store) {
  Ledger ledger(store);
  const AccountRecord own = CallerRecord(store, ledger.accounts);
  // A call that changed nothing writes nothing: it needs no writable
  // directory, and a local test's new caller gets no account.
  AccountRecord fresh;
  fresh.name = own.name;
  fresh.ticketsSold = own.ticketsSold;
  const bool unchanged =
      store.account.accountPending
          ? EncodeRecord(own) == EncodeRecord(fresh)
          : store.account.clientRecord <= RecordCount(ledger.accounts) &&
                EncodeRecord(own) == EncodeRecord(ReadRecord(ledger.accounts, store.account.clientRecord));
  if (unchanged) {
    BalanceFromFile(store.account, own.balance);
    return;
  }
  CommitWithCallerRecord(store, ledger, own, Changes{});
}

}  // namespace kelvorin
