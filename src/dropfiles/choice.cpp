// Which drop files a call reads: PCBoard's pair with /PCB14, else the kind
// that the data path or a setting names, else the first kind of the table
// whose files are in the data path.
#include <optional>

#include "door/settings.h"
#include "door/text.h"
#include "dropfiles/kinds.h"
#include "dropfiles/reading.h"
#include "errors/errors.h"

namespace kelvorin {

namespace {

// The kind a setting names: one of its words or its file's name.
const DropKindRow& RowNamed(const std::string& text) {
  const std::string name = UpperCase(Trim(text));
  std::size_t count = 0;
  const DropKindRow* rows = DropKindRows(count);
  for (std::size_t i = 0; i < count; ++i) {
    const DropKindRow& row = rows[i];
    if (row.file != nullptr && name == row.file) return row;
    for (const char* word : row.words)
      if (word != nullptr && name == word) return row;
  }
  if (IsDorinfoName(name)) return RowOf(DropKind::Dorinfo);
  Raise(kBadFileName);
}

// The first kind whose files are in the data path; the QuickBBS pair when
// none is, so that its missing file is the one reported. The node's
// DORINFOx.DEF is looked for once, and only where it can be the one: for
// the QuickBBS pair beside EXITINFO.BBS, else after DOOR32.SYS and DOOR.SYS.
FoundFiles FoundKind(BoardFiles drop) {
  std::optional<std::string> dorinfo;
  std::size_t count = 0;
  const DropKindRow* rows = DropKindRows(count);
  for (std::size_t i = 0; i < count; ++i) {
    const DropKindRow& row = rows[i];
    if (!row.lookedFor || (row.file != nullptr && !DropFileThere(drop, row.file))) continue;
    if (!row.readsDorinfo) return FoundFiles{row.kind};
    if (!dorinfo) dorinfo = ChosenDorinfo(drop);
    if (!dorinfo->empty()) return FoundFiles{row.kind, *dorinfo};
  }
  return FoundFiles{DropKind::QuickBbs};
}

// A data path that names a drop file itself (as a board's %F gives it):
// the path becomes its directory, and the file's name the kind to read.
std::optional<std::string> DropFileNamedByThePath(BoardFiles drop) {
  BoardCall& call = drop.board;
  const std::string path = call.dataPath.substr(0, call.dataPath.size() - 1);
  try {
    if (path.empty() || !drop.platform.files->Size(path)) return std::nullopt;
  } catch (const RunTimeError&) {
    return std::nullopt;  // a path that is not there: its drop file is what goes missing
  }
  const std::size_t slash = path.find_last_of("/\\");
  call.dataPath = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The kind named by a drop file in the data path, or by the setting: that
// kind; for a DORINFOx.DEF named, that file, with EXITINFO.BBS beside it
// (the QuickBBS pair) or alone.
FoundFiles NamedKind(BoardFiles drop, const std::string& named) {
  const DropKindRow& row = RowNamed(named);
  FoundFiles found;
  found.kind = row.kind;
  if (!row.readsDorinfo) return found;
  if (const std::string dorinfo = ChosenDorinfo(drop); !dorinfo.empty()) found.dorinfoName = dorinfo;
  if (row.kind != DropKind::Dorinfo || !IsDorinfoName(named)) return found;
  found.dorinfoName = named;
  found.kind = DropFileThere(drop, RowOf(DropKind::QuickBbs).file) ? DropKind::QuickBbs : DropKind::Dorinfo;
  return found;
}

}  // namespace

FoundFiles ChooseDropFiles(BoardFiles drop) {
  std::optional<std::string> named = DropFileNamedByThePath(drop);
  if (drop.switches.pcBoardMode) return FoundFiles{DropKind::PcBoard};
  if (!named) named = drop.switches.settings.Get(kDropFileSetting);
  if (named && !named->empty()) return NamedKind(drop, *named);
  return FoundKind(drop);
}

}  // namespace kelvorin
