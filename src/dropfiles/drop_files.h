#pragma once
// The board's drop files: what the caller and the board are, read at the
// call's start, and the caller's new time given back at its end. The room
// knows only files, the call's record and the board's settings; each kind
// of drop files has its own file here (see kinds.h).

#include <cstdint>
#include <optional>

#include "door/delivery.h"
#include "dropfiles/board_call.h"
#include "platform/open_file.h"

namespace kelvorin {

// Fills the caller, board and connection fields of the BoardCall from the drop
// files: PCBoard's with /PCB14, else the kind the data path or the setting
// names, else the first kind found in the data path, in this order:
// EXITINFO.BBS with a DORINFOx.DEF, DOOR32.SYS, DOOR.SYS, a DORINFOx.DEF
// alone.
void ReadDropFiles(BoardFiles drop);

// Whether the board is one of today's: its drop files are of the kinds
// today's boards write (DOOR32.SYS, DOOR.SYS, a DORINFOx.DEF alone), or it
// is Synchronet. Their callers' terminals ignore a form feed.
bool BoardOfToday(BoardFiles drop);

// Whether the board drops its drop file when the caller hangs up, and
// reads nothing the door wrote: EleBBS (the RemoteAccess layout) saves the
// user record it held before the door, then erases EXITINFO.BBS.
bool BoardDropsItsFileOnHangUp(const BoardFiles& drop);

// The files that give the board the caller's new time, given the minutes
// left, used today and moved into the bank. The carrier is the one the
// board takes the time from: its drop file (EXITINFO.BBS with its two
// fields, PCBOARD.SYS with its three, Maximus's record with one, every
// other byte as the board wrote it), or the call's result, KELVORIN.RES
// beside the drop file, where no drop file carries the time back or a
// script of the board reads the result (Synchronet's companion). The
// report, when there is one, only tells. The result holds lines of
// name=value that say whose call it was (name, kind), the minutes its
// deposits and withdrawals moved from the board's time into the bank, net
// (moved), and the minutes left and used today (left, used).
struct BoardTime {
  FileUpdate carrier;
  std::optional<FileUpdate> report;
};
BoardTime BoardTimeFor(BoardFiles drop, std::int16_t minutesLeft, std::int16_t minutesUsed, std::int16_t moved);

// The call's result alone, KELVORIN.RES, with these figures.
FileUpdate CallResultFor(BoardFiles drop, std::int16_t minutesLeft, std::int16_t minutesUsed, std::int16_t moved);

// Gives the board the caller's new time from the call's figures, in one
// step, and puts the call's result beside it. EleBBS's file (RemoteAccess
// 2.x's layout) is left as the board wrote it by a call that moved nothing.
void WriteBackBoardTime(BoardFiles drop);

}  // namespace kelvorin
