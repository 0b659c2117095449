#include "dropfiles/drop_files.h"

#include "door/delivery.h"
#include "door/numbers.h"
#include "door/report.h"
#include "door/settings.h"
#include "door/text.h"
#include "dropfiles/kinds.h"

namespace kelvorin {

namespace {

// The board takes the caller's time back from its drop file: a kind that
// the board reads back, not under Synchronet, or Maximus's record.
bool DropFileCarriesTime(Door& door, const DropFileState& state) {
  if (state.maximus) return true;
  return RowOf(state.kind).writeTime != nullptr && !UnderSynchronet(door);
}

DropFileState StateOfKind(DropKind kind) {
  DropFileState state;
  state.kind = kind;
  return state;
}

// A call whose drop files were not read is QuickBBS's, or PCBoard's with /PCB14.
const DropFileState& StateOf(const CallState& call) {
  static const DropFileState quickbbs = StateOfKind(DropKind::QuickBbs);
  static const DropFileState pcboard = StateOfKind(DropKind::PcBoard);
  if (call.dropFiles) return *call.dropFiles;
  return call.pcBoardMode ? pcboard : quickbbs;
}

// The board's drop file with the caller's new time; nothing for a kind the
// board reads no time back from.
std::optional<FileUpdate> DropFileTime(Door& door, const DropFileState& state, const BoardFigures& figures) {
  const DropKindRow& row = RowOf(state.kind);
  if (row.writeTime) return row.writeTime(door, state.kindState.get(), figures);
  if (state.maximus) return MaximusTime(door, *state.maximus, figures);
  return std::nullopt;
}

}  // namespace

DropKind KindOf(const CallState& call) { return StateOf(call).kind; }

void ReadDropFiles(Door& door) {
  CallState& call = door.call;
  call.minutesMoved = 0;
  const FoundFiles found = ChooseDropFiles(door);
  const DropKindRow& row = RowOf(found.kind);
  DropFileData data = row.read(door, found);
  auto state = std::make_shared<DropFileState>();
  state->kind = found.kind;
  state->kindState = std::move(data.state);
  call.dropKindName = data.title.empty() ? row.title : data.title;
  static_cast<DropFileFields&>(call) = static_cast<DropFileFields&&>(data);
  if (const int node = NodeNumber(door); node > 0) call.node = node;
  state->maximus = FindMaximusRecord(door);
  const CompanionRun companion = RunByTheCompanion(door);
  state->resultCarriesTime = companion.runs && !companion.exempt;
  const KindState* carrier = row.writeTime ? state->kindState.get() : state->maximus.get();
  call.boardFileIdentity = carrier != nullptr ? carrier->identity : std::nullopt;
  call.dropFiles = state;
  call.depositsOpen = DropFileCarriesTime(door, *state) || state->resultCarriesTime ||
                      UpperCase(door.platform.process->Setting(kOpenDepositsSetting).value_or("")) == "OPEN";
  if (call.localTest) call.depositsOpen = false;
  // A board's unlimited time is no overflow: the call runs, and its
  // caller's deposits stay closed.
  // A caller exempt from Synchronet's time limit keeps the per-call limit
  // whatever is deposited: for a deposit's purpose, unlimited too (the
  // companion has said so in the board's log).
  const bool unlimited = call.minutesLeft >= kUnlimitedMinutes;
  call.unlimitedTime = unlimited || companion.exempt;
  if (call.unlimitedTime) call.depositsOpen = false;
  if (unlimited) {
    ReportToSysop(*door.platform.process,
                  "Kelvorin: " + WithoutControlBytes(call.callerName) +
                      " has unlimited time on the board; deposits and withdrawals stay closed\n");
  } else {
    call.minutesLeft = ToInt16(call.minutesLeft + 1);
  }
  for (std::string* text : {&call.callerName, &call.callerFirstName, &call.callerLastName, &call.boardName,
                            &call.sysopFirstName, &call.sysopLastName})
    *text = WithoutControlBytes(*text);
  call.sysopFirstName = UpperCase(call.sysopFirstName);
  call.sysopLastName = UpperCase(call.sysopLastName);
}

bool BoardOfToday(Door& door) {
  const DropKind kind = StateOf(door.call).kind;
  return kind == DropKind::Door32 || kind == DropKind::DoorSys || kind == DropKind::Dorinfo || UnderSynchronet(door);
}

bool BoardDropsItsFileOnHangUp(const CallState& call) {
  const DropFileState& state = StateOf(call);
  return state.kind == DropKind::QuickBbs && !state.maximus && InRemoteAccessLayout(state.kindState.get());
}

FileUpdate CallResultFor(Door& door, std::int16_t minutesLeft, std::int16_t minutesUsed, std::int16_t moved) {
  const std::string& kindName =
      door.call.dropKindName.empty() ? RowOf(KindOf(door.call)).title : door.call.dropKindName;
  return CallResult(door, BoardFigures{minutesLeft, minutesUsed, moved}, kindName);
}

BoardTime BoardTimeFor(Door& door, std::int16_t minutesLeft, std::int16_t minutesUsed, std::int16_t moved) {
  const DropFileState& state = StateOf(door.call);
  const BoardFigures figures{minutesLeft, minutesUsed, moved};
  std::optional<FileUpdate> dropFile = DropFileTime(door, state, figures);
  FileUpdate result = CallResultFor(door, minutesLeft, minutesUsed, moved);
  if (dropFile && !state.resultCarriesTime) return BoardTime{std::move(*dropFile), std::move(result)};
  return BoardTime{std::move(result), std::move(dropFile)};
}

namespace {

// EleBBS charges a minute of its own whenever a door wrote its file back
// (it sees the time stamp change), and counts the door's minutes itself
// when it did not: a call that moved no minutes, and whose file no commit
// has written, leaves the file as the board wrote it.
bool LeftAsTheBoardWroteIt(const CallState& call) {
  const DropFileState& state = StateOf(call);
  return state.kind == DropKind::QuickBbs && !state.maximus && !state.resultCarriesTime &&
         InRemoteAccessLayout(state.kindState.get()) && call.minutesMoved == 0 && state.kindState &&
         call.boardFileIdentity == state.kindState->identity;
}

}  // namespace

void WriteBackBoardTime(Door& door) {
  CallState& call = door.call;
  const SetAsideNotice notice = SetAsideReport(*door.platform.process);
  if (LeftAsTheBoardWroteIt(call)) {
    ReplaceFileIfItCan(*door.platform.files, CallResultFor(door, call.minutesLeft, call.minutesUsed, 0),
                       DurabilityOf(call), notice);
    return;
  }
  BoardTime time = BoardTimeFor(door, call.minutesLeft, call.minutesUsed, call.minutesMoved);
  FollowDelivery(call.boardFileIdentity, time.carrier,
                 ReplaceFile(*door.platform.files, time.carrier, DurabilityOf(call), notice));
  if (time.report)
    FollowDelivery(call.boardFileIdentity, *time.report,
                   ReplaceFileIfItCan(*door.platform.files, *time.report, DurabilityOf(call), notice));
}

}  // namespace kelvorin
