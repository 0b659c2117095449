#include "store/ledger.h"

#include <algorithm>
#include <array>
#include <exception>
#include <iterator>
#include <utility>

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

// A commit that stops before its end mark, or whose bytes do not add up to
// its checksum: its writer was stopped while writing it, or a power cut kept
// only part of it, before it was synced and so before the commit's moment:
// nothing of it happened.
struct CutShort {};

// FNV-1a.
std::uint64_t Checksum(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ULL;
  return hash;
}

// The journal is one file that stays, KELVORIN.JNL: a header in a sector of
// its own, then the commits since the last checkpoint, one behind another.
//
// The header: the magic word, the epoch, the machine's run that wrote it
// (a checksum of its boot id) and the checksum of all before it.
//
// A commit: its letter, the epoch and the length of what follows up to the
// checksum, then entries, then an end mark and the checksum of all of the
// commit before it; behind them two marks, each a letter and that checksum
// again, so that no byte left there by an earlier, longer commit reads as
// one: the delivered mark, once the board's file has the new time, and the
// applied mark, once the account file, the log and the history have the
// commit's changes (or the void mark, for a commit that did not happen
// after all).
//
// A run that keeps its files open writes a commit's applied mark with its
// next commit's bytes, which follow it (one write, not two), or at the
// run's end; so only the journal's last commit can lack the mark it has
// earned, and a run that ends in order leaves none without.
//
// A commit is on the disk (synced) before its moment; the files it changes
// are not. Within one run of the machine they read as written, so the next
// ledger finishes only a commit without its applied mark whose changes do
// not all stand: its steps are made in order, so its last one standing
// says the others do. After another run began (a power cut, a crash) what
// they hold is not known, and every commit since the checkpoint is applied
// again, in order: its changes are final values, so applying them again is
// harmless. A checkpoint (every few commits, and before the daily log
// starts a new day) syncs those files and writes a new header with the next
// epoch: the commits behind it, of an epoch gone, are then done with.
//
// Since the file keeps its length, a commit's sync has no new length to
// record, once the journal is as long as the commits between checkpoints.
constexpr char kMagic[4] = {'K', 'V', 'J', '4'};
// One commit's journal, as the versions before wrote it: the magic word
// where a commit has its letter and epoch; retired by clearing the word.
constexpr char kSingleMagic[4] = {'K', 'V', 'J', '3'};
constexpr char kPreviousMagic[4] = {'K', 'V', 'J', '2'};  // the same, its delivered mark the letter alone
constexpr std::size_t kHeaderLength = 28;
constexpr std::int64_t kFirstCommitAt = 512;
constexpr char kCommitLetter = 'C';
constexpr std::size_t kCommitHeadLength = 17;  // the letter, the epoch, the length
constexpr char kBoardReplaced = 'B';           // the new drop file waits beside the old under a temporary name
constexpr char kBoardInPlace = 'P';            // the drop file's changed fields are written in place
constexpr char kRecord = 'R';
constexpr char kFieldOfAll = 'F';
constexpr char kLogLine = 'L';
constexpr char kHistoryLine = 'H';  // the month's history file, its length before, the line
constexpr char kWholeFile = 'W';    // a small file put in place whole, as a final value
constexpr char kEnd = 'E';
constexpr char kDelivered = 'D';
// In the delivered mark's place until the renamed drop file's directory is
// on the disk: the board has the new file, as this run of the machine sees.
constexpr char kDeliveredInThisRun = 'd';
constexpr char kApplied = 'A';
constexpr char kVoid = 'V';
constexpr std::size_t kMarkLength = 9;  // the letter and the checksum
// A checkpoint's syncs, shared by this many commits; a journal this long
// has one sooner.
constexpr int kCommitsPerCheckpoint = 64;
constexpr std::int64_t kCheckpointLength = 64 * 1024;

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
  // The letter and the checksum `sum` there.
  bool Mark(char letter, std::uint64_t sum) {
    if (at + kMarkLength > bytes.size() || Byte() != letter) return false;
    return static_cast<std::uint64_t>(Number()) == sum;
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
  std::vector<std::variant<SetRecord, SetFieldOfAll>> steps;
  std::optional<LogPart> log;
  std::optional<HistoryPart> history;
  std::optional<FileUpdate> wholeFile;
};

// A commit as the journal holds it.
struct StoredCommit {
  Journal journal;
  std::int64_t at = 0;     // in the journal's file
  std::size_t length = 0;  // up to its checksum's end; its marks follow
  std::uint64_t sum = 0;   // its checksum, which its marks repeat
  bool delivered = false;
  bool deliveredInThisRun = false;
  bool applied = false;
  bool voided = false;
};

void EncodeEntries(Writer& w, const Journal& journal) {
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
}

// The commit being written: its bytes and where it stands in the journal.
struct Placed {
  std::vector<std::uint8_t> bytes;  // up to its checksum; its marks' places are not among them
  std::int64_t at = 0;
  std::uint64_t sum = 0;
  std::int64_t DeliveredAt() const { return at + static_cast<std::int64_t>(bytes.size()); }
  std::int64_t AppliedAt() const { return DeliveredAt() + static_cast<std::int64_t>(kMarkLength); }
  std::int64_t End() const { return AppliedAt() + static_cast<std::int64_t>(kMarkLength); }
};

Placed EncodeCommit(const Journal& journal, std::uint64_t epoch, std::int64_t at) {
  Writer entries;
  entries.bytes.reserve(512);  // a transaction's, without growing
  EncodeEntries(entries, journal);
  Writer w;
  w.bytes.reserve(kCommitHeadLength + entries.bytes.size() + 8);
  w.Byte(kCommitLetter);
  w.Number(static_cast<std::int64_t>(epoch));
  w.Bytes(entries.bytes);
  const std::uint64_t sum = Checksum(w.bytes);
  w.Number(static_cast<std::int64_t>(sum));
  return Placed{std::move(w.bytes), at, sum};
}

// Reads entries up to the end mark.
void DecodeEntries(Reader& r, Journal& journal) {
  for (;;) {
    const char kind = r.Byte();
    if (kind == kEnd) return;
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
}

// The commit of `epoch` at `at`; nothing where none is, or one cut short.
std::optional<StoredCommit> CommitAt(std::span<const std::uint8_t> bytes, std::int64_t at, std::uint64_t epoch) try {
  if (at < 0 || static_cast<std::size_t>(at) >= bytes.size()) return std::nullopt;
  Reader r{bytes.subspan(static_cast<std::size_t>(at))};
  if (r.Byte() != kCommitLetter || static_cast<std::uint64_t>(r.Number()) != epoch) return std::nullopt;
  const std::int64_t length = r.Number();
  StoredCommit commit;
  DecodeEntries(r, commit.journal);
  if (length < 0 || static_cast<std::uint64_t>(length) != r.at - kCommitHeadLength) return std::nullopt;
  commit.sum = Checksum(r.bytes.first(r.at));
  if (static_cast<std::uint64_t>(r.Number()) != commit.sum) return std::nullopt;
  commit.at = at;
  commit.length = r.at;
  commit.delivered = r.Mark(kDelivered, commit.sum);
  r.at = commit.length;
  commit.deliveredInThisRun = r.Mark(kDeliveredInThisRun, commit.sum);
  r.at = commit.length + kMarkLength;
  const std::size_t appliedAt = r.at;
  commit.applied = r.Mark(kApplied, commit.sum);
  r.at = appliedAt;
  commit.voided = r.Mark(kVoid, commit.sum);
  return commit;
} catch (const CutShort&) {
  return std::nullopt;
}

// The epoch of whatever commit stands first, or 0.
std::uint64_t EpochOfFirstCommit(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < static_cast<std::size_t>(kFirstCommitAt) + kCommitHeadLength ||
      bytes[kFirstCommitAt] != kCommitLetter)
    return 0;
  Reader r{bytes.subspan(static_cast<std::size_t>(kFirstCommitAt) + 1)};
  const auto epoch = static_cast<std::uint64_t>(r.Number());
  return CommitAt(bytes, kFirstCommitAt, epoch) ? epoch : 0;
}

// One commit's journal of the versions before (with its magic word), or
// nothing when it was cut short.
std::optional<StoredCommit> DecodeSingle(std::span<const std::uint8_t> bytes) try {
  Reader r{bytes};
  std::array<char, std::size(kMagic)> magic{};
  for (char& c : magic) c = r.Byte();
  const bool previous = std::equal(magic.begin(), magic.end(), kPreviousMagic);
  if (!previous && !std::equal(magic.begin(), magic.end(), kSingleMagic)) throw CutShort{};
  StoredCommit commit;
  DecodeEntries(r, commit.journal);
  commit.sum = Checksum(bytes.first(r.at));
  if (static_cast<std::uint64_t>(r.Number()) != commit.sum) throw CutShort{};
  commit.delivered = r.at < bytes.size() && r.Byte() == kDelivered &&
                     (previous || (r.at + 8 <= bytes.size() && static_cast<std::uint64_t>(r.Number()) == commit.sum));
  return commit;
} catch (const CutShort&) {
  return std::nullopt;
}

bool StartsWith(std::span<const std::uint8_t> bytes, const char (&magic)[4]) {
  return bytes.size() >= std::size(magic) && std::equal(magic, magic + std::size(magic), bytes.begin());
}

struct Header {
  std::uint64_t epoch = 0;
  std::uint64_t run = 0;  // the checksum of the boot id
};

std::uint64_t RunOf(Files& files) { return Checksum(BytesOf(files.BootId())); }

std::vector<std::uint8_t> EncodeHeader(const Header& header) {
  Writer w;
  for (char c : kMagic) w.Byte(c);
  w.Number(static_cast<std::int64_t>(header.epoch));
  w.Number(static_cast<std::int64_t>(header.run));
  w.Number(static_cast<std::int64_t>(Checksum(w.bytes)));
  return w.bytes;
}

std::optional<Header> DecodeHeader(std::span<const std::uint8_t> bytes) try {
  if (!StartsWith(bytes, kMagic)) return std::nullopt;
  Reader r{bytes, std::size(kMagic)};
  Header header;
  header.epoch = static_cast<std::uint64_t>(r.Number());
  header.run = static_cast<std::uint64_t>(r.Number());
  if (static_cast<std::uint64_t>(r.Number()) != Checksum(bytes.first(kHeaderLength - 8))) return std::nullopt;
  return header;
} catch (const CutShort&) {
  return std::nullopt;
}

// The commits of the journal's epoch, in order. A journal whose header a
// power cut took in the middle of its write goes by the epoch of the commit
// that stands first: every commit before that header's checkpoint is done.
struct Commits {
  std::optional<Header> header;
  std::uint64_t epoch = 0;
  std::vector<StoredCommit> commits;
  std::int64_t end = kFirstCommitAt;  // where the next goes
};

Commits CommitsIn(std::span<const std::uint8_t> bytes, const std::optional<Header>& header, std::int64_t from) {
  Commits found;
  found.header = header;
  found.epoch = found.header ? found.header->epoch : EpochOfFirstCommit(bytes);
  found.end = from;
  if (found.epoch == 0) return found;
  while (std::optional<StoredCommit> commit = CommitAt(bytes, found.end, found.epoch)) {
    found.end = commit->at + static_cast<std::int64_t>(commit->length + 2 * kMarkLength);
    found.commits.push_back(std::move(*commit));
  }
  return found;
}

// Fields that follow each other in the journal, then the records set right
// behind them: one pass over the file's bytes, block by block, with each
// record that a block holds put in after the fields, as the steps go.
struct FieldsThenRecords {
  std::vector<SetFieldOfAll> fields;
  std::vector<SetRecord> records;
};

// The fields in locals, which the bytes written cannot stand for, so that
// they stay in registers: one field or two (what a transaction sets) in one
// pass over the records, more in a pass each.
void SetFieldsOfEachRecord(std::span<std::uint8_t> block, const std::vector<SetFieldOfAll>& fields) {
  std::uint8_t* const bytes = block.data();
  const std::size_t end = block.size() / kRecordLength * kRecordLength;
  const auto offsetOf = [](const SetFieldOfAll& field) { return static_cast<std::size_t>(field.offset); };
  if (fields.size() == 1 || fields.size() == 2) {
    const std::size_t first = offsetOf(fields.front());
    const std::size_t second = offsetOf(fields.back());
    const std::int16_t firstValue = fields.front().value;
    const std::int16_t secondValue = fields.back().value;
    for (std::size_t record = 0; record < end; record += kRecordLength) {
      PutInt16(bytes + record + first, firstValue);
      PutInt16(bytes + record + second, secondValue);  // the same again, for one field
    }
    return;
  }
  for (const SetFieldOfAll& field : fields) {
    const std::size_t offset = offsetOf(field);
    const std::int16_t value = field.value;
    for (std::size_t record = 0; record < end; record += kRecordLength) PutInt16(bytes + record + offset, value);
  }
}

void SetFieldsInEveryRecord(AccountFile& accounts, const FieldsThenRecords& steps) {
  ChangeEveryBlock(accounts, [&](std::span<std::uint8_t> block, std::int64_t firstRecord) {
    SetFieldsOfEachRecord(block, steps.fields);
    for (const SetRecord& set : steps.records) {
      const std::int64_t at = (set.n - firstRecord) * std::int64_t{kRecordLength};
      if (at >= 0 && at + kRecordLength <= static_cast<std::int64_t>(block.size()))
        std::copy(set.bytes.begin(), set.bytes.end(), block.begin() + at);
    }
  });
}

// Whether the whole of `line` stands at `at` in the file.
bool LineStandsAt(OpenFile& file, std::int64_t at, std::span<const std::uint8_t> line) {
  if (file.Length() < at + static_cast<std::int64_t>(line.size())) return false;
  std::vector<std::uint8_t> there(line.size());
  there.resize(file.files->ReadAt(file.handle, at, there));
  return std::equal(there.begin(), there.end(), line.begin(), line.end());
}

// A commit's line of the log or the history goes on exactly once, at the
// place the commit found: whether an earlier run of the commit put it there
// already, put half of it there, or did not get to it. Commits applied again
// after a power cut put their lines back in their order, each cutting off
// what stands behind its place. A file shorter than that place has lost
// lines that no commit holds (the sysop cut the file, or a version before
// this one left its history unsynced): the line goes on after the whole
// lines left.
void PutLineOnce(OpenFile& file, std::int64_t lengthBefore, const std::string& text) {
  const auto line = BytesOf(text);
  if (LineStandsAt(file, lengthBefore, line)) return;
  const std::int64_t at = file.Length() < lengthBefore ? WholeLinesLength(file) : lengthBefore;
  Files& files = *file.files;
  WriteOrCutBack(files, file.handle, at, [&] {
    if (file.Length() > at) files.Resize(file.handle, at);
    files.WriteAt(file.handle, at, line);
  });
}

// A record that does not stand in the file yet goes on whole or not at all.
void PutRecord(AccountFile& accounts, const SetRecord& set, std::int32_t recordsBefore) {
  if (set.n <= recordsBefore) return WriteRecordBytes(accounts, set.n, set.bytes);
  try {
    WriteOrCutBack(*accounts.file.files, accounts.file.handle, FileLength(accounts),
                   [&] { WriteRecordBytes(accounts, set.n, set.bytes); });
  } catch (const RunTimeError&) {
    ForgetImage(accounts);
    throw;
  }
}

// The bank's own files: the account file, the log and the history. `log`
// and `history` are the files already open, or nothing when the steps are
// to open them.
void ApplyToTheBank(Door& door, AccountFile& accounts, const Journal& journal, OpenFile* log, OpenFile* history) {
  const std::int32_t recordsBefore = RecordCount(accounts);
  FieldsThenRecords pass;
  auto makePass = [&] {
    if (pass.fields.empty()) return;
    SetFieldsInEveryRecord(accounts, pass);
    for (const SetRecord& set : pass.records)
      if (set.n > recordsBefore) PutRecord(accounts, set, recordsBefore);  // behind the blocks
    pass = {};
  };
  for (const auto& step : journal.steps) {
    if (const auto* field = std::get_if<SetFieldOfAll>(&step)) {
      if (!pass.records.empty()) makePass();
      pass.fields.push_back(*field);
    } else if (!pass.fields.empty()) {
      pass.records.push_back(std::get<SetRecord>(step));
    } else {
      PutRecord(accounts, std::get<SetRecord>(step), recordsBefore);
    }
  }
  makePass();
  if (journal.history) {
    std::optional<OpenFile> opened;
    if (!history)
      history =
          &opened.emplace(*door.platform.files, BankFile(door, journal.history->path, FileAccess::ReadWriteNoLink));
    PutLineOnce(*history, journal.history->lengthBefore, journal.history->line);
  }
  if (!journal.log) return;
  std::optional<HeldLog> held;
  if (!log) log = &held.emplace(door).file;
  PutLineOnce(*log, journal.log->lengthBefore, journal.log->line);
}

// Every change of the commit: the report beside the drop file, then the bank's own.
void ApplySteps(Door& door, AccountFile& accounts, const Journal& journal, OpenFile* log, OpenFile* history) {
  // A report that cannot be written stops nothing, or the commit could
  // never be finished; it only tells, and the journal holds it until it is
  // written, so it is not synced.
  if (journal.wholeFile)
    FollowDelivery(door.call.boardFileIdentity, *journal.wholeFile,
                   ReplaceFileIfItCan(*door.platform.files, *journal.wholeFile, Durability::Unsynced,
                                      SetAsideReport(*door.platform.process)));
  ApplyToTheBank(door, accounts, journal, log, history);
}

// Whether a commit's changes all stand in the bank's files, within the
// run of the machine that made them: its steps are made in order (the
// report, the records, the history's line, the log's line), so the last
// one standing says that those before it do. Where that last step is a
// field of every record, or there is none, nothing says so.
bool ChangesStand(Door& door, AccountFile& accounts, const Journal& journal) try {
  if (journal.log) {
    HeldLog log(door);
    return LineStandsAt(log.file, journal.log->lengthBefore, BytesOf(journal.log->line));
  }
  if (journal.history) {
    OpenFile history(*door.platform.files, BankFile(door, journal.history->path, FileAccess::ReadWriteNoLink));
    return LineStandsAt(history, journal.history->lengthBefore, BytesOf(journal.history->line));
  }
  if (journal.wholeFile || journal.steps.empty()) return false;
  for (auto step = journal.steps.rbegin(); step != journal.steps.rend(); ++step) {
    const auto* set = std::get_if<SetRecord>(&*step);
    if (set == nullptr) return false;
    if (set->n > RecordCount(accounts) || EncodeRecord(ReadRecord(accounts, set->n)) != set->bytes) return false;
  }
  return true;
} catch (const RunTimeError&) {
  return false;  // a file that cannot be read is written again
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

// Whether a commit without its delivered mark reached the board. A new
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

// A commit the next ledger found unfinished: a kill or a power cut stopped
// it after its moment. Its steps are made when the board has (or is taken
// to have) its file; within `sameRun` the mark written right behind the
// rename says so too.
void FinishCommit(Door& door, AccountFile& accounts, const StoredCommit& commit, bool sameRun) {
  const Journal& journal = commit.journal;
  const bool delivered = commit.delivered || (sameRun && commit.deliveredInThisRun);
  if (journal.board && !delivered && !DeliveredWithoutMark(*door.platform.files, *journal.board)) return;
  ApplySteps(door, accounts, journal, nullptr, nullptr);
}

// One of a commit's marks at `markAt`: its letter and the commit's checksum.
std::vector<std::uint8_t> MarkBytes(char letter, std::uint64_t sum) {
  Writer w;
  w.Byte(letter);
  w.Number(static_cast<std::int64_t>(sum));
  return std::move(w.bytes);
}

void WriteMark(Files& files, OpenFile& journal, std::int64_t markAt, char letter, std::uint64_t sum) {
  files.WriteAt(journal.handle, markAt, MarkBytes(letter, sum));
}

std::int64_t AppliedMarkAt(const StoredCommit& commit) {
  return commit.at + static_cast<std::int64_t>(commit.length + kMarkLength);
}

// The applied mark the journal's last commit waits for, if any; one that
// cannot be written is looked for again by the next ledger.
void WriteMarkDue(Files& files, Ledger& ledger) {
  const std::optional<JournalPlace::Mark> due = std::exchange(ledger.place.markDue, std::nullopt);
  if (!due) return;
  try {
    WriteMark(files, *ledger.journal, due->at, kApplied, due->sum);
  } catch (const RunTimeError&) {
    // Its changes stand: the next ledger finds them so.
  }
}

// The journal's whole bytes, read into a buffer that is not cleared first:
// the file keeps the length of its longest epoch.
UnclearedBytes ReadJournal(Files& files, OpenFile& journal) {
  UnclearedBytes bytes(static_cast<std::size_t>(journal.Length()));
  bytes.resize(files.ReadAt(journal.handle, 0, bytes));
  return bytes;
}

// Whether a commit of the place's epoch wrote to the history file `path`.
bool WroteTo(const JournalPlace& place, const std::string& path) {
  return std::find(place.histories.begin(), place.histories.end(), path) != place.histories.end();
}

void AddHistory(JournalPlace& place, const Journal& journal) {
  if (journal.history && !WroteTo(place, journal.history->path)) place.histories.push_back(journal.history->path);
}

// The commits the journal holds: those of this machine's run that a kill
// stopped before their applied mark are finished; after another run began,
// every one since the checkpoint is applied again, and a checkpoint then
// makes it all stand on the disk.
void FinishJournal(Door& door, Ledger& ledger) {
  Files& files = *door.platform.files;
  const JournalPlace* const seen = JournalSeen(door, ledger.journal->handle);  // until it is seen anew
  if (seen && Unchanged(door, kJournalName)) {
    ledger.place = *seen;  // nobody has written the journal since this run saw it
    return;
  }
  const UnclearedBytes bytes = ReadJournal(files, *ledger.journal);
  if (StartsWith(bytes, kSingleMagic) || StartsWith(bytes, kPreviousMagic)) {
    if (const std::optional<StoredCommit> single = DecodeSingle(bytes))
      FinishCommit(door, ledger.accounts, *single, false);
    return Checkpoint(door, ledger);
  }
  const std::optional<Header> header = DecodeHeader(bytes);
  Commits found;
  bool sameRun = false;
  if (seen && header && header->epoch == seen->epoch) {
    // The same epoch as this run saw: only the commits behind it are new.
    ledger.place = *seen;
    found = CommitsIn(bytes, header, seen->end);
    sameRun = true;
  } else {
    found = CommitsIn(bytes, header, kFirstCommitAt);
    sameRun = header && !files.BootId().empty() && header->run == RunOf(files);
    ledger.place = JournalPlace{found.epoch, kFirstCommitAt, 0, {}, {}};
  }
  ledger.place.end = found.end;
  ledger.place.commits += static_cast<int>(found.commits.size());
  bool finished = false;
  for (const StoredCommit& commit : found.commits) {
    ledger.place.markDue.reset();  // only the last commit's can be due
    AddHistory(ledger.place, commit.journal);
    if (commit.voided || (commit.applied && sameRun)) continue;
    if (sameRun && !commit.applied && ChangesStand(door, ledger.accounts, commit.journal)) {
      ledger.place.markDue = JournalPlace::Mark{AppliedMarkAt(commit), commit.sum};
      continue;
    }
    finished = true;
    if (commit.applied)
      ApplyToTheBank(door, ledger.accounts, commit.journal, nullptr, nullptr);  // its delivery and report stand
    else
      FinishCommit(door, ledger.accounts, commit, sameRun);
  }
  if (finished || !sameRun) Checkpoint(door, ledger);
  // A journal this ledger opened for itself is closed at its end: nothing
  // could write the mark later.
  if (ledger.journal->owned) WriteMarkDue(files, ledger);
  SeeJournal(door, ledger.journal->handle, ledger.place);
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
  ReplaceTheExpectedFile(files, board.temporary, update);
  return board.identity;
}

// A commit that did not happen after all gets its void mark; should that
// fail too, the next ledger decides by the rest of the journal.
void VoidQuietly(Files& files, OpenFile& journal, const Placed& commit) {
  try {
    WriteMark(files, journal, commit.AppliedAt(), kVoid, commit.sum);
  } catch (const RunTimeError&) {
    // The first error is the one to report.
  }
}

// A delivery that failed: a new file that waits beside the old goes, and
// fields half written in place are put back while the file is still the
// call's; the commit is void when nothing of it is left. Otherwise the
// next ledger decides by the journal alone.
void UndoDelivery(Files& files, OpenFile& journal, const Placed& commit, const BoardPart& board,
                  const std::optional<FileUpdate>& oldFields, Durability durability) {
  try {
    if (!board.inPlace)
      RemoveQuietly(files, board.temporary);
    else if (oldFields)
      WriteInPlace(files, *oldFields, durability);  // the same fields, as they were
    VoidQuietly(files, journal, commit);
  } catch (const RunTimeError&) {
    // The next ledger decides.
  }
}

// The commit goes behind the last in the journal, under the ledger (so by
// one node at a time), with its marks' places written empty; a journal
// made now gets its header in the same write. A commit cut short reads as
// never written. The commit's sync is its moment, where no drop file has
// one.
void WriteCommit(Files& files, Ledger& ledger, const Placed& commit, bool made, Durability durability) {
  std::vector<std::uint8_t> bytes;
  std::int64_t at = commit.at;
  if (made) {
    bytes = EncodeHeader(Header{ledger.place.epoch, RunOf(files)});
    bytes.resize(static_cast<std::size_t>(kFirstCommitAt), 0);
    at = 0;
  } else if (const auto due = ledger.place.markDue; due && due->at + std::int64_t{kMarkLength} == commit.at) {
    bytes = MarkBytes(kApplied, due->sum);  // the last commit's, due
    at = due->at;
  }
  ledger.place.markDue.reset();
  bytes.insert(bytes.end(), commit.bytes.begin(), commit.bytes.end());
  bytes.resize(bytes.size() + 2 * kMarkLength, 0);
  try {
    files.WriteAt(ledger.journal->handle, at, bytes);
    if (durability == Durability::Synced) {
      files.Sync(ledger.journal->handle);
      if (made) files.SyncDirectoryOf(kJournalName);
    }
  } catch (const RunTimeError&) {
    if (made)
      RemoveQuietly(files, kJournalName);
    else
      VoidQuietly(files, *ledger.journal, commit);
    throw;
  }
}

bool CheckpointDue(const JournalPlace& place) {
  return place.commits >= kCommitsPerCheckpoint || place.end >= kCheckpointLength;
}

// The history's line of `changes`: the one given, else the log line's
// transaction; none for a commit that logs nothing.
std::string HistoryLineOf(const Door& door, const Moment& at, const Changes& changes) {
  if (!changes.historyLine.empty()) return changes.historyLine;
  if (changes.logWord.empty()) return "";
  return HistoryLine(door, at, changes.logWord, changes.logAmount, changes.otherAccount);
}

// An epoch for a journal with nothing to go on (no header, no commit at
// its start: a journal of the versions before, or two power cuts in a row
// that took both): above any that counting up from an earlier clock's gave,
// so that no commit left in the file from an epoch gone reads as one of it.
std::uint64_t EpochFromTheClock(Door& door) {
  const std::string date = door.platform.clock->Date();  // MM-DD-YYYY
  const std::uint64_t day = std::stoull(date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2));
  const auto seconds = static_cast<std::uint64_t>(door.platform.clock->SecondsSinceMidnight());
  return (day * 100'000 + seconds) << 16;
}

// Where the history's next line goes. Every line goes on whole, and after
// a power cut the next ledger puts back those since the checkpoint, so the
// file ends in a line's end once a commit of the epoch has written to it;
// the first looks, for a half line that the sysop or an older version left.
std::int64_t HistoryEnd(const JournalPlace& place, const std::string& name, OpenFile& history) {
  return WroteTo(place, name) ? history.Length() : WholeLinesLength(history);
}

void SyncIfThere(Door& door, const std::string& name) {
  if (const std::optional<OpenFile::Handle> there = BankFileIfThere(door, name, FileAccess::ReadWriteNoLink)) {
    OpenFile file(*door.platform.files, *there);
    door.platform.files->Sync(file.handle);
  }
}

}  // namespace

bool CommitsToFinish(std::span<const std::uint8_t> journal) {
  if (StartsWith(journal, kSingleMagic) || StartsWith(journal, kPreviousMagic)) return true;
  const Commits found = CommitsIn(journal, DecodeHeader(journal), kFirstCommitAt);
  return std::any_of(found.commits.begin(), found.commits.end(),
                     [](const StoredCommit& commit) { return !commit.applied && !commit.voided; });
}

// The ledger's account file closes right behind its lock.
Ledger::Ledger(Door& door)
    : watch(door),
      accounts(door, AccountFile::LockedWhole{}),
      lock(accounts.file, 0, 0, LockRelease::WithTheFile, FileLock::Held{}),
      door_(door),
      exceptionsAtStart_(std::uncaught_exceptions()) {
  if (std::optional<UnclearedBytes> image = TakeAccountImage(door, accounts.file.handle))
    accounts.image = std::move(image);
  const std::optional<OpenFile::Handle> there = BankFileIfThere(door, kJournalName, FileAccess::ReadWriteNoLink);
  if (!there) return;
  journal.emplace(*door.platform.files, *there);
  FinishJournal(door, *this);  // should it fail, the ledger never stood: nothing is settled
}

Ledger::~Ledger() {
  SettleLedger(door_, clean && std::uncaught_exceptions() == exceptionsAtStart_, accounts.file.handle, accounts.image);
}

void Checkpoint(Door& door, Ledger& ledger) {
  Files& files = *door.platform.files;
  const bool synced = DurabilityOf(door.call) == Durability::Synced;
  const bool wasClean = std::exchange(ledger.clean, false);
  if (synced) {
    files.Sync(ledger.accounts.file.handle);
    SyncIfThere(door, kDailyLogName);
    for (const std::string& history : ledger.place.histories) SyncIfThere(door, history);
  }
  if (ledger.journal) {  // else the first commit writes the first header
    const std::uint64_t epoch = ledger.place.epoch != 0 ? ledger.place.epoch + 1 : EpochFromTheClock(door);
    files.WriteAt(ledger.journal->handle, 0, EncodeHeader(Header{epoch, RunOf(files)}));
    if (synced) files.Sync(ledger.journal->handle);
    ledger.place = JournalPlace{epoch, kFirstCommitAt, 0, {}, {}};
    SeeJournal(door, ledger.journal->handle, ledger.place);
  }
  ledger.clean = wasClean;
}

// The commit, step by step, each on the disk before the next: the new drop
// file beside the old, the commit in the journal, the drop file delivered,
// the delivered mark; then the account file, the log and the history, and
// the applied mark (now, or with the next commit where the journal stays
// open), which a checkpoint puts on the disk with them.
void Commit(Door& door, Ledger& ledger, const Changes& changes) {
  Files& files = *door.platform.files;
  const Durability durability = DurabilityOf(door.call);
  ledger.clean = false;
  Journal journal;
  journal.steps = changes.steps;
  // The clock read once, for all the commit's lines and the history's file.
  const Moment at = changes.logWord.empty() && changes.historyLine.empty() ? Moment{} : ReadMoment(door);
  std::optional<HeldLog> log;
  if (!changes.logWord.empty()) {
    log.emplace(door);
    journal.log = LogPart{log->file.Length(), DailyLogLine(door, at.time, changes.logWord, changes.logAmount) + "\r\n"};
  }
  std::optional<OpenFile> history;
  if (const std::string line = HistoryLineOf(door, at, changes); !line.empty()) {
    const std::string name = HistoryFileName(at.date);
    history.emplace(files, BankFile(door, name, FileAccess::ReadWriteNoLink));
    journal.history = HistoryPart{name, HistoryEnd(ledger.place, name, *history), line};
  }
  journal.wholeFile = changes.reportFile;
  const SetAsideNotice notice = SetAsideReport(*door.platform.process);
  if (changes.boardFile)
    journal.board = PrepareBoardFile(files, *changes.boardFile, changes.towardsBank, durability, notice);
  // The journal as it stays, or made where there is none (or where a link
  // or a directory stands in its place).
  const bool made = !ledger.journal;
  if (made) ledger.place = JournalPlace{1, kFirstCommitAt, 0, {}, {}};
  const Placed commit = EncodeCommit(journal, ledger.place.epoch, ledger.place.end);
  try {
    // Made write-only: the next ledger opens it again, to keep it.
    if (made) ledger.journal.emplace(files, CreateInPlaceOfAnything(files, kJournalName, notice));
    WriteCommit(files, ledger, commit, made, durability);
  } catch (const RunTimeError&) {
    if (made) ledger.journal.reset();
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
      UndoDelivery(files, *ledger.journal, commit, *journal.board, oldFields, durability);
      throw;
    }
    // From here the commit stands. Should the renamed file's directory or
    // the mark fail to reach the disk, the steps are still made, and the
    // failure reported after them: the commit, without its applied mark,
    // is finished again by the next ledger. While the directory is synced,
    // a mark of this run says the rename was made, so that a kill then
    // leaves nothing unknown; it cannot speak after a power cut, which may
    // keep it and lose the rename.
    try {
      if (!journal.board->inPlace && durability == Durability::Synced) {
        WriteMark(files, *ledger.journal, commit.DeliveredAt(), kDeliveredInThisRun, commit.sum);
        files.SyncDirectoryOf(journal.board->path);
      }
    } catch (const RunTimeError& error) {
      failed = error;
    }
    try {
      WriteMark(files, *ledger.journal, commit.DeliveredAt(), kDelivered, commit.sum);
      if (durability == Durability::Synced) files.Sync(ledger.journal->handle);
    } catch (const RunTimeError& error) {
      if (!failed) failed = error;
    }
  }
  // From here the commit stands: a failure leaves it for the next ledger to
  // finish.
  ApplySteps(door, ledger.accounts, journal, log ? &log->file : nullptr, history ? &*history : nullptr);
  if (failed) throw *failed;
  if (ledger.journal->owned)
    WriteMark(files, *ledger.journal, commit.AppliedAt(), kApplied, commit.sum);
  else
    ledger.place.markDue = JournalPlace::Mark{commit.AppliedAt(), commit.sum};
  ledger.place.end = commit.End();
  ++ledger.place.commits;
  AddHistory(ledger.place, journal);
  if (CheckpointDue(ledger.place)) Checkpoint(door, ledger);
  SeeJournal(door, ledger.journal->handle, ledger.place);
  ledger.clean = true;
}

void CommitWithCallerRecord(Door& door, Ledger& ledger, const AccountRecord& own, Changes changes) {
  changes.steps.push_back(SetRecord{door.call.clientRecord, own});
  Commit(door, ledger, changes);
  door.call.accountPending = false;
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

void MarkTheLastCommit(Door& door) {
  const JournalPlace* const seen = LastJournalSeen(door);
  if (!seen || !seen->markDue) return;
  try {
    Ledger ledger(door);  // which finds what other nodes did meanwhile
    if (ledger.journal) WriteMarkDue(*door.platform.files, ledger);
  } catch (const RunTimeError&) {
    // The changes stand: the next ledger finds them so.
  } catch (const std::exception&) {
    // The same: the run is over, and nothing is left to report it to.
  }
}

void SaveCallerRecord(Door& door) {
  Ledger ledger(door);
  const AccountRecord own = CallerRecord(door, ledger.accounts);
  // A call that changed nothing writes nothing: it needs no writable
  // directory, and a local test's new caller gets no account.
  AccountRecord fresh;
  fresh.name = own.name;
  fresh.ticketsSold = own.ticketsSold;
  const bool unchanged =
      door.call.accountPending
          ? EncodeRecord(own) == EncodeRecord(fresh)
          : door.call.clientRecord <= RecordCount(ledger.accounts) &&
                EncodeRecord(own) == EncodeRecord(ReadRecord(ledger.accounts, door.call.clientRecord));
  if (unchanged) {
    BalanceFromFile(door.call, own.balance);
    return;
  }
  CommitWithCallerRecord(door, ledger, own, Changes{});
}

}  // namespace kelvorin
