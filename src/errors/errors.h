#pragma once
// The errors room is a leaf: it defines how control leaves an operation other
// than by returning, and the numbers and texts of the run-time errors. It
// includes nothing of the door's.
//
// RunTimeError is a numbered failure (the numbers of ErrorText). Local traps
// catch it; every other one reaches the trap in RunProgram.
//
// EndOfCall is thrown by the terminal's watch when the call must end in order
// (time limit, hang-up, the sysop's ESC, inactivity), saying why; call/
// answers it with the farewell and LogOff. It is the only end that unwinds:
// every orderly end of the program returns its exit code.

#include <string>
#include <utility>

namespace kelvorin {

// The run-time error numbers the door raises or compares; ErrorText holds
// the text of every number.
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kProgrammerError = 51;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;  // the caller's line failed: a hang-up
inline constexpr int kDiskFull = 61;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kDamagedAccountFile = 78;
// Two drop files of one call name two different callers.
inline constexpr int kDropFilesDisagree = 79;
// A drop file's figure that is none: minutes that are no number or fewer
// than none, a log-on that is no time of day.
inline constexpr int kDropFileFigure = 80;

struct RunTimeError {
  int code;
  // For the sysop, where it is known: the file or directory and the
  // system's own reason ("cannot read /srv/bbs/node1/EXITINFO.BBS:
  // Permission denied").
  std::string cause = {};
};

// Why a call ends before the caller quits.
enum class EndReason {
  Quit,        // the caller chose to leave
  TimeUp,      // the minutes left reached 0
  HungUp,      // the caller's line is gone, or the board wants it back
  SysopEnded,  // the sysop's ESC, or the board's signal in a local call
  Inactive,    // no key within the inactivity limit
};

struct EndOfCall {
  EndReason reason;
};

[[noreturn]] inline void Raise(int code) { throw RunTimeError{code}; }
[[noreturn]] inline void Raise(int code, std::string cause) { throw RunTimeError{code, std::move(cause)}; }

}  // namespace kelvorin
