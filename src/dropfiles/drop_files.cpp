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
bool DropFileCarriesTime(BoardFiles drop, const DropFileState& state) {
  if (state.maximus || state.wwiv) return true;
  return RowOf(state.kind).writeTime != nullptr && !UnderSynchronet(drop);
}

DropFileState StateOfKind(DropKind kind) {
  DropFileState state;
  state.kind = kind;
  return state;
}

// A call whose drop files were not read is QuickBBS's, or PCBoard's with /PCB14.
const DropFileState& StateOf(const BoardFiles& drop) {
  static const DropFileState quickbbs = StateOfKind(DropKind::QuickBbs);
  static const DropFileState pcboard = StateOfKind(DropKind::PcBoard);
  if (drop.board.dropFiles) return *drop.board.dropFiles;
  return drop.switches.pcBoardMode ? pcboard : quickbbs;
}

// The board's drop file with the caller's new time; nothing for a kind the
// board reads no time back from.
std::optional<FileUpdate> DropFileTime(BoardFiles drop, const DropFileState& state, const BoardFigures& figures) {
  const DropKindRow& row = RowOf(state.kind);
  if (row.writeTime) return row.writeTime(drop, state.kindState.get(), figures);
  if (state.maximus) return MaximusTime(drop, *state.maximus, figures);
  if (state.wwiv) return WwivTime(drop, *state.wwiv, figures);
  return std::nullopt;
}

}  // namespace

DropKind KindOf(const BoardFiles& drop) { return StateOf(drop).kind; }

void ReadDropFiles(BoardFiles drop) {
  BoardCall& call = drop.board;
  const FoundFiles found = ChooseDropFiles(drop);
  const DropKindRow& row = RowOf(found.kind);
  DropFileData data = row.read(drop, found);
  auto state = std::make_shared<DropFileState>();
  state->kind = found.kind;
  state->kindState = std::move(data.state);
  call.dropKindName = data.title.empty() ? row.title : data.title;
  static_cast<DropFileFields&>(call) = static_cast<DropFileFields&&>(data);
  if (const int node = NodeNumber(drop); node > 0) call.node = node;
  state->maximus = FindMaximusRecord(drop);
  if (!state->maximus) state->wwiv = FindWwivRecord(drop);
  // WWIV hangs up a caller it finds at 0 minutes after the door.
  call.depositMargin = state->wwiv ? 1 : 0;
  const CompanionRun companion = RunByTheCompanion(drop);
  state->resultCarriesTime = companion.runs && !companion.exempt;
  const KindState* carrier = row.writeTime    ? state->kindState.get()
                             : state->maximus ? state->maximus.get()
                                              : state->wwiv.get();
  drop.boardFileIdentity = carrier != nullptr ? carrier->identity : std::nullopt;
  call.dropFiles = state;
  call.depositsOpen = DropFileCarriesTime(drop, *state) || state->resultCarriesTime ||
                      UpperCase(drop.switches.settings.Get(kOpenDepositsSetting).value_or("")) == "OPEN";
  if (drop.switches.localTest) call.depositsOpen = false;
  // A board's unlimited time is no overflow: the call runs, and its
  // caller's deposits stay closed.
  // A caller exempt from Synchronet's time limit keeps the per-call limit
  // whatever is deposited: for a deposit's purpose, unlimited too (the
  // companion has said so in the board's log).
  const bool unlimited = call.minutesLeft >= kUnlimitedMinutes;
  call.unlimitedTime = unlimited || companion.exempt;
  if (call.unlimitedTime) call.depositsOpen = false;
  if (unlimited) {
    ReportToSysop(*drop.platform.process, drop.switches.settings,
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

bool BoardOfToday(BoardFiles drop) {
  const DropKind kind = StateOf(drop).kind;
  return kind == DropKind::Door32 || kind == DropKind::DoorSys || kind == DropKind::Dorinfo || UnderSynchronet(drop);
}

bool BoardDropsItsFileOnHangUp(const BoardFiles& drop) {
  const DropFileState& state = StateOf(drop);
  return state.kind == DropKind::QuickBbs && !state.maximus && InRemoteAccessLayout(state.kindState.get());
}

FileUpdate CallResultFor(BoardFiles drop, std::int16_t minutesLeft, std::int16_t minutesUsed, std::int16_t moved) {
  const std::string& kindName = drop.board.dropKindName.empty() ? RowOf(KindOf(drop)).title : drop.board.dropKindName;
  return CallResult(drop, BoardFigures{minutesLeft, minutesUsed, moved}, kindName);
}

BoardTime BoardTimeFor(BoardFiles drop, std::int16_t minutesLeft, std::int16_t minutesUsed, std::int16_t moved) {
  const DropFileState& state = StateOf(drop);
  const BoardFigures figures{minutesLeft, minutesUsed, moved};
  std::optional<FileUpdate> dropFile = DropFileTime(drop, state, figures);
  FileUpdate result = CallResultFor(drop, minutesLeft, minutesUsed, moved);
  if (dropFile && !state.resultCarriesTime) return BoardTime{std::move(*dropFile), std::move(result)};
  return BoardTime{std::move(result), std::move(dropFile)};
}

namespace {

// EleBBS charges a minute of its own whenever a door wrote its file back
// (it sees the time stamp change), and counts the door's minutes itself
// when it did not: a call that moved no minutes, and whose file no commit
// has written, leaves the file as the board wrote it.
bool LeftAsTheBoardWroteIt(const BoardFiles& drop) {
  const DropFileState& state = StateOf(drop);
  // WWIV's record has each move already: the call's end changes nothing there.
  if (state.wwiv) return true;
  return state.kind == DropKind::QuickBbs && !state.maximus && !state.resultCarriesTime &&
         InRemoteAccessLayout(state.kindState.get()) && drop.time.minutesMoved == 0 && state.kindState &&
         drop.boardFileIdentity == state.kindState->identity;
}

}  // namespace

void WriteBackBoardTime(BoardFiles drop) {
  const CallTime& time = drop.time;
  const SetAsideNotice notice = SetAsideReport(*drop.platform.process, drop.switches.settings);
  if (LeftAsTheBoardWroteIt(drop)) {
    ReplaceFileIfItCan(*drop.platform.files, CallResultFor(drop, time.minutesLeft, time.minutesUsed, 0),
                       DurabilityOf(drop.switches), notice);
    return;
  }
  BoardTime files = BoardTimeFor(drop, time.minutesLeft, time.minutesUsed, time.minutesMoved);
  const Durability durability = DurabilityOf(drop.switches);
  FollowDelivery(drop.boardFileIdentity, files.carrier,
                 ReplaceFile(*drop.platform.files, files.carrier, durability, notice));
  if (files.report)
    FollowDelivery(drop.boardFileIdentity, *files.report,
                   ReplaceFileIfItCan(*drop.platform.files, *files.report, durability, notice));
}

}  // namespace kelvorin
