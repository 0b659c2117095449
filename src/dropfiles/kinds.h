#pragma once
// Inside the drop-file room: the kinds of drop files, one file each
// (quickbbs.cpp, pcboard.cpp, door32.cpp, door_sys.cpp, dorinfo.cpp), and
// the table that lists them (kinds.cpp); beside them Maximus's user record
// and the call's result, which any kind may have.
//
// A new kind is one file with its reader (and its writer, when the board
// takes the time back from it), its enumerator here and its row in the
// table.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "door/delivery.h"
#include "dropfiles/board_call.h"
#include "platform/open_file.h"

namespace kelvorin {

enum class DropKind : std::uint8_t {
  QuickBbs,  // EXITINFO.BBS with DORINFO1.DEF or DORINFOx.DEF (RemoteAccess's layout too)
  PcBoard,   // PCBOARD.SYS with PCBOARD.DAT
  Door32,    // DOOR32.SYS
  DoorSys,   // DOOR.SYS, 52 lines or the first 31
  Dorinfo,   // a DORINFOx.DEF alone
};

// What EleBBS gives a caller whose level has no time limit.
constexpr std::int16_t kUnlimitedMinutes = 32767;

// What a kind keeps of its own from reading the call to writing its time
// back (a layout, a record's place); each kind's file defines its own.
struct KindState {
  virtual ~KindState() = default;
  // The file of the kind that the board reads the time back from, as the
  // call was given it.
  std::optional<FileIdentity> identity;
};

// What a kind's reader found: what the drop files said, and what it keeps.
struct DropFileData : DropFileFields {
  std::string title;  // the kind as the status bar names it; empty: the row's
  std::shared_ptr<const KindState> state;
};

// The files the choice found for a call.
struct FoundFiles {
  DropKind kind = DropKind::QuickBbs;
  // The node's DORINFOx.DEF, for the kinds that read one: DORINFO1.DEF
  // when none is there, so that its absence is the error reported.
  std::string dorinfoName = "DORINFO1.DEF";
  FoundFiles() = default;
  explicit FoundFiles(DropKind k) : kind(k) {}
  FoundFiles(DropKind k, std::string dorinfo) : kind(k), dorinfoName(std::move(dorinfo)) {}
};

// The figures the board gets back.
struct BoardFigures {
  std::int16_t minutesLeft = 0;
  std::int16_t minutesUsed = 0;
  std::int16_t moved = 0;  // from the board's time into the bank, net, this call
};

using DropFileReader = DropFileData (*)(BoardFiles drop, const FoundFiles& found);
// The board's drop file with the caller's new time; `state` is what the
// kind's reader kept, nullptr when the call's drop files were not read.
using BoardTimeWriter = FileUpdate (*)(BoardFiles drop, const KindState* state, const BoardFigures& figures);

struct DropKindRow {
  DropKind kind;
  const char* title;     // as the status bar names the kind
  const char* words[2];  // what a setting may call it besides its file's name; nullptr after the last
  // The file that names it and, when it is looked for, shows it is there;
  // nullptr for the node's DORINFOx.DEF.
  const char* file;
  bool lookedFor;     // found in the data path unasked; else only chosen
  bool readsDorinfo;  // reads the node's DORINFOx.DEF, which must be there too
  DropFileReader read;
  // How the time goes back: the board reads this kind's drop file back
  // (not under Synchronet, which reads none); nullptr where it takes no
  // time from it.
  BoardTimeWriter writeTime;
};

// Every kind, in the order the door looks for their files.
const DropKindRow* DropKindRows(std::size_t& count);
const DropKindRow& RowOf(DropKind kind);

// What the room keeps for the call between its start and its end.
struct DropFileState {
  DropKind kind = DropKind::QuickBbs;
  std::shared_ptr<const KindState> kindState;
  // Maximus's copy of the caller's user record, when a setting names it and
  // it is the caller's: it carries the time back where the kind does not.
  std::shared_ptr<const KindState> maximus;
  // WWIV's user record of the caller, when chain.txt leads to it.
  std::shared_ptr<const KindState> wwiv;
  // The board takes the time back from the call's result, not from its drop
  // file: a script of the board (Synchronet's companion) reads it.
  bool resultCarriesTime = false;
};

// The readers and writers, each in its kind's file.
DropFileData ReadQuickbbs(BoardFiles drop, const FoundFiles& found);
FileUpdate QuickbbsTime(BoardFiles drop, const KindState* state, const BoardFigures& figures);
// Whether EXITINFO.BBS is in RemoteAccess's layout, as EleBBS writes it.
bool InRemoteAccessLayout(const KindState* state);
DropFileData ReadPcboard(BoardFiles drop, const FoundFiles& found);
FileUpdate PcboardTime(BoardFiles drop, const KindState* state, const BoardFigures& figures);
DropFileData ReadDoor32(BoardFiles drop, const FoundFiles& found);
DropFileData ReadDoorSys(BoardFiles drop, const FoundFiles& found);
DropFileData ReadDorinfo(BoardFiles drop, const FoundFiles& found);

// DORINFOx.DEF, which the QuickBBS kind reads too: the node's own when the
// board says which node this is, else DORINFO1.DEF, else the first other
// one there; empty when there is none.
std::string ChosenDorinfo(BoardFiles drop);
// The node's number as the board gives it: the sysop's setting, or
// Synchronet's; 0 when neither says.
int NodeNumber(BoardFiles drop);
// A name of the form DORINFOx.DEF, in any case.
bool IsDorinfoName(const std::string& name);

// Maximus's user record (maximus.cpp): the caller's, or nullptr.
std::shared_ptr<const KindState> FindMaximusRecord(BoardFiles drop);
FileUpdate MaximusTime(BoardFiles drop, const KindState& record, const BoardFigures& figures);

// WWIV's user record (wwiv.cpp): the caller's, or nullptr.
std::shared_ptr<const KindState> FindWwivRecord(BoardFiles drop);
FileUpdate WwivTime(BoardFiles drop, const KindState& record, const BoardFigures& figures);

// The call's result and Synchronet's companion (call_result.cpp).
constexpr const char* kResultName = "KELVORIN.RES";
// Synchronet leaves SBBSNODE and SBBSCTRL in a door's environment.
bool UnderSynchronet(BoardFiles drop);
// Whether Synchronet's companion runs this call, and so takes the caller's
// time back from the call's result; and whether it says that the caller is
// exempt from the board's time limit, which no deposit could take from.
// Once a call: takes the companion's token away.
struct CompanionRun {
  bool runs = false;
  bool exempt = false;
};
CompanionRun RunByTheCompanion(BoardFiles drop);
FileUpdate CallResult(const BoardFiles& drop, const BoardFigures& figures, const std::string& kindName);

// The choice of the call's files (choice.cpp).
FoundFiles ChooseDropFiles(BoardFiles drop);

// The kind of the call's drop files.
DropKind KindOf(const BoardFiles& drop);

}  // namespace kelvorin
