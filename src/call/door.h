#pragma once
// The call's context: the records of the call, each written by the room
// that owns it, and the machine's services. call/ holds it; the rooms that
// run the call (the transactions, the sysop's tools) take a CallView of it,
// the bank's moves the BankCall within that, and the rooms below them the
// view each works with.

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
#include "transactions/call_view.h"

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

  // The view the rooms that run the call take, and through it the views
  // of the rooms below them.
  // NOLINTBEGIN(google-explicit-constructor): views, taken as std::string_view is
  operator CallView() {
    return CallView{{platform, switches, board, time, account, boardFileIdentity, keptFiles, terminal.watch.countedTime,
                     terminal.watch.countedDate},
                    terminal};
  }
  operator Terminal() { return CallView(*this); }
  operator BankFiles() { return CallView(*this); }
  operator BoardFiles() { return CallView(*this); }
  // NOLINTEND(google-explicit-constructor)
};

}  // namespace kelvorin
