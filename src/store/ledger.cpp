#include "store/ledger.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "door/little_endian.h"
#include "door/report.h"
#include "door/text.h"
#include "errors/error_text.h"
#include "errors/errors.h"
#include "store/daily_log.h"
#include "store/history.h"
#include "store/kept_files.h"

namespace kelvorin {

namespace {

// A journal that stops before its end mark, or whose bytes do not add up to
// its checksum: its writer was stopped while writing it, or a power cut kept
// only part of it, before it was synced and so before the commit's moment:
// nothing of it happened.
struct CutShort {};

// FNV-1a over the journal's bytes up to its end mark.
std::uint64_t Checksum(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ULL;
  return hash;
}

// The journal's bytes: a magic word, then entries, then an end mark and the
// checksum of all before it; behind them, once the board's file has the new
// time, the delivered mark: its letter and the checksum again, so that no
// byte left there by an earlier, longer journal reads as one.
//
// The journal is one file that stays: a commit writes it from the start,
// and one that does not start with a magic word (empty, or retired) has
// nothing to finish. Since it is made once and keeps its length, a commit
// syncs no directory for it, and its sync has no new length to record.
constexpr char kMagic[4] = {'K', 'V', 'J', '3'};
constexpr char kPreviousMagic[4] = {'K', 'V', 'J', '2'};  // the last version's, whose mark is the letter alone
constexpr char kBoardReplaced = 'B';  // the new drop file waits beside the old under a temporary name
constexpr char kBoardInPlace = 'P';   // the drop file's changed fields are written in place
constexpr char kRecord = 'R';
constexpr char kFieldOfAll = 'F';
constexpr char kLogLine = 'L';
constexpr char kHistoryLine = 'H';  // the month's history file, its length before, the line
constexpr char kWholeFile = 'W';    // a small file put in place whole, as a final value
constexpr char kEnd = 'E';
constexpr char kDelivered = 'D';
constexpr std::size_t kMarkLength = 9;  // the letter and the checksum

struct Writer {
  std::vector<std::uint8_t> bytes;
  void Byte(char c) { bytes.push_back(static_cast<std::uint8_t>(c)); }
  void Number(std::int64_t value) {
    for (int i = 0; i < 8; ++i)
      bytes.push_back(static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
  }
  void Bytes(std::span<const std::uint8_t> data) {
    Number(static_cast<std::int64_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  void Text(const std::string& text) { Bytes(BytesOf(text)); }
};

struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  void Need(std::size_t n) const {
    if (at + n > bytes.size()) throw CutShort{};
  }
  char Byte() {
    Need(1);
    return static_cast<char>(bytes[at++]);
  }
  std::int64_t Number() {
    Need(8);
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= std::uint64_t{bytes[at++]} << (8 * i);
    return static_cast<std::int64_t>(value);
  }
  std::vector<std::uint8_t> Bytes() {
    std::int64_t n = Number();
    if (n < 0) throw CutShort{};
    if (static_cast<std::uint64_t>(n) > bytes.size()) throw CutShort{};
    Need(static_cast<std::size_t>(n));
    std::vector<std::uint8_t> data(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(n)));
    at += static_cast<std::size_t>(n);
    return data;
  }
  std::string Text() {
    std::vector<std::uint8_t> data = Bytes();
    return std::string(data.begin(), data.end());
  }
};

// What the journal says about the board's drop file. Whether the new time
// reached it is the delivered mark's to say: the file itself is the board's,
// which may have made it anew for its next caller since.
struct BoardPart {
  bool inPlace = false;
  std::string path;
  std::string temporary;  // the new file, while it waits beside the old
  // Replaced: the new file's identity; in place: the board's file's.
  FileIdentity identity;
  // The minutes the change moves from the board's time into the bank (a
  // withdrawal's are negative).
  std::int64_t towardsBank = 0;
};

struct LogPart {
  std::int64_t lengthBefore = 0;
  std::string line;  // with its CR LF
};

struct HistoryPart {
  std::string path;
  std::int64_t lengthBefore = 0;  // its whole lines'
  std::string line;               // with its LF
};

struct Journal {
  std::optional<BoardPart> board;
  bool delivered = false;
  std::vector<std::variant<SetRecord, SetFieldOfAll>> steps;
  std::optional<LogPart> log;
  std::optional<HistoryPart> history;
  std::optional<FileUpdate> wholeFile;
};

std::vector<std::uint8_t> Encode(const Journal& journal) {
  Writer w;
  for (char c : kMagic) w.Byte(c);
  if (journal.board) {
    const BoardPart& b = *journal.board;
    w.Byte(b.inPlace ? kBoardInPlace : kBoardReplaced);
    w.Text(b.path);
    w.Text(b.temporary);
    w.Number(static_cast<std::int64_t>(b.identity.device));
    w.Number(static_cast<std::int64_t>(b.identity.inode));
    w.Number(b.identity.modified);
    w.Number(b.towardsBank);
  }
  for (const auto& step : journal.steps) {
    if (const auto* set = std::get_if<SetRecord>(&step)) {
      w.Byte(kRecord);
      w.Number(set->n);
      w.Bytes(set->bytes);
    } else {
      const auto& field = std::get<SetFieldOfAll>(step);
      w.Byte(kFieldOfAll);
      w.Number(field.offset);
      w.Number(field.value);
    }
  }
  if (journal.log) {
    w.Byte(kLogLine);
    w.Number(journal.log->lengthBefore);
    w.Text(journal.log->line);
  }
  if (journal.history) {
    w.Byte(kHistoryLine);
    w.Text(journal.history->path);
    w.Number(journal.history->lengthBefore);
    w.Text(journal.history->line);
  }
  if (journal.wholeFile) {
    w.Byte(kWholeFile);
    w.Text(journal.wholeFile->path);
    w.Text(journal.wholeFile->temporaryName);
    w.Bytes(journal.wholeFile->bytes);
  }
  w.Byte(kEnd);
  w.Number(static_cast<std::int64_t>(Checksum(w.bytes)));
  return w.bytes;
}

// The journal, or nothing when it was cut short.
std::optional<Journal> Decode(std::span<const std::uint8_t> bytes) try {
  Reader r{bytes};
  std::array<char, std::size(kMagic)> magic{};
  for (char& c : magic) c = r.Byte();
  const bool previous = std::equal(magic.begin(), magic.end(), kPreviousMagic);
  if (!previous && !std::equal(magic.begin(), magic.end(), kMagic)) throw CutShort{};
  Journal journal;
  for (;;) {
    char kind = r.Byte();
    if (kind == kEnd) {
      const std::uint64_t sum = Checksum(bytes.first(r.at));
      if (static_cast<std::uint64_t>(r.Number()) != sum) throw CutShort{};
      journal.delivered = r.at < bytes.size() && r.Byte() == kDelivered &&
                          (previous || (r.at + 8 <= bytes.size() && static_cast<std::uint64_t>(r.Number()) == sum));
      return journal;
    }
    if (kind == kBoardReplaced || kind == kBoardInPlace) {
      BoardPart b;
      b.inPlace = kind == kBoardInPlace;
      b.path = r.Text();
      b.temporary = r.Text();
      b.identity.device = static_cast<std::uint64_t>(r.Number());
      b.identity.inode = static_cast<std::uint64_t>(r.Number());
      b.identity.modified = r.Number();
      b.towardsBank = r.Number();
      journal.board = b;
    } else if (kind == kRecord) {
      std::int64_t n = r.Number();
      std::vector<std::uint8_t> record = r.Bytes();
      if (n < 1 || n > INT32_MAX || record.size() != kRecordLength) throw CutShort{};
      std::array<std::uint8_t, kRecordLength> value{};
      std::copy(record.begin(), record.end(), value.begin());
      journal.steps.push_back(SetRecord{static_cast<std::int32_t>(n), value});
    } else if (kind == kFieldOfAll) {
      std::int64_t offset = r.Number();
      std::int64_t value = r.Number();
      if (offset < kNameLength || offset > kRecordLength - 2) throw CutShort{};
      journal.steps.push_back(SetFieldOfAll{static_cast<int>(offset), static_cast<std::int16_t>(value)});
    } else if (kind == kLogLine) {
      LogPart log;
      log.lengthBefore = r.Number();
      log.line = r.Text();
      journal.log = log;
    } else if (kind == kHistoryLine) {
      HistoryPart history;
      history.path = r.Text();
      history.lengthBefore = r.Number();
      history.line = r.Text();
      journal.history = history;
    } else if (kind == kWholeFile) {
      FileUpdate file;
      file.path = r.Text();
      file.temporaryName = r.Text();
      file.bytes = r.Bytes();
      file.changed = {{0, file.bytes.size()}};
      journal.wholeFile = file;
    } else {
      throw CutShort{};
    }
  }
} catch (const CutShort&) {
  return std::nullopt;
}

// One pass over the file's bytes, block by block, for fields that follow
// each other in the journal.
void SetFieldsInEveryRecord(AccountFile& accounts, const std::vector<SetFieldOfAll>& fields) {
  ChangeEveryBlock(accounts, [&](std::span<std::uint8_t> block) {
    for (const SetFieldOfAll& field : fields)
      for (std::size_t at = static_cast<std::size_t>(field.offset); at + 2 <= block.size(); at += kRecordLength)
        PutInt16(&block[at], field.value);
  });
}

// How much of `line` stands at `at` in the file: all of it, a beginning
// (half a line that a cut left), or none.
enum class LineThere { Whole, Begun, No };
LineThere LineAt(OpenFile& file, std::int64_t at, std::span<const std::uint8_t> line) {
  const std::int64_t length = file.Length();
  if (length <= at) return LineThere::No;
  std::vector<std::uint8_t> there(std::min(line.size(), static_cast<std::size_t>(length - at)));
  there.resize(file.files->ReadAt(file.handle, at, there));
  if (!std::equal(there.begin(), there.end(), line.begin())) return LineThere::No;
  return there.size() >= line.size() ? LineThere::Whole : LineThere::Begun;
}

// The log line goes on exactly once, whether an earlier run of this commit
// put it there already, put half of it there, or did not get to it.
void AppendLogOnce(HeldLog& log, const LogPart& part) {
  switch (LineAt(log.file, part.lengthBefore, BytesOf(part.line))) {
    case LineThere::Whole: return;
    case LineThere::Begun: log.file.files->Resize(log.file.handle, part.lengthBefore); break;  // it goes on again whole
    case LineThere::No: break;
  }
  AppendLogLine(log, part.line);
}

// The history's line goes on once too, after the whole lines the history
// had; should a power cut have taken lines written before it (the history
// is not synced), it goes on after those that are left.
void AppendHistoryOnce(OpenFile& file, const HistoryPart& part) {
  const auto line = BytesOf(part.line);
  if (LineAt(file, part.lengthBefore, line) == LineThere::Whole) return;
  const std::int64_t at = file.Length() < part.lengthBefore ? WholeLinesLength(file) : part.lengthBefore;
  Files& files = *file.files;
  WriteOrCutBack(files, file.handle, at, [&] {
    if (file.Length() > at) files.Resize(file.handle, at);
    files.WriteAt(file.handle, at, line);
  });
}

// `log` is the log already held, and `history` the history's file already
// open, or nothing when the steps are to open them.
void ApplySteps(Door& door, AccountFile& accounts, const Journal& journal, HeldLog* log, OpenFile* history) {
  std::vector<SetFieldOfAll> fields;
  auto passOverFields = [&] {
    if (!fields.empty()) SetFieldsInEveryRecord(accounts, fields);
    fields.clear();
  };
  for (const auto& step : journal.steps) {
    if (const auto* field = std::get_if<SetFieldOfAll>(&step)) {
      fields.push_back(*field);
      continue;
    }
    passOverFields();
    const auto& set = std::get<SetRecord>(step);
    accounts.file.files->WriteAt(accounts.file.handle, std::int64_t{set.n - 1} * kRecordLength, set.bytes);
  }
  passOverFields();
  // A report that cannot be written stops nothing, or the journal could
  // never be finished; it only tells, and the journal holds it until it is
  // written, so it is not synced.
  if (journal.wholeFile)
    FollowDelivery(door.call.boardFileIdentity, *journal.wholeFile,
                   ReplaceFileIfItCan(*door.platform.files, *journal.wholeFile, Durability::Unsynced,
                                      SetAsideReport(*door.platform.process)));
  if (journal.history) {
    std::optional<OpenFile> opened;
    if (!history)
      history =
          &opened.emplace(*door.platform.files, BankFile(door, journal.history->path, FileAccess::ReadWriteNoLink));
    AppendHistoryOnce(*history, *journal.history);
  }
  if (!journal.log) return;
  if (log) return AppendLogOnce(*log, *journal.log);
  HeldLog held(door);
  AppendLogOnce(held, *journal.log);
}

void RemoveQuietly(Files& files, const std::string& name) {
  try {
    files.Remove(name);
  } catch (const RunTimeError&) {
    // The first error is the one to report.
  }
}

// The identity of the file under `name` as spelled; nothing when there is none.
std::optional<FileIdentity> IdentityAsSpelled(Files& files, const std::string& name) {
  if (!files.SizeAsSpelled(name)) return std::nullopt;
  OpenFile file(files, name, FileAccess::Read);
  return files.Identity(file.handle);
}

// Whether a journal without its delivered mark reached the board. A new
// file still waiting beside the old never did; a board's file that is the
// new one did. Otherwise the kill or the power cut came in the moment
// between the delivery and its mark, and the board may have made the file
// anew since: the commit is then taken as delivered when it takes minutes
// out of the bank and as not delivered when it puts minutes in, so that
// that moment can lose a caller's minutes but never makes any.
bool DeliveredWithoutMark(Files& files, const BoardPart& board) {
  if (!board.inPlace) {
    if (IdentityAsSpelled(files, board.temporary) == board.identity) {
      files.Remove(board.temporary);
      return false;
    }
    if (files.IdentityOf(board.path) == board.identity) return true;
  }
  return board.towardsBank < 0;
}

// The account file and the log on the disk, before the journal that holds
// their changes goes.
void SyncSteps(Door& door, AccountFile& accounts, HeldLog* log) {
  if (DurabilityOf(door.call) != Durability::Synced) return;
  accounts.file.files->Sync(accounts.file.handle);
  if (log) log->file.files->Sync(log->file.handle);
}

// A journal that is done with loses its magic word, and keeps its length
// for the next. Not synced: a journal that comes back after a power cut is
// the last one, whose final values are on the disk already.
void RetireJournal(Files& files, OpenFile& journal) {
  files.WriteAt(journal.handle, 0, std::array<std::uint8_t, std::size(kMagic)>{});
}

// Whether the journal's file starts as a journal, of this version or the last.
bool HoldsAJournal(Files& files, OpenFile& journal) {
  std::array<std::uint8_t, std::size(kMagic)> magic{};
  if (files.ReadAt(journal.handle, 0, magic) != magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), kMagic) || std::equal(magic.begin(), magic.end(), kPreviousMagic);
}

void FinishJournal(Door& door, AccountFile& accounts, OpenFile& file) {
  Files& files = *door.platform.files;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Length()));
  bytes.resize(files.ReadAt(file.handle, 0, bytes));
  const std::optional<Journal> journal = Decode(bytes);
  if (journal && (!journal->board || journal->delivered || DeliveredWithoutMark(files, *journal->board))) {
    std::optional<HeldLog> log;
    if (journal->log) log.emplace(door);
    ApplySteps(door, accounts, *journal, log ? &*log : nullptr, nullptr);
    SyncSteps(door, accounts, log ? &*log : nullptr);
  }
  RetireJournal(files, file);
}

// The drop file's part of the journal, with the new file already made
// beside the old one where the directory takes it.
BoardPart PrepareBoardFile(Files& files, const FileUpdate& update, std::int64_t towardsBank, Durability durability,
                           const SetAsideNotice& notice) {
  BoardPart board;
  board.path = update.path;
  board.towardsBank = towardsBank;
  if (!update.inPlace) try {
      board.temporary = TemporaryBeside(update.path, update.temporaryName);
      board.identity = WriteNewFile(files, board.temporary, update.bytes, durability, notice);
      return board;
    } catch (const RunTimeError& error) {
      if (!CanWriteInPlaceAfter(files, error, update)) throw;
    }
  board.inPlace = true;
  OpenFile file(files, update.path, FileAccess::Read);
  CheckIdentity(files, file.handle, update);
  board.identity = files.Identity(file.handle);
  return board;
}

// The bytes the in-place delivery overwrites, to put back should it fail.
FileUpdate OldFields(Files& files, const FileUpdate& update) {
  FileUpdate old = update;
  OpenFile file(files, update.path, FileAccess::Read);
  old.bytes.resize(static_cast<std::size_t>(file.Length()));
  old.bytes.resize(files.ReadAt(file.handle, 0, old.bytes));
  old.bytes.resize(std::max(old.bytes.size(), update.bytes.size()), 0);
  return old;
}

// The commit's moment for a drop file: the board has the new time from here.
// Error 79, and nothing written, where the board's file is no longer the
// one this call was given.
// Gives the identity the board's file has now.
FileIdentity DeliverBoardFile(Files& files, const BoardPart& board, const FileUpdate& update, Durability durability) {
  if (board.inPlace) return WriteInPlace(files, update, durability);
  CheckFileThere(files, update);
  files.Replace(board.temporary, board.path);
  return board.identity;
}

// A delivery that failed: a new file that waits beside the old goes, and
// fields half written in place are put back while the file is still the
// call's; the journal goes when nothing of the commit is left. Otherwise
// the next ledger decides by the journal alone.
void UndoDelivery(Files& files, const BoardPart& board, const std::optional<FileUpdate>& oldFields,
                  Durability durability) {
  try {
    if (!board.inPlace)
      RemoveQuietly(files, board.temporary);
    else if (oldFields)
      WriteInPlace(files, *oldFields, durability);  // the same fields, as they were
    files.Remove(kJournalName);
  } catch (const RunTimeError&) {
    // The next ledger decides.
  }
}

// The journal, written under the ledger (so by one node at a time) and
// straight under its own name: a journal cut short reads as never written.
// Its mark's place is written empty with it. It stays open for the mark.
void WriteJournal(Files& files, OpenFile& journal, std::vector<std::uint8_t> bytes, bool made, Durability durability) {
  try {
    bytes.resize(bytes.size() + kMarkLength, 0);
    files.WriteAt(journal.handle, 0, bytes);
    if (durability == Durability::Synced) {
      files.Sync(journal.handle);
      if (made) files.SyncDirectoryOf(kJournalName);
    }
  } catch (const RunTimeError&) {
    RemoveQuietly(files, kJournalName);
    throw;
  }
}

// The letter, and the checksum that ends `bytes`, behind them.
void MarkDelivered(Files& files, OpenFile& journal, std::span<const std::uint8_t> bytes, Durability durability) {
  std::array<std::uint8_t, kMarkLength> mark{};
  mark[0] = kDelivered;
  std::copy(bytes.end() - 8, bytes.end(), mark.begin() + 1);
  files.WriteAt(journal.handle, static_cast<std::int64_t>(bytes.size()), mark);
  if (durability == Durability::Synced) files.Sync(journal.handle);
}

}  // namespace

// The ledger's account file closes right behind its lock.
Ledger::Ledger(Door& door) : accounts(door), lock(LockAllRecords(accounts, true, LockRelease::WithTheFile)) {
  Files& files = *door.platform.files;
  const std::optional<OpenFile::Handle> there = BankFileIfThere(door, kJournalName, FileAccess::ReadWriteNoLink);
  if (!there) return;
  journal.emplace(files, *there);
  if (HoldsAJournal(files, *journal)) FinishJournal(door, accounts, *journal);
}

namespace {

// The history's line of `changes`: the one given, else the log line's
// transaction; none for a commit that logs nothing.
std::string HistoryLineOf(const Door& door, const Changes& changes) {
  if (!changes.historyLine.empty()) return changes.historyLine;
  if (changes.logWord.empty()) return "";
  return HistoryLine(door, changes.logWord, changes.logAmount, changes.otherAccount);
}

}  // namespace

// The commit, step by step, each on the disk before the next: the new drop
// file beside the old, the journal, the drop file delivered, the delivered
// mark, the account file and the log; then the journal goes.
void Commit(Door& door, Ledger& ledger, const Changes& changes) {
  Files& files = *door.platform.files;
  const Durability durability = DurabilityOf(door.call);
  Journal journal;
  journal.steps = changes.steps;
  std::optional<HeldLog> log;
  if (!changes.logWord.empty()) {
    log.emplace(door);
    journal.log = LogPart{log->file.Length(), DailyLogLine(door, changes.logWord, changes.logAmount) + "\r\n"};
  }
  std::optional<OpenFile> history;
  if (const std::string line = HistoryLineOf(door, changes); !line.empty()) {
    const std::string name = HistoryFileName(door.platform.clock->Date());
    history.emplace(files, BankFile(door, name, FileAccess::ReadWriteNoLink));
    journal.history = HistoryPart{name, WholeLinesLength(*history), line};
  }
  journal.wholeFile = changes.reportFile;
  const SetAsideNotice notice = SetAsideReport(*door.platform.process);
  if (changes.boardFile)
    journal.board = PrepareBoardFile(files, *changes.boardFile, changes.towardsBank, durability, notice);
  const std::vector<std::uint8_t> bytes = Encode(journal);
  try {
    // The journal as it stays, or made where there is none (or where a link
    // or a directory stands in its place).
    const bool made = !ledger.journal;
    // Made write-only: the next ledger opens it again, to keep it.
    if (made) ledger.journal.emplace(files, CreateInPlaceOfAnything(files, kJournalName, notice));
    WriteJournal(files, *ledger.journal, bytes, made, durability);
  } catch (const RunTimeError&) {
    if (journal.board && !journal.board->inPlace) RemoveQuietly(files, journal.board->temporary);
    throw;
  }
  std::optional<RunTimeError> failed;
  if (journal.board) {
    std::optional<FileUpdate> oldFields;
    try {
      if (journal.board->inPlace) oldFields = OldFields(files, *changes.boardFile);
      FollowDelivery(door.call.boardFileIdentity, *changes.boardFile,
                     DeliverBoardFile(files, *journal.board, *changes.boardFile, durability));
    } catch (const RunTimeError&) {
      UndoDelivery(files, *journal.board, oldFields, durability);
      throw;
    }
    // From here the commit stands. Should the renamed file's directory or
    // the mark fail to reach the disk, the steps are still made, and the
    // failure reported after them: a journal left behind holds their final
    // values.
    try {
      if (!journal.board->inPlace && durability == Durability::Synced) files.SyncDirectoryOf(journal.board->path);
    } catch (const RunTimeError& error) {
      failed = error;
    }
    try {
      MarkDelivered(files, *ledger.journal, bytes, durability);
    } catch (const RunTimeError& error) {
      if (!failed) failed = error;
    }
  }
  // From here the commit stands: a failure leaves the journal for the next
  // ledger to finish.
  ApplySteps(door, ledger.accounts, journal, log ? &*log : nullptr, history ? &*history : nullptr);
  SyncSteps(door, ledger.accounts, log ? &*log : nullptr);
  if (failed) throw *failed;
  RetireJournal(files, *ledger.journal);
}

void CommitWithCallerRecord(Door& door, Ledger& ledger, const AccountRecord& own, Changes changes) {
  changes.steps.push_back(SetRecord{door.call.clientRecord, own});
  Commit(door, ledger, changes);
  BalanceFromFile(door.call, own.balance);
}

void KeepTheDayBeforesAccounts(Door& door) {
  Files& files = *door.platform.files;
  try {
    if (!files.Size(kAccountFileName)) return;  // no bank yet
    Ledger ledger(door);                        // a commit left half done is finished first
    const std::int64_t length = FileLength(ledger.accounts);
    if (length == 0 || length % kRecordLength != 0) return;
    FileUpdate copy;
    copy.path = kAccountCopyName;
    copy.temporaryName = "Kelvorin.BA$";
    copy.bytes.resize(static_cast<std::size_t>(length));
    copy.bytes.resize(files.ReadAt(ledger.accounts.file.handle, 0, copy.bytes));
    copy.changed = {{0, copy.bytes.size()}};
    ReplaceFile(files, copy, DurabilityOf(door.call), SetAsideReport(*door.platform.process));
  } catch (const RunTimeError& error) {
    ReportToSysop(*door.platform.process, std::string("Kelvorin: no copy of the accounts in ") + kAccountCopyName +
                                              " today: " + (error.cause.empty() ? ErrorText(error.code) : error.cause) +
                                              "\n");
  }
}

void SaveCallerRecord(Door& door) {
  Ledger ledger(door);
  const AccountRecord own = CallerRecord(door, ledger.accounts);
  // A call that changed nothing writes nothing: it needs no writable directory.
  if (door.call.clientRecord <= RecordCount(ledger.accounts) &&
      EncodeRecord(own) == EncodeRecord(ReadRecord(ledger.accounts, door.call.clientRecord))) {
    BalanceFromFile(door.call, own.balance);
    return;
  }
  CommitWithCallerRecord(door, ledger, own, Changes{});
}

}  // namespace kelvorin
