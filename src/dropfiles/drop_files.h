#pragma once
// The board's drop files: what the caller and the board are, read at the
// call's start, and the caller's new time written back at its end. The
// room knows only files and the call's record.

#include "door/door.h"
#include "platform/open_file.h"

namespace kelvorin {

// The drop files, found in the data path whatever the case of their names.
constexpr const char* kDorinfoName = "DORINFO1.DEF";
constexpr const char* kExitinfoName = "EXITINFO.BBS";
constexpr const char* kPcboardSysName = "PCBOARD.SYS";
constexpr const char* kPcboardDatName = "PCBOARD.DAT";

constexpr int kExitinfoLength = 453;
constexpr int kPcboardSysLength = 128;

// Fills the caller, board and connection fields of CallState from the drop
// files of the board kind the command line names.
void ReadDropFiles(Door& door);
void ReadDorinfo(Door& door);
void ReadPcboardSys(Door& door);
void ReadPcboardDat(Door& door);

// The board's drop file as it is to carry the caller's new time, given the
// minutes left and used today: EXITINFO.BBS with its two fields, or
// PCBOARD.SYS with its three, every other byte as the board wrote it.
FileUpdate BoardTimeFor(Door& door, std::int16_t minutesLeft, std::int16_t minutesUsed);

// Gives the board the caller's new time from the call's figures, in one step.
void WriteBackBoardTime(Door& door);

}  // namespace kelvorin
