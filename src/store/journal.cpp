/*
 * Turns a commit's changes into the journal's bytes and back, touching no file itself.
 * EncodeCommit runs the entries through a Writer and closes them with a checksum; CommitsIn walks
 * the commits one behind another through CommitAt, which takes one only when its epoch, length and
 * checksum all agree, so the walk ends at the first that is not whole. The marks stand behind the
 * checksum and outside it, so they can be written later without touching the commit. Writer and
 * Reader mirror each other field by field: an entry's encoder and its decoder must change
 * together.
 */
#include "store/journal.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "door/text.h"

namespace kelvorin {

namespace {

constexpr char kMagic[4] = {'K', 'V', 'J', '4'};
// One commit's journal, as the versions before wrote it: the magic word
// where a commit has its letter and epoch; retired by clearing the word.
constexpr char kSingleMagic[4] = {'K', 'V', 'J', '3'};
constexpr char kPreviousMagic[4] = {'K', 'V', 'J', '2'};  // the same, its delivered mark the letter alone
// The magic word's 4 bytes and three numbers of 8; the last number is the checksum of the 20 bytes
// before it.
constexpr std::size_t kHeaderLength = 28;
constexpr char kCommitLetter = 'C';
constexpr std::size_t kCommitHeadLength = 17;   // the letter, the epoch, the length
constexpr char kBoardReplaced = 'B';            // the new drop file waits beside the old under a temporary name
constexpr char kBoardInPlace = 'P';             // the drop file's changed fields are written in place
constexpr char kBoardFieldsInPlace = 'Q';       // as 'P', with the fields' bytes before and after
constexpr char kBoardReplacing = 'S';           // as 'B', with the identity of the file it replaces
constexpr char kBoardReplacingWithBytes = 'T';  // as 'S', with the new file's bytes
constexpr char kRecord = 'R';
constexpr char kFieldOfAll = 'F';
constexpr char kLogLine = 'L';
constexpr char kHistoryLine = 'H';  // the month's history file, its length before, the line
constexpr char kWholeFile = 'W';    // a small file put in place whole, as a final value
constexpr char kEnd = 'E';

struct Writer {
  std::vector<std::uint8_t> bytes;
  void Byte(char c) { bytes.push_back(static_cast<std::uint8_t>(c)); }
  void Number(std::int64_t value) {
    std::array<std::uint8_t, 8> number{};
    // Shifted as unsigned, lowest byte first, so that a negative value keeps its bits: 258 is 02
    // 01 and six zeros, -1 is eight FF bytes.
    for (std::size_t i = 0; i < number.size(); ++i)
      number[i] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
    bytes.insert(bytes.end(), number.begin(), number.end());
  }
  void Bytes(std::span<const std::uint8_t> data) {
    Number(static_cast<std::int64_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  void Text(const std::string& text) { Bytes(BytesOf(text)); }
};

// Reads what a Writer wrote. A read past the end, or of a length that
// cannot be, gives zeros and leaves `cut` set: the bytes were cut short, or
// are no journal's, and the decoders give up on them.
struct Reader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  bool cut = false;
  // Once `cut` is set every later read fails too and `at` stays where it is, so a decoder may read
  // several fields and test `cut` once behind them.
  bool Has(std::size_t n) {
    if (!cut && at + n <= bytes.size()) return true;
    cut = true;
    return false;
  }
  char Byte() { return Has(1) ? static_cast<char>(bytes[at++]) : '\0'; }
  std::int64_t Number() {
    if (!Has(8)) return 0;
    std::uint64_t value = 0;
    // Each byte is widened to 64 bits before the shift; as a plain int it could not be shifted by
    // 32 or more.
    for (int i = 0; i < 8; ++i) value |= std::uint64_t{bytes[at++]} << (8 * i);
    return static_cast<std::int64_t>(value);
  }
  std::vector<std::uint8_t> Bytes() {
    const std::int64_t n = Number();
    // The length is held against the whole span before Has adds it to `at`, so that a senseless
    // number can neither wrap the sum nor ask for a huge buffer.
    if (n < 0 || static_cast<std::uint64_t>(n) > bytes.size() || !Has(static_cast<std::size_t>(n))) {
      cut = true;
      return {};
    }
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
    // The room is tested here and not through Has: a mark missing at the file's end is ordinary
    // and must not set `cut`. A failed match may still have moved `at`, so callers put it back
    // before they try another letter.
    if (at + kMarkLength > bytes.size() || Byte() != letter) return false;
    return static_cast<std::uint64_t>(Number()) == sum;
  }
};

void EncodeIdentity(Writer& w, const FileIdentity& identity) {
  w.Number(static_cast<std::int64_t>(identity.device));
  w.Number(static_cast<std::int64_t>(identity.inode));
  w.Number(identity.modified);
}

void EncodeBoard(Writer& w, const BoardPart& b) {
  w.Byte(b.inPlace ? kBoardFieldsInPlace : kBoardReplacingWithBytes);
  w.Text(b.path);
  w.Text(b.temporary);
  EncodeIdentity(w, b.identity);
  w.Number(b.towardsBank);
  if (!b.inPlace) {
    w.Number(b.replaced ? 1 : 0);
    // Zeros stand here when no replaced file is known, so the entry has the same shape either way;
    // the flag before them tells the decoder to drop them.
    EncodeIdentity(w, b.replaced.value_or(FileIdentity{}));
    w.Bytes(b.bytes);
    return;
  }
  w.Number(static_cast<std::int64_t>(b.fields.size()));
  for (const FieldBytes& field : b.fields) {
    w.Number(field.offset);
    w.Bytes(field.before);
    w.Bytes(field.after);
  }
}

void EncodeEntries(Writer& w, const Journal& journal) {
  if (journal.board) EncodeBoard(w, *journal.board);
  // The steps keep their order, which matters where a record and a field of all records touch the
  // same bytes: the later one wins. The other kinds each fill a member of their own.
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

// An in-place delivery's fields; false when they are cut short.
bool DecodeFields(Reader& r, std::vector<FieldBytes>& fields) {
  const std::int64_t count = r.Number();
  // The count is bounded before the loop, so that damaged bytes cannot make it run long. A
  // delivery has to keep to 64 fields, since a commit with more does not decode.
  if (r.cut || count < 0 || count > 64) return false;
  for (std::int64_t i = 0; i < count; ++i) {
    FieldBytes field;
    field.offset = r.Number();
    field.before = r.Bytes();
    field.after = r.Bytes();
    if (r.cut || field.offset < 0) return false;
    fields.push_back(std::move(field));
  }
  return true;
}

FileIdentity DecodeIdentity(Reader& r) {
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(r.Number());
  identity.inode = static_cast<std::uint64_t>(r.Number());
  identity.modified = r.Number();
  return identity;
}

bool IsBoardEntry(char kind) {
  return kind == kBoardReplaced || kind == kBoardReplacing || kind == kBoardReplacingWithBytes ||
         kind == kBoardInPlace || kind == kBoardFieldsInPlace;
}

// The board's entry of letter `kind`; false when it is cut short.
bool DecodeBoard(Reader& r, char kind, BoardPart& b) {
  b.inPlace = kind == kBoardInPlace || kind == kBoardFieldsInPlace;
  b.path = r.Text();
  b.temporary = r.Text();
  b.identity = DecodeIdentity(r);
  b.towardsBank = r.Number();
  if (kind == kBoardFieldsInPlace) return DecodeFields(r, b.fields);
  if (kind == kBoardReplaced) return !r.cut;
  const std::int64_t known = r.Number();
  const FileIdentity replaced = DecodeIdentity(r);
  // The flag is written as 0 or 1 only; another value means that these bytes are no such entry.
  if (r.cut || (known != 0 && known != 1)) return false;
  if (known == 1) b.replaced = replaced;
  if (kind == kBoardReplacingWithBytes) {
    b.bytes = r.Bytes();
    // Tells a new file that is empty from an entry that holds no bytes for it: both leave `bytes`
    // empty.
    b.bytesKept = !r.cut;
  }
  return !r.cut;
}

// Reads entries up to the end mark; false when they are cut short or are
// none the format knows.
bool DecodeEntries(Reader& r, Journal& journal) {
  for (;;) {
    const char kind = r.Byte();
    if (r.cut) return false;
    if (kind == kEnd) return true;
    if (IsBoardEntry(kind)) {
      BoardPart b;
      if (!DecodeBoard(r, kind, b)) return false;
      journal.board = b;
    } else if (kind == kRecord) {
      std::int64_t n = r.Number();
      std::vector<std::uint8_t> record = r.Bytes();
      // Records count from 1 and must fit 32 bits. The length must be exact, because the copy
      // below goes into an array of that size.
      if (n < 1 || n > INT32_MAX || record.size() != kRecordLength) return false;
      std::array<std::uint8_t, kRecordLength> value{};
      std::copy(record.begin(), record.end(), value.begin());
      journal.steps.push_back(SetRecord{static_cast<std::int32_t>(n), value});
    } else if (kind == kFieldOfAll) {
      std::int64_t offset = r.Number();
      std::int64_t value = r.Number();
      // With a 35-byte name and a 43-byte record the offsets run from 35 to 41: the two bytes
      // written stay behind the name and inside the record.
      if (offset < kNameLength || offset > kRecordLength - 2) return false;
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
      // The entry does not store which parts changed, so the file's whole extent is given.
      file.changed = {{0, file.bytes.size()}};
      journal.wholeFile = file;
    } else {
      // Entries carry no length of their own, so an unknown letter cannot be stepped over, and the
      // whole commit is given up.
      return false;
    }
  }
}

// The commit of `epoch` at `at`; nothing where none is, or one cut short.
std::optional<StoredCommit> CommitAt(std::span<const std::uint8_t> bytes, std::int64_t at, std::uint64_t epoch) {
  if (at < 0 || static_cast<std::size_t>(at) >= bytes.size()) return std::nullopt;
  // The reader gets only the bytes from the commit on, so `r.at` counts from the commit's own
  // start.
  Reader r{bytes.subspan(static_cast<std::size_t>(at))};
  // Bytes of an earlier epoch may still lie behind the last commit; the epoch keeps them from
  // being read as commits of this one.
  if (r.Byte() != kCommitLetter || static_cast<std::uint64_t>(r.Number()) != epoch) return std::nullopt;
  const std::int64_t length = r.Number();
  StoredCommit commit;
  if (r.cut || !DecodeEntries(r, commit.journal)) return std::nullopt;
  // The entries must end exactly where the head says. With 100 bytes of entries the reader stands
  // at 117 behind the 'E', and 117 - 17 is 100.
  if (length < 0 || static_cast<std::uint64_t>(length) != r.at - kCommitHeadLength) return std::nullopt;
  // Taken before the stored checksum is read, while `r.at` still marks the end of the bytes it
  // covers.
  commit.sum = Checksum(r.bytes.first(r.at));
  if (static_cast<std::uint64_t>(r.Number()) != commit.sum || r.cut) return std::nullopt;
  commit.at = at;
  commit.length = r.at;
  // Each place is tried for two letters, and the reader goes back to its start in between. With
  // 100 bytes of entries the commit is 125 long, the delivered mark's place is at 125, the applied
  // mark's at 134, and the next commit at 143.
  commit.delivered = r.Mark(kDelivered, commit.sum);
  r.at = commit.length;
  commit.deliveredInThisRun = r.Mark(kDeliveredInThisRun, commit.sum);
  r.at = commit.length + kMarkLength;
  const std::size_t appliedAt = r.at;
  commit.applied = r.Mark(kApplied, commit.sum);
  r.at = appliedAt;
  commit.voided = r.Mark(kVoid, commit.sum);
  return commit;
}

// The epoch of whatever commit stands first, or 0.
std::uint64_t EpochOfFirstCommit(std::span<const std::uint8_t> bytes) {
  // The size is tested before the letter is looked at, so a short or empty journal gives 0, which
  // CommitsIn takes as no epoch at all.
  if (bytes.size() < static_cast<std::size_t>(kFirstCommitAt) + kCommitHeadLength ||
      bytes[kFirstCommitAt] != kCommitLetter)
    return 0;
  Reader r{bytes.subspan(static_cast<std::size_t>(kFirstCommitAt) + 1)};
  const auto epoch = static_cast<std::uint64_t>(r.Number());
  // The epoch was read from this very commit and so matches itself; it is the length and the
  // checksum that decide whether to believe it.
  return CommitAt(bytes, kFirstCommitAt, epoch) ? epoch : 0;
}

bool StartsWith(std::span<const std::uint8_t> bytes, const char (&magic)[4]) {
  return bytes.size() >= std::size(magic) && std::equal(magic, magic + std::size(magic), bytes.begin());
}

}  // namespace

std::uint64_t Checksum(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // The product wraps at 64 bits, as unsigned arithmetic does. Headers, commits, marks and run
  // numbers all rest on this value, so another calculation would make the journals already on a
  // disk unreadable.
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ULL;
  return hash;
}

Placed EncodeCommit(const Journal& journal, std::uint64_t epoch, std::int64_t at) {
  // Encoded apart from the commit because their length stands before them. For 100 bytes of
  // entries placed at 512, the result is 125 bytes, the delivered mark goes to 637, the applied
  // mark to 646, and the next commit to 655.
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

std::vector<std::uint8_t> MarkBytes(char letter, std::uint64_t sum) {
  Writer w;
  w.bytes.reserve(kMarkLength);
  w.Byte(letter);
  w.Number(static_cast<std::int64_t>(sum));
  // Moved by hand, since a member of a local is not moved on return by itself.
  return std::move(w.bytes);
}

std::vector<std::uint8_t> EncodeHeader(const Header& header) {
  Writer w;
  for (char c : kMagic) w.Byte(c);
  w.Number(static_cast<std::int64_t>(header.epoch));
  w.Number(static_cast<std::int64_t>(header.run));
  // The checksum is worked out before Number adds to the buffer, so it covers the magic word, the
  // epoch and the run, but not itself.
  w.Number(static_cast<std::int64_t>(Checksum(w.bytes)));
  return w.bytes;
}

std::optional<Header> DecodeHeader(std::span<const std::uint8_t> bytes) {
  if (!StartsWith(bytes, kMagic)) return std::nullopt;
  Reader r{bytes, std::size(kMagic)};
  Header header;
  header.epoch = static_cast<std::uint64_t>(r.Number());
  header.run = static_cast<std::uint64_t>(r.Number());
  const auto sum = static_cast<std::uint64_t>(r.Number());
  // `cut` is tested first: only when it is clear are there surely 28 bytes, and first() must not
  // ask for more than the span holds.
  if (r.cut || sum != Checksum(bytes.first(kHeaderLength - 8))) return std::nullopt;
  return header;
}

Commits CommitsIn(std::span<const std::uint8_t> bytes, const std::optional<Header>& header, std::int64_t from) {
  Commits found;
  found.header = header;
  // Without a header the epoch comes from the commit at 512, wherever `from` points.
  found.epoch = found.header ? found.header->epoch : EpochOfFirstCommit(bytes);
  found.end = from;
  if (found.epoch == 0) return found;
  while (std::optional<StoredCommit> commit = CommitAt(bytes, found.end, found.epoch)) {
    // Both marks' places are stepped over whether or not a mark was written there. Without a whole
    // commit `end` stays at `from`, where the next one may go.
    found.end = commit->at + static_cast<std::int64_t>(commit->length + 2 * kMarkLength);
    found.commits.push_back(std::move(*commit));
  }
  return found;
}

bool IsSingleCommitJournal(std::span<const std::uint8_t> bytes) {
  return StartsWith(bytes, kSingleMagic) || StartsWith(bytes, kPreviousMagic);
}

std::optional<StoredCommit> DecodeSingle(std::span<const std::uint8_t> bytes) {
  Reader r{bytes};
  std::array<char, std::size(kMagic)> magic{};
  for (char& c : magic) c = r.Byte();
  const bool previous = std::equal(magic.begin(), magic.end(), kPreviousMagic);
  if (r.cut || (!previous && !std::equal(magic.begin(), magic.end(), kSingleMagic))) return std::nullopt;
  // A single commit has no place among others: `at`, `length` and the applied and voided marks
  // keep their defaults, so AppliedMarkAt means nothing for it.
  StoredCommit commit;
  if (!DecodeEntries(r, commit.journal)) return std::nullopt;
  commit.sum = Checksum(bytes.first(r.at));
  if (static_cast<std::uint64_t>(r.Number()) != commit.sum || r.cut) return std::nullopt;
  // The delivered mark is optional, and its absence does not turn the commit down. Under KVJ2 the
  // letter is enough; under KVJ3 the checksum must follow it whole and match.
  commit.delivered = r.at < bytes.size() && r.Byte() == kDelivered &&
                     (previous || (r.at + 8 <= bytes.size() && static_cast<std::uint64_t>(r.Number()) == commit.sum));
  return commit;
}
}  // namespace kelvorin
