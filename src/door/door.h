#pragma once
// The door's shared ground: the one record of the call and the context that
// every operation works on. Every room above the platform includes it; it
// includes nothing of theirs.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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
  std::int16_t minutesLeft = 0;
  std::int16_t minutesUsed = 0;
  std::string loginTime;
  HandedLine handedLine;
  int node = 0;  // the board's node, where a setting or the drop file says; else 0
};

struct CallState : DropFileFields {
  // From the command line.
  std::string commandLine;
  std::string dataPath;
  std::int16_t houseLimit = 0;
  std::int16_t lotterySize = 0;
  std::int16_t ticketCost = 0;
  std::int32_t lockedBaud = 0;  // 32-bit: /LOCKED38400 and above are real speeds
  bool pcBoardMode = false;     // /PCB14: PCBoard's drop files
  bool lotteryOn = false;
  std::int16_t inactivityLimit = 0;  // seconds
  // Every commit is on the disk before the caller reads "Done!"; a setting
  // turns that off for a bank on a RAM disk.
  bool syncWrites = true;

  // From the drop files: the fields of DropFileFields, and these.
  std::string dropKindName;  // the kind of drop files, as the status bar names it
  // The file the board reads the caller's time back from, as this call was
  // given it and as its own deliveries left it: a file of another identity
  // under its name was made for another call, and is never written.
  std::optional<FileIdentity> boardFileIdentity;
  std::shared_ptr<const DropFileState> dropFiles;
  // Deposits and withdrawals move minutes between the bank and the board's
  // clock: only where the board takes its time back from the door.
  bool depositsOpen = true;
  // The board gives the caller unlimited time (EleBBS's 32767 minutes): a
  // deposit would take nothing from it, so deposits stay closed.
  bool unlimitedTime = false;
  bool localTest = false;  // kelvorin --local: no board takes the time back
  // A local test's caller new to the bank: the record is made by the call's
  // first commit of it, not at the start, so that a look around opens no account.
  bool accountPending = false;
  // The minutes this call's deposits took from the board's time, less
  // those its withdrawals gave back.
  std::int16_t minutesMoved = 0;

  // When the door's call began, by the wall clock.
  std::string startDate;
  int startMinutes = 0;  // since midnight

  // From the call start and the account file.
  std::int32_t baudRate = 0;  // 32-bit: 57600 and 115200 connections are common
  bool ansiOn = false;
  bool ansiClear = false;        // each form feed to the caller is followed by ESC [2J ESC [H
  std::int32_t recordCount = 0;  // 32-bit: a board may serve more than 32767 clients
  std::int32_t clientRecord = 0;
  std::string accountName;
  std::int16_t balance = 0;
  // The caller's balance as last read from or written to the caller's record:
  // log-off adds the call's own change (balance - storedBalance) to what the
  // file holds then. Set only through BalanceFromFile.
  std::int16_t storedBalance = 0;
  std::int16_t ticketsHeld = 0;
  std::int16_t ticketsSold = 0;
  std::int16_t lotteryWinnings = 0;
  std::string promptName;
};

inline Durability DurabilityOf(const CallState& call) {
  return call.syncWrites ? Durability::Synced : Durability::Unsynced;
}

// The caller's balance as the account file now holds it: the call has no
// change of its own pending after this.
inline void BalanceFromFile(CallState& call, std::int16_t balance) {
  call.balance = balance;
  call.storedBalance = balance;
}

// The colours wanted for the next output and those last sent (PC palette).
struct Colours {
  std::int16_t foreColour = 0;
  std::int16_t backColour = 0;
  std::int16_t sentForeColour = 0;
  std::int16_t sentBackColour = 0;
};

// What the minute count, the carrier watch and the inactivity limit remember.
struct Watch {
  int lastMinute = -1;                     // minute of the day last counted; -1 before the first
  int lastSecond = 0;                      // and the second within it
  std::chrono::milliseconds lastCount{0};  // the steady clock at that count
  std::string countedTime;                 // HH:MM:SS and the date of the last look at the clock:
  std::string countedDate;                 // the minutes are charged up to here
  std::uint8_t modemStatus = 0;
  std::chrono::milliseconds lastKey{0};  // the call's start, then the last key returned
  bool endRequestHandled = false;        // a board's SIGHUP or SIGTERM has begun the end
  std::string typedAhead;                // a key read while looking for a key sequence
};

// The local output window, 0-based and inclusive.
struct LocalWindow {
  std::uint8_t left = 0;
  std::uint8_t top = 0;
  std::uint8_t right = 79;
  std::uint8_t bottom = 24;
};

// The bank's files kept open for a run (store/kept_files.h).
struct KeptFiles;

struct Door {
  CallState call;
  Colours colours;
  Watch watch;
  LocalWindow window;
  Platform platform;
  // The sysop runs the documentation or the editor: no caller, no line.
  bool sysopMode = false;
  std::shared_ptr<KeptFiles> keptFiles;  // while the run keeps them
};

}  // namespace kelvorin
