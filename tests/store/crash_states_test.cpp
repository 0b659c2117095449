// A power cut at every moment of a call: every file operation is recorded,
// and from each prefix the states a cut may leave are built, as crash tests
// of file systems do. What was synced stands; a write since its file's last
// sync may be lost, kept, or kept in part (by 512-byte sector); a name made,
// renamed or removed since its directory's last sync may or may not be. In
// some states the board then writes its drop file anew for its next caller.
// The next ledger must leave the books whole: what the board read back as
// taken from its time is in the bank, and no minute is made.
//
// What the board read back is its file as the cut left it, with one
// exception: once a delivered mark is on the disk, the door had delivered
// and gone on, and the board reads the file the door left when it ends, so
// the board holds the file as delivered (or a later one the door wrote,
// where that stands), even where the cut lost it: the new file, its
// directory and fields written in place are not synced before the mark.
// Where the board keeps its file, the next ledger must leave it so.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

#include "door/text.h"
#include "store/ledger.h"
#include "support/door_fixture.h"
#include "support/forwarding_files.h"

namespace kelvorin::testing {
namespace {

constexpr std::size_t kSector = 512;

struct FileOp {
  enum Kind { Create, Write, Truncate, Remove, Rename, Sync, SyncDirectory } kind;
  std::string path;  // normalised: absolute, "/" between, the last component upper-cased
  std::string to;    // a rename's target
  std::int64_t offset = 0;
  std::vector<std::uint8_t> bytes;
  FileIdentity identity;  // the file's after the operation, in the recorded run
};

FileOp Op(FileOp::Kind kind, std::string path, std::string to = "", std::int64_t offset = 0,
          std::vector<std::uint8_t> bytes = {}) {
  FileOp op;
  op.kind = kind;
  op.path = std::move(path);
  op.to = std::move(to);
  op.offset = offset;
  op.bytes = std::move(bytes);
  return op;
}

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// Records every change the door makes to its files, as it makes it.
class RecordingFiles : public ForwardingFiles {
 public:
  RecordingFiles(Files& real, std::string workDirectory) : ForwardingFiles(real), work_(std::move(workDirectory)) {}
  std::vector<FileOp> ops;

  std::string Normal(const std::string& name) const {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path[0] != '/') path = work_ + "/" + path;
    std::string clean;
    for (char c : path)
      if (c != '/' || clean.empty() || clean.back() != '/') clean += c;
    const std::size_t slash = clean.find_last_of('/');
    return clean.substr(0, slash + 1) + UpperCase(clean.substr(slash + 1));
  }

  int Open(const std::string& name, FileAccess access) override {
    const bool existed = real_.Size(name).has_value();
    const int handle = real_.Open(name, access);
    names_[handle] = Normal(name);
    if (access == FileAccess::CreateNew || (access != FileAccess::Read && !existed)) {
      ops.push_back(Op(FileOp::Create, Normal(name)));
      ops.back().identity = real_.Identity(handle);
    } else if (access == FileAccess::Create)
      ops.push_back(Op(FileOp::Truncate, Normal(name)));
    return handle;
  }
  void WriteAt(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    real_.WriteAt(handle, offset, bytes);
    ops.push_back(Op(FileOp::Write, names_[handle], "", offset, {bytes.begin(), bytes.end()}));
    ops.back().identity = real_.Identity(handle);
  }
  void Resize(int handle, std::int64_t length) override {
    real_.Resize(handle, length);
    ops.push_back(Op(FileOp::Truncate, names_[handle], "", length));
    ops.back().identity = real_.Identity(handle);
  }
  void Remove(const std::string& name) override {
    const bool there = real_.Size(name).has_value();
    real_.Remove(name);
    if (there) ops.push_back(Op(FileOp::Remove, Normal(name)));
  }
  void Replace(const std::string& from, const std::string& to) override {
    real_.Replace(from, to);
    ops.push_back(Op(FileOp::Rename, Normal(from), Normal(to)));
  }
  void Sync(int handle) override {
    real_.Sync(handle);
    ops.push_back(Op(FileOp::Sync, names_[handle]));
  }
  void SyncDirectoryOf(const std::string& name) override {
    real_.SyncDirectoryOf(name);
    ops.push_back(Op(FileOp::SyncDirectory, DirectoryOf(Normal(name))));
  }

 private:
  std::string work_;
  std::map<int, std::string> names_;
};

struct Image {
  std::vector<std::uint8_t> bytes;
  FileIdentity identity;  // the file's in the recorded run: a file keeps it across a power cut
};

// The disk as a cut after some operations leaves it: names to files, and
// each file's bytes. `keep` says of each change not yet synced whether it
// reached the disk: 0 lost, 1 kept, 2 kept in part.
class Disk {
 public:
  explicit Disk(const std::map<std::string, Image>& files) {
    for (const auto& [path, image] : files) {
      const int inode = NewInode();
      durableNames_[path] = names_[path] = inode;
      durable_[inode] = current_[inode] = image.bytes;
      identities_[inode] = durableIdentities_[inode] = image.identity;
    }
  }

  void Apply(const FileOp& op) {
    switch (op.kind) {
      case FileOp::Create: {
        const int inode = NewInode();
        identities_[inode] = durableIdentities_[inode] = op.identity;
        names_[op.path] = inode;
        pendingNames_.push_back(op);
        pendingNames_.back().offset = inode;
        break;
      }
      case FileOp::Write:
      case FileOp::Truncate:
        if (!names_.count(op.path)) break;
        ApplyData(current_[names_[op.path]], op, 1, 0);
        identities_[names_[op.path]] = op.identity;
        pendingData_[names_[op.path]].push_back(op);
        break;
      case FileOp::Remove: names_.erase(op.path), pendingNames_.push_back(op); break;
      case FileOp::Rename:
        if (!names_.count(op.path)) break;
        names_[op.to] = names_[op.path];
        names_.erase(op.path);
        pendingNames_.push_back(op);
        break;
      case FileOp::Sync:
        if (!names_.count(op.path)) break;
        durable_[names_[op.path]] = current_[names_[op.path]];
        durableIdentities_[names_[op.path]] = identities_[names_[op.path]];
        pendingData_.erase(names_[op.path]);
        break;
      case FileOp::SyncDirectory: {
        std::vector<FileOp> rest;
        for (const FileOp& pending : pendingNames_) {
          if (DirectoryOf(pending.path) == op.path)
            ApplyName(durableNames_, pending);
          else
            rest.push_back(pending);
        }
        pendingNames_ = rest;
        break;
      }
    }
  }

  // The bytes under `path` as the run has them, before any cut.
  std::optional<std::vector<std::uint8_t>> Live(const std::string& path) const {
    const auto it = names_.find(path);
    if (it == names_.end()) return std::nullopt;
    const auto bytes = current_.find(it->second);
    return bytes != current_.end() ? bytes->second : std::vector<std::uint8_t>{};
  }

  std::optional<FileIdentity> LiveIdentity(const std::string& path) const {
    const auto it = names_.find(path);
    if (it == names_.end()) return std::nullopt;
    return identities_.at(it->second);
  }

  // The files a cut leaves, each change not yet synced kept as `keep` says.
  std::map<std::string, Image> AfterACut(const std::function<int()>& keep) const {
    std::map<std::string, int> names = durableNames_;
    for (const FileOp& pending : pendingNames_)
      if (keep() != 0) ApplyName(names, pending);
    std::map<std::string, Image> files;
    for (const auto& [path, inode] : names) {
      std::vector<std::uint8_t> bytes = durable_.count(inode) ? durable_.at(inode) : std::vector<std::uint8_t>{};
      FileIdentity identity = durableIdentities_.at(inode);
      if (pendingData_.count(inode))
        for (const FileOp& op : pendingData_.at(inode)) {
          const int kept = keep();
          ApplyData(bytes, op, kept, static_cast<unsigned>(inode));
          if (kept != 0) identity = op.identity;
        }
      files[path] = Image{bytes, identity};
    }
    return files;
  }

 private:
  int NewInode() { return next_++; }

  static void ApplyName(std::map<std::string, int>& names, const FileOp& op) {
    if (op.kind == FileOp::Create) names[op.path] = static_cast<int>(op.offset);
    if (op.kind == FileOp::Remove) names.erase(op.path);
    if (op.kind == FileOp::Rename && names.count(op.path)) {
      names[op.to] = names[op.path];
      names.erase(op.path);
    }
  }

  // A write kept in part keeps every other sector of it, by `seed`.
  static void ApplyData(std::vector<std::uint8_t>& bytes, const FileOp& op, int keep, unsigned seed) {
    if (keep == 0) return;
    const auto at = static_cast<std::size_t>(op.offset);
    if (op.kind == FileOp::Truncate) {
      bytes.resize(at, 0);
      return;
    }
    if (bytes.size() < at + op.bytes.size()) bytes.resize(at + op.bytes.size(), 0);
    for (std::size_t i = 0; i < op.bytes.size(); ++i)
      if (keep == 1 || ((at + i) / kSector + seed) % 2 == 0) bytes[at + i] = op.bytes[i];
  }

  int next_ = 1;
  std::map<std::string, int> names_;
  std::map<std::string, int> durableNames_;
  std::map<int, std::vector<std::uint8_t>> current_;
  std::map<int, std::vector<std::uint8_t>> durable_;
  std::map<int, FileIdentity> identities_;
  std::map<int, FileIdentity> durableIdentities_;
  std::map<int, std::vector<FileOp>> pendingData_;
  std::vector<FileOp> pendingNames_;
};

std::map<std::string, Image> FilesIn(const std::vector<std::filesystem::path>& directories,
                                     const RecordingFiles& namer) {
  std::map<std::string, Image> files;
  for (const auto& directory : directories)
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      const std::string bytes = ReadFile(entry.path());
      struct stat st {};
      stat(entry.path().c_str(), &st);
      files[namer.Normal(entry.path().string())] =
          Image{{bytes.begin(), bytes.end()},
                FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                             std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec}};
    }
  return files;
}

void PutFiles(const std::vector<std::filesystem::path>& directories, const std::map<std::string, Image>& files) {
  for (const auto& directory : directories)
    for (const auto& entry : std::filesystem::directory_iterator(directory)) std::filesystem::remove(entry.path());
  for (const auto& [path, image] : files) WriteFile(path, std::string(image.bytes.begin(), image.bytes.end()));
}

// The files of a state as the next ledger sees them: each with the identity
// it had in the recorded run; after a power cut, in another run of the machine.
struct StateFiles : ForwardingFiles {
  const RecordingFiles& namer;
  const std::map<std::string, Image>& state;
  std::map<int, std::string> names;
  bool afterAPowerCut = false;
  std::string BootId() override { return afterAPowerCut ? "the run after the cut" : real_.BootId(); }
  StateFiles(Files& real, const RecordingFiles& n, const std::map<std::string, Image>& s)
      : ForwardingFiles(real), namer(n), state(s) {}
  int Open(const std::string& name, FileAccess access) override {
    const int handle = real_.Open(name, access);
    names[handle] = namer.Normal(name);
    return handle;
  }
  FileIdentity Identity(int handle) override {
    auto it = state.find(names[handle]);
    return it != state.end() ? it->second.identity : Anew(real_.Identity(handle));
  }
  std::optional<FileIdentity> IdentityOf(const std::string& name) override {
    if (!real_.Size(name)) return std::nullopt;
    auto it = state.find(namer.Normal(name));
    if (it != state.end()) return it->second.identity;
    const std::optional<FileIdentity> real = real_.IdentityOf(name);
    return real ? std::optional(Anew(*real)) : std::nullopt;
  }
  // A file the state does not hold is one made since the recording (the
  // board's own, made anew): the disk here may give it an inode one of the
  // recording's files had then, and the states are to show a new file.
  static FileIdentity Anew(FileIdentity identity) {
    identity.inode |= std::uint64_t{1} << 63;
    return identity;
  }
};

// What the board reads back from its time file after the call: the
// minutes taken from the caller's time, or nothing where the file is one
// the board could not read.
using TakenFromTheBoard = std::function<std::optional<int>(const std::vector<std::uint8_t>* file)>;

// The board of a call: its drop files, the file it reads the time back
// from and how, what stands there for its next caller, and whether the
// time can go back in place when the node directory takes no new file.
struct Board {
  const char* name;
  std::function<void(DoorHarness&)> write;
  const char* timeFile;
  TakenFromTheBoard taken;
  std::string next;
  bool inPlace;
  const char* switches;
  const char* caller;
};

// A binary record that keeps the minutes left at `offset`.
TakenFromTheBoard MinutesLeftAt(std::size_t length, std::size_t offset, std::int16_t before) {
  return [=](const std::vector<std::uint8_t>* file) -> std::optional<int> {
    if (file == nullptr || file->size() != length) return std::nullopt;
    return before - GetInt16(&(*file)[offset]);
  };
}

// WWIV's user.lst: the caller's extratime, seconds as a 32-bit float.
TakenFromTheBoard ExtraTimeAt(std::size_t length, std::size_t offset, float before) {
  return [=](const std::vector<std::uint8_t>* file) -> std::optional<int> {
    if (file == nullptr || file->size() != length) return std::nullopt;
    return static_cast<int>(std::lround((before - GetFloat32(&(*file)[offset])) / 60));
  };
}

// WWIV's user.lst of two users, Mary Jones (MOONBEAM) the second, her
// extratime at 872 of her 1024-byte record.
std::string WwivUserList() {
  std::string bytes(3 * 1024, '\x21');
  bytes.replace(1024, 31, std::string("JOHN SMITH") + std::string(21, '\0'));
  bytes.replace(2048, 31, std::string("MOONBEAM") + std::string(23, '\0'));
  PutFloat32(reinterpret_cast<std::uint8_t*>(&bytes[2048 + 872]), -120);
  return bytes;
}

void WriteWwivCall(DoorHarness& h) {
  h.WriteFile(h.BoardFile("door32.sys"), "0\n9\n38400\nWWIV 5.7\n2\nMary Jones\nMOONBEAM\n50\n2400\n1\n1\n");
  std::string chain;
  for (int line = 1; line <= 32; ++line)
    chain += (line == 1    ? "2"
              : line == 2  ? "MOONBEAM"
              : line == 3  ? "Mary Jones"
              : line == 18 ? h.board.path.string()
                           : "0") +
             std::string("\n");
  h.WriteFile(h.BoardFile("chain.txt"), chain);
  h.WriteFile(h.BoardFile("user.lst"), WwivUserList());
}

// KELVORIN.RES, which a script of the board applies: "moved=" minutes went
// to the bank; no file, or a file without the line, moved nothing.
std::optional<int> MovedByTheResult(const std::vector<std::uint8_t>* file) {
  if (file == nullptr) return 0;
  const std::string text(file->begin(), file->end());
  const std::size_t at = text.find("\nmoved=");
  if (at == std::string::npos) return 0;
  return std::atoi(text.c_str() + at + 7);
}

// Synchronet's companion runs the door on DOOR32.SYS and applies the result.
void WriteSynchronetCall(DoorHarness& h) {
  h.WriteFile(h.BoardFile("DOOR32.SYS"), "2\n5\n38400\nSynchronet 3.22\n1\nMary Jones\nmj\n10\n40\n1\n1\n");
  h.WriteFile(h.BoardFile("KELVORIN.CMP"), "node=1\nname=Mary Jones\nalias=mj\n");
  h.World().settings["SBBSNODE"] = h.board.path.string();
  h.World().settings["SBBSNNUM"] = "1";
}

// Maximus's user record of Mary Jones, the minutes left at 110.
std::string MaximusRecord(std::int16_t left) {
  std::string bytes(460, '\x05');
  bytes.replace(0, 11, std::string("MARY JONES") + '\0');
  PutInt16(&bytes[110], left);
  return bytes;
}

const Board kBoards[] = {
    {"QuickBBS", [](DoorHarness& h) { h.WriteQuickbbs(); }, "EXITINFO.BBS", MinutesLeftAt(453, 435, 45),
     std::string(453, '\x33'), true, "", "JOHN SMITH"},
    {"PCBoard",
     [](DoorHarness& h) {
       h.WriteFile(h.BoardFile("PCBOARD.SYS"), PcboardSys{}.Bytes());
       h.WriteFile(h.BoardFile("PCBOARD.DAT"), PcboardDat("PCB TEST BOARD", "sam sysop"));
     },
     "PCBOARD.SYS", MinutesLeftAt(128, 109, 30), std::string(128, '\x33'), true, "/PCB14", "MARY JONES"},
    {"Maximus",
     [](DoorHarness& h) {
       h.WriteFile(h.BoardFile("DOOR32.SYS"), "2\n5\n38400\nMaximus NG\n1\nMary Jones\nmj\n10\n40\n1\n1\n");
       h.WriteFile(h.BoardFile("LASTUS.BBS"), MaximusRecord(60));
       h.World().settings["KELVORIN_MAXIMUS_USER"] = "LASTUS.BBS";
     },
     "LASTUS.BBS", MinutesLeftAt(460, 110, 60), std::string(460, '\x33'), true, "", "MARY JONES"},
    // WWIV never makes its user.lst anew; should it, the record as at the start.
    {"WWIV", WriteWwivCall, "user.lst", ExtraTimeAt(3 * 1024, 2048 + 872, -120), WwivUserList(), true, "",
     "MARY JONES"},
    // The kinds whose file the board never reads back: the result carries
    // the time, and the companion removes it before its next door.
    {"Synchronet", WriteSynchronetCall, "KELVORIN.RES", MovedByTheResult, "", false, "", "MARY JONES"},
    {"DOOR.SYS",
     [](DoorHarness& h) {
       std::vector<std::string> lines(52, "0");  // as the board writes it, each line ended by CR LF
       lines[0] = "COM1:";
       lines[9] = "Mary Jones";
       lines[17] = "2400";
       lines[18] = "40";
       lines[19] = "GR";
       std::string text;
       for (const std::string& line : lines) text += line + "\r\n";
       h.WriteFile(h.BoardFile("DOOR.SYS"), text);
       h.World().settings["KELVORIN_DEPOSITS"] = "open";
     },
     "KELVORIN.RES", MovedByTheResult, "", false, "", "MARY JONES"},
    {"DORINFO1.DEF",
     [](DoorHarness& h) {
       Dorinfo dorinfo;
       dorinfo.callerFirst = "MARY";
       dorinfo.callerLast = "JONES";
       h.WriteFile(h.BoardFile("DORINFO1.DEF"), dorinfo.Text());
       h.World().settings["KELVORIN_DEPOSITS"] = "open";
     },
     "KELVORIN.RES", MovedByTheResult, "", false, "", "MARY JONES"},
};

struct CallCase {
  const char* name;
  const char* keys;
  bool directoryFull;          // the node directory takes no new file: the drop file changes in place
  bool atACheckpoint = false;  // the journal holds all but one commit of its epoch: the call's makes a checkpoint
};

// Commits that change nothing, each applied, until the journal's epoch
// lacks one commit of its checkpoint.
void FillTheJournalsEpoch(DoorHarness& h) {
  for (int i = 0; i < 63; ++i) {
    Ledger ledger(h.door);
    Changes changes;
    changes.steps.push_back(SetRecord{1, ReadRecord(ledger.accounts, 1)});
    Commit(h.door, ledger, changes);
  }
}

// A node directory that takes no new file.
struct FullNodeDirectory : ForwardingFiles {
  std::string board;
  FullNodeDirectory(Files& real, std::string boardPath) : ForwardingFiles(real), board(std::move(boardPath)) {}
  int Open(const std::string& name, FileAccess access) override {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (access == FileAccess::CreateNew && path.find(board) != std::string::npos) Raise(kDiskFull);
    return real_.Open(name, access);
  }
};

TEST(CrashStatesTest, APowerCutAtAnyMomentLeavesTheBooksWhole) {
  const CallCase calls[] = {
      {"a deposit", "\rD10\rYQ", false},
      {"a deposit in place", "\rD10\rYQ", true},
      {"a withdrawal", "\rW10\rYQ", false},
      {"a withdrawal in place", "\rW10\rYQ", true},
      {"a lend", "\rLBORROWER\r5\rYQ", false},
      {"a ticket that fills the lottery", "\rBY\rQ", false},
      {"a stake", "\rG5\rYQ", false},
      // The second commit goes behind the first, which a power cut makes again.
      {"two deposits", "\rD5\rYD5\rYQ", false},
      {"a withdrawal that makes a checkpoint", "\rW10\rYQ", false, true},
      {"a lend that makes a checkpoint", "\rLBORROWER\r5\rYQ", false, true},
  };
  long states = 0;
  long unknowable = 0;
  std::map<std::string, int> unknownBy;  // by board, call and stop
  // scripts/crash_states.sh builds many more mixtures of every cut.
  const char* more = std::getenv("KELVORIN_CRASH_VARIANTS");
  const int variants = more != nullptr ? std::max(2, std::atoi(more)) : 6;
  for (const Board& b : kBoards)
    for (const CallCase& c : calls) {
      if (c.directoryFull && !b.inPlace) continue;  // no time to write in place: the commit is refused
      DoorHarness h(FakeFiles::Real);
      b.write(h);
      const std::string caller = b.caller;
      const std::string other = caller == "JOHN SMITH" ? "MARY JONES" : "JOHN SMITH";
      const std::string accounts = RecordBytes(caller, 20) + RecordBytes(other, 3);
      std::string keys = c.keys;
      if (const std::size_t at = keys.find("BORROWER"); at != std::string::npos) keys.replace(at, 8, other);
      h.Accounts(accounts);
      h.WriteFile(h.work.path / "Kelvorin.LOG", "12-23-2026\r\n");
      if (c.atACheckpoint) FillTheJournalsEpoch(h);
      const std::vector<std::filesystem::path> directories = {h.work.path, h.board.path};
      RecordingFiles recorder(*h.fake->files, h.work.path.string());
      FullNodeDirectory full(recorder, h.board.path.string());
      const std::map<std::string, Image> before = FilesIn(directories, recorder);
      h.door.platform.files = c.directoryFull ? static_cast<Files*>(&full) : &recorder;
      h.Type(keys);
      // A one-ticket lottery: the purchase draws it in the same commit.
      ASSERT_EQ(h.Run(std::string(b.switches) + " /G100 /L1"), 0) << b.name << " " << c.name << h.ScreenText();
      const std::vector<FileOp> ops = recorder.ops;
      // The call committed its transaction: a journal was written.
      ASSERT_TRUE(
          std::any_of(ops.begin(), ops.end(),
                      [](const FileOp& op) { return op.kind == FileOp::Write && op.path.ends_with("KELVORIN.JNL"); }))
          << b.name << " " << c.name;
      const std::string exitinfo = recorder.Normal(h.BoardFile(b.timeFile).string());

      // The moments each commit cannot yet know: from its write into the
      // journal to its delivered mark's sync.
      std::vector<std::pair<std::size_t, std::size_t>> windows;  // cuts from, to
      std::size_t journalSyncs = 0;
      for (std::size_t i = 0; i < ops.size(); ++i) {
        if (!ops[i].path.ends_with("KELVORIN.JNL")) continue;
        // A commit starts with its letter; the first in a new journal goes with the header.
        const std::vector<std::uint8_t>& bytes = ops[i].bytes;
        const bool commitWritten = ops[i].kind == FileOp::Write && !bytes.empty() &&
                                   (bytes[0] == 'C' || (bytes.size() > 512 && bytes[512] == 'C'));
        if (commitWritten) {
          windows.emplace_back(i + 1, ops.size() + 1);
          journalSyncs = 0;
        }
        if (ops[i].kind == FileOp::Sync && ++journalSyncs == 2 && !windows.empty()) windows.back().second = i + 1;
      }
      auto inAWindow = [&](std::size_t cut) {
        return std::any_of(windows.begin(), windows.end(),
                           [&](const auto& window) { return cut >= window.first && cut < window.second; });
      };
      // The delivered marks, written right behind the delivery.
      auto isDeliveredMark = [&](std::size_t i) {
        return ops[i].kind == FileOp::Write && ops[i].path.ends_with("KELVORIN.JNL") && ops[i].bytes.size() == 9 &&
               ops[i].bytes[0] == 'D';
      };
      // After the mark, a kill leaves nothing unknown.
      auto afterTheMark = [&](std::size_t cut) {
        return std::any_of(windows.begin(), windows.end(), [&](const auto& window) {
          if (cut < window.first || cut >= window.second) return false;
          for (std::size_t i = window.first; i < cut; ++i)
            if (isDeliveredMark(i)) return true;
          return false;
        });
      };
      const std::string journalPath = recorder.Normal(h.WorkFile("KELVORIN.JNL").string());
      // The last delivered mark before the cut that the state's journal holds.
      auto lastMarkKept = [&](std::size_t cut,
                              const std::map<std::string, Image>& state) -> std::optional<std::size_t> {
        const auto journal = state.find(journalPath);
        if (journal == state.end()) return std::nullopt;
        const std::vector<std::uint8_t>& bytes = journal->second.bytes;
        for (std::size_t i = cut; i-- > 0;) {
          if (!isDeliveredMark(i)) continue;
          const auto at = static_cast<std::size_t>(ops[i].offset);
          if (at + 9 <= bytes.size() && std::equal(ops[i].bytes.begin(), ops[i].bytes.end(), bytes.begin() + at))
            return i;
        }
        return std::nullopt;
      };
      // The board's file as the run had it after each operation: live[n] after the first n.
      std::vector<std::optional<std::vector<std::uint8_t>>> live;
      std::vector<std::optional<FileIdentity>> liveIdentity;
      Disk disk(before);
      live.push_back(disk.Live(exitinfo));
      liveIdentity.push_back(disk.LiveIdentity(exitinfo));
      // The operation before the cut that made `file`, where the door made
      // it. (A file is stamped no earlier than it was made; the file system
      // may give a later file an earlier one's inode.)
      auto madeBy = [&](const Image& file, std::size_t cut) -> std::optional<std::size_t> {
        for (std::size_t i = cut; i-- > 0;)
          if (ops[i].kind == FileOp::Create && SameFile(ops[i].identity, file.identity) &&
              file.identity.modified >= ops[i].identity.modified)
            return i;
        return std::nullopt;
      };
      // Whether the file the door made at `made` was under the board's name
      // after operation `from`.
      auto namedAfter = [&](std::size_t made, const Image& file, std::size_t from, std::size_t cut) {
        for (std::size_t n = std::max(from, made) + 1; n <= cut; ++n)
          if (liveIdentity[n] && SameFile(*liveIdentity[n], file.identity)) return true;
        return false;
      };
      // A file the door made under the board's name, as the door wrote it,
      // whatever of its bytes the cut kept: the board reads a file whole,
      // before the cut, or not at all.
      auto doorsVersion = [&](const Image& file, std::size_t cut) -> std::optional<std::vector<std::uint8_t>> {
        const std::optional<std::size_t> made = madeBy(file, cut);
        if (!made) return std::nullopt;
        for (std::size_t n = cut + 1; n-- > *made + 1;)
          if (liveIdentity[n] && SameFile(*liveIdentity[n], file.identity)) return live[n];
        return std::nullopt;
      };
      // Whether `file` is one the door had under the board's name after
      // operation `mark`: a file it made, or the board's own as the door
      // wrote into it (by its bytes: a write may leave its time stamp as it was).
      auto writtenAfter = [&](std::size_t mark, const Image& file, std::size_t cut) {
        if (const std::optional<std::size_t> made = madeBy(file, cut)) return namedAfter(*made, file, mark, cut);
        for (std::size_t n = mark + 1; n <= cut; ++n)
          if (live[n] == file.bytes) return true;
        return false;
      };
      std::mt19937 random(7);
      for (std::size_t cut = 0; cut <= ops.size(); ++cut) {
        if (cut > 0) {
          disk.Apply(ops[cut - 1]);
          live.push_back(disk.Live(exitinfo));
          liveIdentity.push_back(disk.LiveIdentity(exitinfo));
        }
        // Everything kept (a kill), nothing kept, mixtures, and last a kill
        // after which the board writes its file anew before the next ledger.
        for (int variant = 0; variant <= variants; ++variant) {
          const bool killed = variant == 0 || variant == variants;
          const std::string why = std::string(b.name) + ", " + c.name + ", cut after operation " + std::to_string(cut) +
                                  ", variant " + std::to_string(variant);
          auto keep = [&]() -> int {
            if (killed) return 1;
            if (variant == 1) return 0;
            return static_cast<int>(random() % 3);
          };
          std::map<std::string, Image> state = disk.AfterACut(keep);
          const auto there = state.find(exitinfo);
          std::optional<std::vector<std::uint8_t>> read;
          if (there != state.end()) read = doorsVersion(there->second, cut).value_or(there->second.bytes);
          if (const std::optional<std::size_t> mark = killed ? std::nullopt : lastMarkKept(cut, state))
            if (there == state.end() || !writtenAfter(*mark, there->second, cut))
              read = live[*mark + 1];  // the file as delivered
          const bool rewritten = variant % 2 == 1 || variant == variants;
          std::optional<int> taken = b.taken(read ? &*read : nullptr);
          // A new file whose bytes the cut lost, which a kill never leaves:
          // the board cannot read it, and reads what the next ledger leaves
          // (below); one that made its file anew in its place took nothing.
          const bool unreadable = !taken;
          ASSERT_TRUE(taken || !killed) << why;
          if (rewritten && unreadable) taken = 0;
          PutFiles(directories, state);
          if (rewritten) {
            std::filesystem::remove(h.BoardFile(b.timeFile));
            if (!b.next.empty()) h.WriteFile(h.BoardFile(b.timeFile), b.next);
            state.erase(exitinfo);  // a new file of the board's own
          }

          DoorHarness replay(FakeFiles::Real);
          replay.door.platform = replay.fake->platform;
          auto platform = MakeFakePlatform(h.work.path.string(), FakeFiles::Real);
          StateFiles files(*platform->files, recorder, state);
          files.afterAPowerCut = !killed;
          replay.door.platform.files = &files;
          { Ledger ledger(replay.door); }
          ++states;

          if (!rewritten && unreadable) {
            // One of the files the door wrote, whole.
            const std::string bytes = h.ReadFile(exitinfo);
            read.emplace(bytes.begin(), bytes.end());
            EXPECT_NE(std::find(live.begin(), live.end(), read), live.end()) << why;
            taken = b.taken(&*read);
            ASSERT_TRUE(taken) << why;
          }
          const int takenFromTheBoard = *taken;
          const std::string after = h.AccountBytes();
          ASSERT_EQ(after.size() % kRecordLength, 0u) << why;
          // The bank: balances, pending prizes and the lottery's pot (10 a
          // ticket sold), less what the casino paid out net, by the log.
          int bankChange = 0;
          const auto records = Records(after);
          for (const AccountRecord& record : records) {
            const std::string name = UpperCase(TrimRight(record.name));
            EXPECT_TRUE(name == "JOHN SMITH" || name == "MARY JONES") << why;
            bankChange += record.balance + record.lotteryWinnings;
          }
          if (!records.empty()) bankChange += 10 * records[0].ticketsSold;
          for (const std::string& line : h.LogLines()) {
            if (line.find(" WON       ") != std::string::npos) bankChange -= 5;
            if (line.find(" LOST      ") != std::string::npos) bankChange += 5;
          }
          bankChange -= 23;
          if (bankChange != takenFromTheBoard) {
            // Only in that moment, and always against the caller: a deposit
            // the board took and the bank never got, or a withdrawal the bank
            // paid and the board never gave.
            EXPECT_TRUE(inAWindow(cut)) << why;
            EXPECT_LT(bankChange, takenFromTheBoard) << why;
            EXPECT_FALSE(killed && afterTheMark(cut)) << why;
            // Where the board kept its file, the file decides: only a file
            // the board made anew leaves the commit unknown.
            EXPECT_TRUE(rewritten) << why;
            ++unknowable;
            ++unknownBy[std::string(b.name) + ", " + c.name + (killed ? " (killed)" : " (power cut)")];
          }
          EXPECT_FALSE(h.JournalToFinish(h.WorkFile("KELVORIN.JNL"))) << why;
          if (!rewritten && bankChange == takenFromTheBoard) {
            // The board's file as it read it (by the name the state gave it).
            std::optional<std::vector<std::uint8_t>> now;
            if (std::filesystem::exists(exitinfo)) {
              const std::string bytes = h.ReadFile(exitinfo);
              now.emplace(bytes.begin(), bytes.end());
            }
            EXPECT_EQ(b.taken(now ? &*now : nullptr), takenFromTheBoard) << why;
          }
          if (rewritten) {
            if (b.next.empty())
              EXPECT_FALSE(std::filesystem::exists(h.BoardFile(b.timeFile))) << why;
            else
              EXPECT_EQ(h.ReadFile(h.BoardFile(b.timeFile)), b.next) << why;
          }
          for (const std::string& line : h.LogLines()) EXPECT_TRUE(line.size() == 10 || line.size() >= 55) << why;
        }
      }
      PutFiles(directories, before);
    }
  std::cout << "crash states: " << states << " built and checked, " << unknowable
            << " in the moment between a delivery and its mark, each with the board's file made anew:\n";
  for (const auto& [what, count] : unknownBy) std::cout << "  " << what << ": " << count << "\n";
}

}  // namespace
}  // namespace kelvorin::testing
