// The table of the kinds of drop files: the order the door looks for them
// in, the names a setting gives them, their readers, and how each gives the
// board its time back.
#include "dropfiles/kinds.h"

#include <iterator>

namespace kelvorin {

namespace {

const DropKindRow kRows[] = {
    {.kind = DropKind::QuickBbs,
     .title = "QuickBBS 2.0x",
     .words = {"QUICKBBS", "EXITINFO"},
     .file = "EXITINFO.BBS",
     .lookedFor = true,
     .readsDorinfo = true,
     .read = ReadQuickbbs,
     .writeTime = QuickbbsTime},
    {.kind = DropKind::Door32,
     .title = "DOOR32.SYS",
     .words = {"DOOR32", nullptr},
     .file = "DOOR32.SYS",
     .lookedFor = true,
     .readsDorinfo = false,
     .read = ReadDoor32,
     .writeTime = nullptr},
    {.kind = DropKind::DoorSys,
     .title = "DOOR.SYS",
     .words = {"DOORSYS", "DOOR"},
     .file = "DOOR.SYS",
     .lookedFor = true,
     .readsDorinfo = false,
     .read = ReadDoorSys,
     .writeTime = nullptr},
    {.kind = DropKind::Dorinfo,
     .title = "DORINFO1.DEF",
     .words = {"DORINFO", nullptr},
     .file = nullptr,
     .lookedFor = true,
     .readsDorinfo = true,
     .read = ReadDorinfo,
     .writeTime = nullptr},
    // Only chosen, by /PCB14 or a name.
    {.kind = DropKind::PcBoard,
     .title = "PCBoard 14.x",
     .words = {"PCBOARD", nullptr},
     .file = "PCBOARD.SYS",
     .lookedFor = false,
     .readsDorinfo = false,
     .read = ReadPcboard,
     .writeTime = PcboardTime},
};

}  // namespace

const DropKindRow* DropKindRows(std::size_t& count) {
  count = std::size(kRows);
  return kRows;
}

const DropKindRow& RowOf(DropKind kind) {
  for (const DropKindRow& row : kRows)
    if (row.kind == kind) return row;
  return kRows[0];
}

}  // namespace kelvorin
