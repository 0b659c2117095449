#pragma once
// What the run was started with: the command line's switches, the settings
// that stand beside them, and when the call began. Written once, as the run
// starts (call/start_up.cpp and call/call_start.cpp); read-only after.

#include <cstdint>
#include <string>

#include "door/settings.h"
#include "platform/open_file.h"

namespace kelvorin {

struct Switches {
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
  bool localTest = false;  // kelvorin --local: no board takes the time back
  // Where the board started the door (a full name), when the bank's files
  // are in a directory of their own: the board's relative paths are taken
  // there. Empty when the door works where it started.
  std::string startDirectory;
  // Where the callers' bulletin is written: kelvorin BULLETIN's directory,
  // else KELVORIN_BULLETIN's after each call; empty for none.
  std::string bulletinDirectory;
  Settings settings;

  // When the door's call began, by the wall clock.
  std::string startDate;
  int startMinutes = 0;  // since midnight
};

inline Durability DurabilityOf(const Switches& switches) {
  return switches.syncWrites ? Durability::Synced : Durability::Unsynced;
}

}  // namespace kelvorin
