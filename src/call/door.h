#pragma once
// The call's context: the records of the call, each written by the room
// that owns it, and the machine's services. The rooms that run the call
// (call/, transactions/, sysop/, and the bank's moves) take it whole; the
// rooms below them are handed the view of it they work with.

#include <memory>
#include <optional>
#include <string>

#include "door/call_time.h"
#include "door/switches.h"
#include "dropfiles/board_call.h"
#include "platform/open_file.h"
#include "platform/platform.h"
#include "store/bank_files.h"
#include "terminal/terminal.h"

namespace kelvorin {

struct Door {
  Platform platform;
  Switches switches;
  BoardCall board;
  CallTime time;
  CallerAccount account;
  TerminalSession terminal;
  // The board's file as this call was given it and its deliveries left it.
  std::optional<FileIdentity> boardFileIdentity;
  std::string promptName;  // the caller's name as the main menu's prompt says it
  // The sysop runs the documentation or the editor: no caller, no line.
  bool sysopMode = false;
  std::shared_ptr<KeptFiles> keptFiles;  // while the run keeps them

  // The views the lower rooms are handed.
  operator Terminal() {  // NOLINT(google-explicit-constructor): a view, as std::string_view is
    return Terminal{
        platform, terminal, time, board.callerName, board.dropKindName, board.comPortDigit, switches.inactivityLimit};
  }
  operator BankFiles() {  // NOLINT(google-explicit-constructor)
    return BankFiles{platform,   keptFiles,          DurabilityOf(switches), account,          board.callerName,
                     board.node, switches.localTest, switches.settings,      boardFileIdentity};
  }
  operator BoardFiles() {  // NOLINT(google-explicit-constructor)
    return BoardFiles{
        platform, switches, board, boardFileIdentity, time, terminal.watch.countedTime, terminal.watch.countedDate};
  }
};

}  // namespace kelvorin
