#include "store/ledger.h"

#include <algorithm>

#include "door/little_endian.h"
#include "errors/errors.h"
#include "store/daily_log.h"

namespace kelvorin {

namespace {

// A journal that holds what no commit writes was damaged on the disk.
constexpr int kDamagedJournal = kDiskMediaError;

// A journal that stops before its end mark: its writer was stopped while
// writing it, before the commit's moment, so nothing of it happened.
struct CutShort {};

// The journal's bytes: a magic word, then entries, then an end mark.
constexpr char kMagic[4] = {'K', 'V', 'J', '1'};
constexpr char kBoardReplaced = 'B';  // the new drop file waits beside the old under a temporary name
constexpr char kBoardInPlace = 'P';   // the drop file's changed range is written in place
constexpr char kRecord = 'R';
constexpr char kFieldOfAll = 'F';
constexpr char kLogLine = 'L';
constexpr char kWholeFile = 'W';  // a small file put in place whole, as a final value
constexpr char kEnd = 'E';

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
  void Text(const std::string& text) {
    Bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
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
    if (n < 0) Raise(kDamagedJournal);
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

// What the journal says about the board's drop file.
struct BoardPart {
  bool inPlace = false;
  std::string path;
  std::string temporary;  // the new file, while it waits beside the old
  std::int64_t from = 0;  // in place: the range and its old and new bytes
  std::vector<std::uint8_t> oldBytes;
  std::vector<std::uint8_t> newBytes;
};

struct LogPart {
  std::int64_t lengthBefore = 0;
  std::string line;  // with its CR LF
};

struct Journal {
  std::optional<BoardPart> board;
  std::vector<std::variant<SetRecord, SetFieldOfAll>> steps;
  std::optional<LogPart> log;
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
    w.Number(b.from);
    w.Bytes(b.oldBytes);
    w.Bytes(b.newBytes);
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
  if (journal.wholeFile) {
    w.Byte(kWholeFile);
    w.Text(journal.wholeFile->path);
    w.Text(journal.wholeFile->temporaryName);
    w.Bytes(journal.wholeFile->bytes);
  }
  w.Byte(kEnd);
  return w.bytes;
}

// The journal, or nothing when it was cut short.
std::optional<Journal> Decode(std::span<const std::uint8_t> bytes) try {
  Reader r{bytes};
  for (char c : kMagic)
    if (r.Byte() != c) Raise(kDamagedJournal);
  Journal journal;
  for (;;) {
    char kind = r.Byte();
    if (kind == kEnd) return journal;
    if (kind == kBoardReplaced || kind == kBoardInPlace) {
      BoardPart b;
      b.inPlace = kind == kBoardInPlace;
      b.path = r.Text();
      b.temporary = r.Text();
      b.from = r.Number();
      b.oldBytes = r.Bytes();
      b.newBytes = r.Bytes();
      journal.board = b;
    } else if (kind == kRecord) {
      std::int64_t n = r.Number();
      std::vector<std::uint8_t> record = r.Bytes();
      if (n < 1 || n > INT32_MAX || record.size() != kRecordLength) Raise(kDamagedJournal);
      std::array<std::uint8_t, kRecordLength> value{};
      std::copy(record.begin(), record.end(), value.begin());
      journal.steps.push_back(SetRecord{static_cast<std::int32_t>(n), value});
    } else if (kind == kFieldOfAll) {
      std::int64_t offset = r.Number();
      std::int64_t value = r.Number();
      if (offset < kNameLength || offset > kRecordLength - 2) Raise(kDamagedJournal);
      journal.steps.push_back(SetFieldOfAll{static_cast<int>(offset), static_cast<std::int16_t>(value)});
    } else if (kind == kLogLine) {
      LogPart log;
      log.lengthBefore = r.Number();
      log.line = r.Text();
      journal.log = log;
    } else if (kind == kWholeFile) {
      FileUpdate file;
      file.path = r.Text();
      file.temporaryName = r.Text();
      file.bytes = r.Bytes();
      file.changedTo = file.bytes.size();
      journal.wholeFile = file;
    } else {
      Raise(kDamagedJournal);
    }
  }
} catch (const CutShort&) {
  return std::nullopt;
}

std::vector<std::uint8_t> ReadRange(Files& files, const std::string& path, std::int64_t from, std::size_t length) {
  OpenFile file(files, path, FileAccess::Read);
  std::vector<std::uint8_t> bytes(length);
  bytes.resize(files.ReadAt(file.handle, from, bytes));
  return bytes;
}

void WriteRange(Files& files, const std::string& path, std::int64_t from, std::span<const std::uint8_t> bytes) {
  OpenFile file(files, path, FileAccess::ReadWrite);
  files.WriteAt(file.handle, from, bytes);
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

// The log line goes on exactly once, whether an earlier run of this commit
// put it there already, put half of it there, or did not get to it.
void AppendLogOnce(HeldLog& log, const LogPart& part) {
  Files& files = *log.file.files;
  const std::int64_t length = log.file.Length();
  const auto line = std::span(reinterpret_cast<const std::uint8_t*>(part.line.data()), part.line.size());
  if (length > part.lengthBefore) {
    std::vector<std::uint8_t> there(static_cast<std::size_t>(length - part.lengthBefore));
    there.resize(files.ReadAt(log.file.handle, part.lengthBefore, there));
    const std::size_t compared = std::min(there.size(), line.size());
    if (std::equal(there.begin(), there.begin() + static_cast<std::ptrdiff_t>(compared), line.begin())) {
      if (there.size() >= line.size()) return;
      files.Resize(log.file.handle, part.lengthBefore);  // half a line: it goes on again whole
    }
  }
  AppendLogLine(log, part.line);
}

// `log` is the log already held, or nothing when the steps are to hold it.
void ApplySteps(Door& door, AccountFile& accounts, const Journal& journal, HeldLog* log) {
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
  // never be finished.
  if (journal.wholeFile) ReplaceFileIfItCan(*door.platform.files, *journal.wholeFile);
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

// True when the journal's drop file reached the board: then the rest of the
// commit is done; otherwise nothing of it is, and the new drop file goes.
bool BoardFileArrived(Files& files, const BoardPart& board) {
  if (!board.inPlace) {
    if (!files.SizeAsSpelled(board.temporary)) return true;
    files.Remove(board.temporary);
    return false;
  }
  if (ReadRange(files, board.path, board.from, board.newBytes.size()) == board.newBytes) return true;
  WriteRange(files, board.path, board.from, board.oldBytes);
  return false;
}

void FinishJournal(Door& door, AccountFile& accounts) {
  Files& files = *door.platform.files;
  std::vector<std::uint8_t> bytes;
  {
    OpenFile file(files, kJournalName, FileAccess::Read);
    bytes.resize(static_cast<std::size_t>(file.Length()));
    bytes.resize(files.ReadAt(file.handle, 0, bytes));
  }
  const std::optional<Journal> journal = Decode(bytes);
  if (journal && (!journal->board || BoardFileArrived(files, *journal->board)))
    ApplySteps(door, accounts, *journal, nullptr);
  files.Remove(kJournalName);
}

// The drop file's part of the journal, with the new file already made
// beside the old one where the directory takes it.
BoardPart PrepareBoardFile(Files& files, const FileUpdate& update) {
  BoardPart board;
  board.path = update.path;
  if (!update.inPlace) try {
      board.temporary = TemporaryBeside(update.path, update.temporaryName);
      WriteNewFile(files, board.temporary, update.bytes);
      return board;
    } catch (const RunTimeError& error) {
      if (!NoNewFileThere(error)) throw;
    }
  board.inPlace = true;
  board.from = static_cast<std::int64_t>(update.changedFrom);
  board.newBytes.assign(update.bytes.begin() + static_cast<std::ptrdiff_t>(update.changedFrom),
                        update.bytes.begin() + static_cast<std::ptrdiff_t>(update.changedTo));
  board.oldBytes = ReadRange(files, update.path, board.from, board.newBytes.size());
  return board;
}

// The commit's moment for a drop file: the board has the new time from here.
void DeliverBoardFile(Files& files, const BoardPart& board, const FileUpdate& update) {
  if (!board.inPlace) {
    files.Replace(board.temporary, board.path);
    return;
  }
  WriteInPlace(files, update);
}

}  // namespace

Ledger::Ledger(Door& door) : accounts(door), lock(LockAllRecords(accounts, true)) {
  if (door.platform.files->SizeAsSpelled(kJournalName)) FinishJournal(door, accounts);
}

void Commit(Door& door, Ledger& ledger, const Changes& changes) {
  Files& files = *door.platform.files;
  Journal journal;
  journal.steps = changes.steps;
  std::optional<HeldLog> log;
  if (!changes.logWord.empty()) {
    log.emplace(door);
    journal.log = LogPart{log->file.Length(), DailyLogLine(door, changes.logWord, changes.logAmount) + "\r\n"};
  }
  journal.wholeFile = changes.reportFile;
  if (changes.boardFile) journal.board = PrepareBoardFile(files, *changes.boardFile);
  try {
    // Written under the ledger, so by one node at a time, and straight
    // under its own name: a journal cut short reads as never written.
    WriteNewFile(files, kJournalName, Encode(journal));
  } catch (const RunTimeError&) {
    if (journal.board && !journal.board->inPlace) RemoveQuietly(files, journal.board->temporary);
    throw;
  }
  if (journal.board) {
    try {
      DeliverBoardFile(files, *journal.board, *changes.boardFile);
    } catch (const RunTimeError&) {
      // Not delivered: undone as the next ledger would undo it.
      try {
        if (!BoardFileArrived(files, *journal.board)) files.Remove(kJournalName);
      } catch (const RunTimeError&) {
        // The next ledger decides.
      }
      throw;
    }
  }
  // From here the commit stands: a failure leaves the journal for the next
  // ledger to finish.
  ApplySteps(door, ledger.accounts, journal, log ? &*log : nullptr);
  files.Remove(kJournalName);
}

void CommitWithCallerRecord(Door& door, Ledger& ledger, const AccountRecord& own, Changes changes) {
  changes.steps.push_back(SetRecord{door.call.clientRecord, own});
  Commit(door, ledger, changes);
  BalanceFromFile(door.call, own.balance);
}

void SaveCallerRecord(Door& door) {
  Ledger ledger(door);
  CommitWithCallerRecord(door, ledger, CallerRecord(door, ledger.accounts), Changes{});
}

}  // namespace kelvorin
