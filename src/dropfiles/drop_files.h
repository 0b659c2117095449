#pragma once
// The board's drop files: what the caller and the board are, read at the
// call's start, and the caller's new time written back at its end. The
// room knows only files and the call's record.

#include "door/door.h"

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

// Gives the board the caller's new time limit.
void WriteBackBoardTime(Door& door);

}  // namespace kelvorin
