#pragma once
// The board's drop files: what the caller and the board are, read at the
// call's start, and the caller's new time written back at its end. The
// room knows only files, the call's record and the board's settings.

#include <optional>

#include "door/door.h"
#include "door/settings.h"
#include "platform/open_file.h"

namespace kelvorin {

// The drop files, found in the data path whatever the case of their names.
constexpr const char* kDorinfoName = "DORINFO1.DEF";
constexpr const char* kExitinfoName = "EXITINFO.BBS";
constexpr const char* kPcboardSysName = "PCBOARD.SYS";
constexpr const char* kPcboardDatName = "PCBOARD.DAT";
constexpr const char* kDoor32Name = "DOOR32.SYS";
constexpr const char* kDoorSysName = "DOOR.SYS";

constexpr int kExitinfoLength = 453;
// An EXITINFO.BBS this long or longer is laid out as RemoteAccess 2.x (and
// EleBBS) write it; a shorter one as QuickBBS does.
constexpr int kRemoteAccessExitinfoLength = 2363;
constexpr int kPcboardSysLength = 128;

// Fills the caller, board and connection fields of CallState from the drop
// files: PCBoard's with /PCB14, else the kind the setting names, else the
// first kind found in the data path, in this order: EXITINFO.BBS with a
// DORINFOx.DEF, DOOR32.SYS, DOOR.SYS, a DORINFOx.DEF alone.
void ReadDropFiles(Door& door);
void ReadDorinfo(Door& door);
void ReadPcboardSys(Door& door);
void ReadPcboardDat(Door& door);
void ReadDoor32(Door& door);
void ReadDoorSys(Door& door);

// KELVORIN.RES beside the drop file, for a script of the board: lines of
// name=value that say whose call it was (name, kind), the minutes its
// deposits and withdrawals moved from the board's time into the bank, net
// (moved), and the minutes left and used today (left, used).
constexpr const char* kResultName = "KELVORIN.RES";

// The files that give the board the caller's new time, given the minutes
// left, used today and moved into the bank. The carrier is the one the
// board takes the time from: its drop file (EXITINFO.BBS with its two
// fields, PCBOARD.SYS with its three, Maximus's record with one, every
// other byte as the board wrote it), or the call's result where no drop
// file carries the time back or a script of the board reads the result
// (Synchronet's companion). The report, when there is one, only tells.
struct BoardTime {
  FileUpdate carrier;
  std::optional<FileUpdate> report;
};
BoardTime BoardTimeFor(Door& door, std::int16_t minutesLeft, std::int16_t minutesUsed, std::int16_t moved);

// Gives the board the caller's new time from the call's figures, in one
// step, and puts the call's result beside it.
void WriteBackBoardTime(Door& door);

}  // namespace kelvorin
