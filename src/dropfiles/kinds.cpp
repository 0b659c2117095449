// The table of the kinds of drop files: the order the door looks for them
// in, the names a setting gives them, their readers, and how each gives the
// board its time back.
#include "dropfiles/kinds.h"

#include <iterator>

namespace kelvorin {

namespace {

const DropKindRow kRows[] = {
    {DropKind::QuickBbs,
     "QuickBBS 2.0x",
     {"QUICKBBS", "EXITINFO"},
     "EXITINFO.BBS",
     true,
     true,
     ReadQuickbbs,
     QuickbbsTime},
    {DropKind::Door32, "DOOR32.SYS", {"DOOR32", nullptr}, "DOOR32.SYS", true, false, ReadDoor32, nullptr},
    {DropKind::DoorSys, "DOOR.SYS", {"DOORSYS", "DOOR"}, "DOOR.SYS", true, false, ReadDoorSys, nullptr},
    {DropKind::Dorinfo, "DORINFO1.DEF", {"DORINFO", nullptr}, nullptr, true, true, ReadDorinfo, nullptr},
    // Only chosen, by /PCB14 or a name.
    {DropKind::PcBoard, "PCBoard 14.x", {"PCBOARD", nullptr}, "PCBOARD.SYS", false, false, ReadPcboard, PcboardTime},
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
