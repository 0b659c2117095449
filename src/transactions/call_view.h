#pragma once
// The call as the rooms that run it see it (the transactions, the sysop's
// tools): the bank's view of the call and the terminal's session, and the
// views of them handed to the rooms below.

#include "bank/bank_call.h"
#include "terminal/terminal.h"

namespace kelvorin {

struct CallView : BankCall {
  TerminalSession& terminal;

  // NOLINTNEXTLINE(google-explicit-constructor): a view, taken as std::string_view is
  operator Terminal() const {
    return Terminal{
        platform, terminal, time, board.callerName, board.dropKindName, board.comPortDigit, switches.inactivityLimit};
  }
};

}  // namespace kelvorin
