#pragma once
// What the board's drop files said of the call, and what the drop-file room
// works with: the one record it writes (as it reads the drop files) and the
// values and services it is given.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "door/call_time.h"
#include "door/switches.h"
#include "platform/open_file.h"
#include "platform/platform.h"

namespace kelvorin {

// What the drop-file room keeps for the call from reading its drop files to
// giving the board its time back; defined there, opaque to every other room.
struct DropFileState;

// A line that the board handed the door already open (DOOR32.SYS): a
// telnet socket, a serial port's descriptor, or standard input and output.
struct HandedLine {
  enum class Kind {
    None,
    Telnet,  // a socket to the caller: the door speaks telnet on it
    Socket,  // a socket whose board speaks telnet to the caller itself: plain data
    Serial,
    Stdio,
    // WWIV off Windows: standard I/O when that is a terminal or a socket,
    // else the handle when it is a socket (telnet).
    StdioOrTelnet,
  };
  Kind kind = Kind::None;
  int descriptor = -1;
};

// What the drop files say of the caller, the board and the line.
struct DropFileFields {
  std::string callerName;
  std::string callerFirstName;
  std::string callerLastName;
  std::string boardName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string comPortDigit;
  std::string baudText;
  std::int16_t graphicsFlag = 0;
  std::int16_t minutesLeft = 0;  // as the call's time begins (door/call_time.h)
  std::int16_t minutesUsed = 0;
  std::string loginTime;
  HandedLine handedLine;
  int node = 0;  // the board's node, where a setting or the drop file says; else 0
};

// The call as the drop files gave it: written by the command line's data
// path and by ReadDropFiles alone, read by every room after.
struct BoardCall : DropFileFields {
  // The drop files' directory, with its separator; a data path that named
  // a drop file itself becomes that file's directory.
  std::string dataPath;
  std::string dropKindName;  // the kind of drop files, as the status bar names it
  std::shared_ptr<const DropFileState> dropFiles;
  // Deposits and withdrawals move minutes between the bank and the board's
  // clock: only where the board takes its time back from the door.
  bool depositsOpen = true;
  // The board gives the caller unlimited time (EleBBS's 32767 minutes): a
  // deposit would take nothing from it, so deposits stay closed.
  bool unlimitedTime = false;
  // Minutes a deposit leaves on hand at least: WWIV hangs up a caller it
  // finds at none after the door.
  std::int16_t depositMargin = 0;
};

// What the drop-file room is given for a call.
struct BoardFiles {
  Platform platform;
  const Switches& switches;
  BoardCall& board;
  // The file the board reads the caller's time back from, as this call was
  // given it and as its own deliveries left it: a file of another identity
  // under its name was made for another call, and is never written.
  std::optional<FileIdentity>& boardFileIdentity;
  const CallTime& time;
  // The time of day and the date up to which the terminal's watch has
  // charged the call's minutes ("" before its first count).
  const std::string& countedTime;
  const std::string& countedDate;
};

}  // namespace kelvorin
