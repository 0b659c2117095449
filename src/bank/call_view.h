#pragma once
// The call as the rooms that run it see it: the bank's moves, the
// transactions and the sysop's tools take this view of the context that
// call/ holds, and hand the rooms below them their own views of it.

#include <memory>
#include <optional>

#include "door/call_time.h"
#include "door/switches.h"
#include "dropfiles/board_call.h"
#include "platform/open_file.h"
#include "platform/platform.h"
#include "store/bank_files.h"
#include "terminal/terminal.h"

namespace kelvorin {

struct CallView {
  Platform platform;
  const Switches& switches;
  BoardCall& board;
  CallTime& time;
  CallerAccount& account;
  TerminalSession& terminal;
  std::optional<FileIdentity>& boardFileIdentity;
  std::shared_ptr<KeptFiles>& keptFiles;

  // NOLINTBEGIN(google-explicit-constructor): views, taken as std::string_view is
  operator Terminal() const {
    return Terminal{
        platform, terminal, time, board.callerName, board.dropKindName, board.comPortDigit, switches.inactivityLimit};
  }
  operator BankFiles() const {
    return BankFiles{platform,   keptFiles,          DurabilityOf(switches), account,          board.callerName,
                     board.node, switches.localTest, switches.settings,      boardFileIdentity};
  }
  operator BoardFiles() const {
    return BoardFiles{
        platform, switches, board, boardFileIdentity, time, terminal.watch.countedTime, terminal.watch.countedDate};
  }
  // NOLINTEND(google-explicit-constructor)
};

}  // namespace kelvorin
