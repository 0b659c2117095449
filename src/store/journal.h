#pragma once
// The journal, KELVORIN.JNL: its byte format and its decoder, as pure
// functions over bytes. Every reader of the format goes through these.
//
// The journal is one file that stays: a header in a sector of its own, then
// the commits since the last checkpoint, one behind another. A commit says
// every change as a final value, so making it twice does no harm; it ends in
// a checksum, so a commit cut short by a kill, a full disk or a power cut
// reads as never written. Numbers are 8 bytes, little-endian; a text or a
// byte string is its length as a number, then its bytes.
//
// The header, at 0 (28 bytes; the first commit goes at 512):
//
//   offset  length  what
//   0       4       "KVJ4"
//   4       8       the epoch: the commits of another epoch are done with
//   12      8       the machine's run that wrote it: the FNV-1a of its boot id
//   20      8       the FNV-1a of bytes 0-19
//
// A commit, at `at`, its entries n bytes long:
//
//   offset  length  what
//   0       1       'C'
//   1       8       the epoch, the header's
//   9       8       n
//   17      n       entries, the last one 'E'
//   17+n    8       the FNV-1a of bytes 0 to 16+n: the commit's checksum
//   25+n    9       the delivered mark's place: 'D' and the checksum; 'd' and
//                   the checksum (this run of the machine saw the rename:
//                   written by the versions before only); or as an earlier
//                   commit left it
//   34+n    9       the applied mark's place: 'A' and the checksum, 'V' and
//                   the checksum (void: it did not happen), or as left
//   43+n            the next commit
//
// A mark carries the commit's checksum so that no byte an earlier, longer
// commit left in its place reads as one. The entries, each a letter and its
// fields, in the order they are made:
//
//   'B'  the board's file replaced: path, temporary name, the new file's
//        device, inode and modification time, the minutes moved towards the bank
//   'P'  the board's file written in place: the same, the identity the board's
//   'Q'  as 'P', then its fields: their count, and for each its offset, its
//        bytes before and its bytes after (the versions before wrote 'P')
//   'S'  as 'B', then 1 and the device, inode and modification time of the
//        board's file it replaces, or 0 where the call was given none (the
//        versions before wrote 'B')
//   'T'  as 'S', then the new file's bytes (the versions before wrote 'S',
//        having synced the new file and its directory themselves)
//   'W'  a small file put in place whole (the call's result): path,
//        temporary name, bytes
//   'R'  record n (from 1) becomes these 43 bytes: n, bytes
//   'F'  this field of every record becomes this value: offset, value
//   'H'  a line of the history: its file, its length before, the line
//   'L'  a line of the daily log: its length before, the line
//   'E'  the end
//
// What the next ledger does with each commit of the header's epoch
// (recovery.cpp), by the marks it has:
//
//   marks             within the run that wrote it       after another run began
//   'V'               nothing                            nothing
//   'A'               nothing                            the bank's changes made again
//   'D'               its changes made, unless they all  its changes made again
//                     stand already (its 'A' is then due)
//   'd'               as 'D'                             as no mark
//   none, no board    as 'D'                             its changes made again
//   none, a board     unless they all stand, the board's file decides (as
//   file              after another run): the new file still waiting under its
//                     temporary name, it goes and nothing is made; the board's
//                     file the new one, delivered; still the file it replaces,
//                     not delivered (a power cut lost both names); written in
//                     place and still
//                     the file written into (its device and inode), its fields
//                     say: the bytes after, delivered; the bytes before, not;
//                     else (the board made its file anew, or wrote its fields)
//                     delivered when it takes minutes out of the bank, not
//                     when it puts them in
//
// After another run began, the board's files are then made to stand as
// the commits delivered them: a power cut may have kept a delivered mark
// and lost what it marks, since neither the new file, nor its directory,
// nor a file written in place is synced before the mark (the journal holds
// the new file's bytes, and the fields' bytes after). Per board's file, the
// last commit taken as delivered decides: where the file is still one that
// commit or one before it replaced (or the new file, its bytes not all on
// the disk), the new file is made again from the journal and renamed over
// it; where fields written in place are not all as after while the rest
// are as before or after, they are written again. A file the board has
// made anew since is never touched. Without the delivered mark, a file
// that one of the path's earlier commits replaced (or fields as an earlier
// commit left them) says the commit's delivery never reached the disk.
//
// After it made any commit's changes, or after another run began, the
// ledger makes a checkpoint: the commits behind it are done with. It first
// syncs the board's files the epoch's commits delivered, and the
// directories they were renamed into, since nothing would then remember
// what they must hold.
//
// A run that keeps its files open writes a commit's applied mark with its
// next commit's bytes, which follow it (one write, not two), or at the run's
// end; so only the journal's last commit can lack the mark it has earned. A
// commit's steps are made in order, so within one run its last step standing
// (the log line, else the history line, else its records) says they all are.
// A checkpoint syncs the bank's files and writes the header anew with the
// next epoch.
//
// The journals of the versions before held one commit under the magic word
// "KVJ3" (or "KVJ2", whose delivered mark is the letter alone) in place of
// a commit's letter and epoch; they are read, finished and retired.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "door/delivery.h"
#include "door/text.h"
#include "platform/open_file.h"
#include "store/account_file.h"

namespace kelvorin {

constexpr const char* kJournalName = "KELVORIN.JNL";

constexpr std::int64_t kFirstCommitAt = 512;
constexpr std::size_t kMarkLength = 9;  // the letter and the checksum
constexpr char kDelivered = 'D';
// What the versions before wrote in the delivered mark's place until the
// renamed drop file's directory was on the disk: the board has the new
// file, as this run of the machine sees. Still read, never written.
constexpr char kDeliveredInThisRun = 'd';
constexpr char kApplied = 'A';
constexpr char kVoid = 'V';

// FNV-1a.
std::uint64_t Checksum(std::span<const std::uint8_t> bytes);

// Record n (from 1) becomes `bytes`.
struct SetRecord {
  std::int32_t n;
  std::array<std::uint8_t, kRecordLength> bytes;
  SetRecord(std::int32_t record, const AccountRecord& value) : n(record), bytes(EncodeRecord(value)) {}
  SetRecord(std::int32_t record, const std::array<std::uint8_t, kRecordLength>& value) : n(record), bytes(value) {}
};

// The 16-bit field at `offset` becomes `value` in every record.
struct SetFieldOfAll {
  int offset;
  std::int16_t value;
};

// A field of the board's file written in place: its bytes before and after.
struct FieldBytes {
  std::int64_t offset = 0;
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;
  bool operator==(const FieldBytes&) const = default;
};

// What the journal says about the board's drop file. Whether the new time
// reached it is the delivered mark's to say; without the mark, the file
// itself, while it is still the one written into: the board may have made
// it anew for its next caller since.
struct BoardPart {
  bool inPlace = false;
  std::string path;
  std::string temporary;  // the new file, while it waits beside the old
  // Replaced: the new file's identity; in place: the board's file's.
  FileIdentity identity;
  // The minutes the change moves from the board's time into the bank (a
  // withdrawal's are negative).
  std::int64_t towardsBank = 0;
  // In place: the fields written, as they were and as they become.
  std::vector<FieldBytes> fields;
  // Replaced: the board's file the new one takes the place of, where the
  // call was given one.
  std::optional<FileIdentity> replaced;
  // Replaced: the new file's bytes, where the journal holds them.
  std::vector<std::uint8_t> bytes;
  bool bytesKept = false;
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

// A commit's changes.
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

inline std::int64_t AppliedMarkAt(const StoredCommit& commit) {
  return commit.at + static_cast<std::int64_t>(commit.length + kMarkLength);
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

Placed EncodeCommit(const Journal& journal, std::uint64_t epoch, std::int64_t at);

// One of a commit's marks: its letter and the commit's checksum.
std::vector<std::uint8_t> MarkBytes(char letter, std::uint64_t sum);

struct Header {
  std::uint64_t epoch = 0;
  std::uint64_t run = 0;  // the checksum of the boot id
};

// The machine's run as a header names it.
inline std::uint64_t RunOf(const std::string& bootId) { return Checksum(BytesOf(bootId)); }

std::vector<std::uint8_t> EncodeHeader(const Header& header);
// Nothing where the bytes hold no whole header.
std::optional<Header> DecodeHeader(std::span<const std::uint8_t> bytes);

// The commits of the journal's epoch, in order. A journal whose header a
// power cut took in the middle of its write goes by the epoch of the commit
// that stands first: every commit before that header's checkpoint is done.
struct Commits {
  std::optional<Header> header;
  std::uint64_t epoch = 0;
  std::vector<StoredCommit> commits;
  std::int64_t end = kFirstCommitAt;  // where the next goes
};
// The commits from `from` on, up to the first that is not there whole.
Commits CommitsIn(std::span<const std::uint8_t> bytes, const std::optional<Header>& header, std::int64_t from);

// A journal of the versions before: one commit under its magic word.
bool IsSingleCommitJournal(std::span<const std::uint8_t> bytes);
// Its commit; nothing when it was cut short.
std::optional<StoredCommit> DecodeSingle(std::span<const std::uint8_t> bytes);

// Where the journal stands: the commits since its last checkpoint.
struct JournalPlace {
  std::uint64_t epoch = 0;  // the header's; 0 with no header to go on
  std::int64_t end = 0;     // where the next commit goes
  int commits = 0;
  std::vector<std::string> histories;  // the history files they wrote to
  // The board's files they delivered, and whether by a rename (its
  // directory to be synced too).
  struct Delivered {
    std::string path;
    bool renamed = false;
    bool operator==(const Delivered&) const = default;
  };
  std::vector<Delivered> deliveredInto;
  // The last commit's applied mark, where its changes are known to be made
  // and the mark is not written yet: it goes into the journal with the
  // next commit's bytes, or at the run's end.
  struct Mark {
    std::int64_t at = 0;
    std::uint64_t sum = 0;
  };
  std::optional<Mark> markDue;
};

}  // namespace kelvorin
