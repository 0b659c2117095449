#pragma once
// The machine as the door sees it: one narrow interface per service. The
// POSIX side (posix_*.cpp, one file per service) serves a real run; the
// tests bring a fake side of their own. Every failure is thrown as a numbered RunTimeError.
// The platform room knows nothing of the door: only errors/ is below it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace kelvorin {

enum class FileAccess {
  Read,             // an existing file, read only
  ReadWrite,        // random access; a missing file is created
  ReadWriteNoLink,  // as ReadWrite, never through a link: error 75 for one
  Create,           // written from the start; emptied or created
  Append,           // every write goes to the end; created when missing
  CreateNew,        // a new file under the name as spelled; error 58 when the name is taken, by a link too
};

// Which file an open handle is, whatever name it has now or had, and as it
// was last written: a file made anew under a freed inode's number, or one
// written since, is another.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified = 0;  // nanoseconds
  bool operator==(const FileIdentity&) const = default;
};

// Whether two identities are of one file (its device and inode), whatever
// was written to it between them.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

// What a watch on a directory saw: the names made, renamed or removed
// there, and those whose file was written (by any process: a watched file
// at each write, any other when its writer closed it). Not complete where
// some may have gone unreported, which includes every time after the
// directory itself went.
struct DirectoryChanges {
  bool complete = false;
  std::vector<std::string> named;
  std::vector<std::string> written;
};

// Names are resolved without regard to letter case, "\" and "/" both
// separating components; a relative name is taken in the working directory.
// Only regular files are opened: a directory, a FIFO or a device where a
// file should be is error 75, and opening never waits.
class Files {
 public:
  virtual ~Files() = default;
  virtual int Open(const std::string& name, FileAccess access) = 0;
  virtual void Close(int handle) = 0;
  virtual std::int64_t Length(int handle) = 0;
  // Reads up to bytes.size() bytes; fewer only at the end of the file.
  virtual std::size_t ReadAt(int handle, std::int64_t offset, std::span<std::uint8_t> bytes) = 0;
  virtual void WriteAt(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) = 0;
  virtual void Resize(int handle, std::int64_t length) = 0;
  // A whole-file lock of the BSD kind (flock), exclusive, as other programs
  // take it on their own files: waited for, and held until the handle
  // closes. It and the byte-range locks below never wait for each other.
  virtual void LockWholeFile(int handle) = 0;
  // Byte-range locks held by this open file; length 0 means to the end.
  virtual void Lock(int handle, std::int64_t offset, std::int64_t length, bool exclusive) = 0;
  virtual void Unlock(int handle, std::int64_t offset, std::int64_t length) = 0;
  // The length of a regular file; nullopt when there is none by that name.
  // Creates and opens nothing.
  virtual std::optional<std::int64_t> Size(const std::string& name) = 0;
  // As Size, for a name that the door alone makes and always spells the same
  // way (its journal): no directory is searched for another spelling, and a
  // link there is no file.
  virtual std::optional<std::int64_t> SizeAsSpelled(const std::string& name) = 0;
  virtual void Remove(const std::string& name) = 0;
  // Puts `from` in the place of `to` in one step.
  virtual void Replace(const std::string& from, const std::string& to) = 0;
  // As Replace, while the file under `to`, found as IdentityOf finds it,
  // is `expected`; false, and nothing renamed, when it is not.
  virtual bool ReplaceIfStill(const std::string& from, const std::string& to, const FileIdentity& expected) {
    if (IdentityOf(to) != expected) return false;
    Replace(from, to);
    return true;
  }
  virtual FileIdentity Identity(int handle) = 0;
  // The identity of the regular file under `name`, found as Size finds it;
  // nullopt when there is none. Opens nothing.
  virtual std::optional<FileIdentity> IdentityOf(const std::string& name) = 0;
  // Whether the regular file under `name`, found as Size finds it, is the
  // open file `handle` (its device and inode): one look at the name, whose
  // status then serves the handle's Length and Identity as fresh.
  virtual bool StillNamed(const std::string& name, int handle) = 0;
  // As StillNamed, and the name is the file's only one: no symbolic link
  // leads to it there, and it has no other name (a hard link) through
  // which it could be written unseen by a watch on this name's directory.
  virtual bool SoleName(const std::string& /*name*/, int /*handle*/) { return false; }
  // What was written to the open file is on the disk when this returns.
  virtual void Sync(int handle) = 0;
  // A name made, renamed or removed in the directory that holds `name` is
  // on the disk when this returns.
  virtual void SyncDirectoryOf(const std::string& name) = 0;
  // Names the machine's run since it started. Until it changes, what was
  // written and not synced reads as written; a power cut or a crash starts
  // another run, after which such a write may be gone, whole or in part.
  // Empty when the system does not say: every run may then be another.
  virtual std::string BootId() = 0;
  // Why `name` is not there, for the sysop: the directory that cannot be
  // read or reached, with the system's reason, or where it was looked for.
  virtual std::string WhyMissing(const std::string& name) { return "cannot find " + name; }
  // `name` as a path from the root, which names the same file whatever
  // WorkIn does later.
  virtual std::string FullName(const std::string& name) = 0;
  // Relative names are taken in `directory` from here on. Error 76, and
  // nothing changed, when it is no directory.
  virtual void WorkIn(const std::string& directory) = 0;
};

// A watch on the directory that holds the bank's files: what any process
// does there from the moment it is made, heard without a look at any file.
class DirectoryWatch {
 public:
  virtual ~DirectoryWatch() = default;
  // A watch on the directory that holds `name` (taken as Files takes it,
  // as spelled); -1 where the system cannot report it all (a network file
  // system, whose other machines it never hears from).
  virtual int WatchDirectoryOf(const std::string& name) = 0;
  // The watch also reports each write to the file now under `name`, in
  // its directory, as it happens (other files' writes are reported when a
  // process that wrote them closes them); false where it cannot.
  virtual bool WatchWrites(int watch, const std::string& name) = 0;
  // What happened there since the watch was made or last asked.
  virtual DirectoryChanges ChangesSince(int watch) = 0;
  virtual void StopWatching(int watch) = 0;
  // Relative names are taken in `directory` (a full name, as
  // Files::FullName gives it) from here on, as the files take them.
  virtual void WorkIn(const std::string& directory) = 0;
};

// Where the caller's line is, as the door chose it: a device (a serial
// port), the process's standard input and output, or a descriptor that is
// already open (a socket the board handed over); telnet spoken on it or not.
struct LineChoice {
  enum class Kind { Device, Stdio, Descriptor };
  Kind kind = Kind::Device;
  std::string device;
  int descriptor = -1;
  bool telnet = false;
  bool rtsCts = false;        // hardware flow control on a device
  std::int32_t baudRate = 0;  // a device's speed
};

// The caller's line: a serial port, a socket or a terminal.
class Line {
 public:
  virtual ~Line() = default;
  // Opens the line chosen; error 68 when it is not there or cannot be opened.
  virtual void Open(const LineChoice& choice) = 0;
  virtual void Write(std::string_view bytes) = 0;
  virtual int Waiting() = 0;
  virtual std::uint8_t Read() = 0;
  // The UART's modem-status byte (DCD 0x80, RI 0x40, DSR 0x20, CTS 0x10).
  virtual std::uint8_t ModemStatus() = 0;
  // True once the other end has gone (closed, hung up).
  virtual bool Gone() = 0;
  virtual void Close() = 0;
};

// The sysop's keyboard: "" (nothing), one byte, or NUL + a PC scan code.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual std::string Poll() = 0;
};

// The date and the time of day of one reading of the clock: read apart,
// the two could fall either side of midnight.
struct ClockReading {
  std::string date;  // MM-DD-YYYY
  std::string time;  // HH:MM:SS
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string Date() = 0;  // MM-DD-YYYY
  virtual std::string Time() = 0;  // HH:MM:SS
  virtual ClockReading DateAndTime() = 0;
  virtual std::int32_t SecondsSinceMidnight() = 0;
  // A steady count from an arbitrary start, for measuring intervals.
  virtual std::chrono::milliseconds Monotonic() = 0;
};

// What may end a wait before its time is up.
enum class Wake {
  Never,        // only a board's SIGHUP or SIGTERM
  OnKey,        // also a key on the sysop's keyboard
  OnKeyOrLine,  // also a byte from the caller, or the caller's line going
};

// The one place the door waits: until the time is up or, as `wake` says, a
// key, a byte from the line or a board's signal arrives (the key or byte
// stays to be read). The sysop's screen is kept current meanwhile.
class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual void Wait(std::chrono::microseconds duration, Wake wake) = 0;
};

class Random {
 public:
  virtual ~Random() = default;
  virtual double Next() = 0;  // uniform in [0, 1)
  virtual void Reseed(std::int32_t seed) = 0;
};

// What an open descriptor of the process is.
enum class DescriptorKind { Closed, Socket, Terminal, Other };

class Process {
 public:
  virtual ~Process() = default;
  // SIGHUP or SIGTERM arrived: the board wants the line back.
  virtual bool EndRequested() = 0;
  // True when the local screen is shown on a terminal.
  virtual bool ScreenShown() = 0;
  // Text for standard error.
  virtual void WriteError(std::string_view text) = 0;
  // True when standard error is the caller's own line: the caller is on
  // standard input and output, and standard error is that same file.
  virtual bool ErrorsReachTheCaller() = 0;
  // Appends a report to the log file `path`; to the system log when the
  // path is empty or the file cannot be written.
  virtual void WriteToLog(std::string_view text, const std::string& path) = 0;
  // The caller is on standard input and output: the sysop's screen cannot
  // be there.
  virtual void CallerIsOnStandardIo() = 0;
  // True when standard input is a socket or a pipe, as boards hand a
  // native door its caller.
  virtual bool StandardInputIsSocketOrPipe() = 0;
  virtual DescriptorKind KindOfDescriptor(int descriptor) = 0;
  // Text for standard output, in code page 437 (shown there as UTF-8).
  virtual void WriteOutput(std::string_view text) = 0;
  // A setting from the environment; nullopt when it is not set at all.
  virtual std::optional<std::string> Setting(const std::string& name) = 0;
  // A new directory of the process's own, for files no one else is to see;
  // its path, absolute. Removed, with the files in it, by the second.
  virtual std::string MakeScratchDirectory() = 0;
  virtual void RemoveScratchDirectory(const std::string& path) = 0;
};

struct Platform {
  Files* files = nullptr;
  Line* line = nullptr;
  Screen* screen = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  Waiter* waiter = nullptr;
  Random* random = nullptr;
  Process* process = nullptr;
  DirectoryWatch* watch = nullptr;  // none: every ledger looks at the files
};

}  // namespace kelvorin
