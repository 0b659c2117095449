#pragma once
// The call as the bank's moves see it: the call's records they read and
// change, and the views of them that the store and the drop-file room take.
// The rooms that run the call hand it on from their own view of the call.

#include <memory>
#include <optional>
#include <string>

#include "door/call_time.h"
#include "door/switches.h"
#include "dropfiles/board_call.h"
#include "platform/open_file.h"
#include "platform/platform.h"
#include "store/bank_files.h"

namespace kelvorin {

struct BankCall {
  Platform platform;
  const Switches& switches;
  BoardCall& board;
  CallTime& time;
  CallerAccount& account;
  std::optional<FileIdentity>& boardFileIdentity;
  std::shared_ptr<KeptFiles>& keptFiles;
  // The time of day and the date up to which the terminal's watch has
  // charged the call's minutes, for the board's files.
  const std::string& countedTime;
  const std::string& countedDate;

  // NOLINTBEGIN(google-explicit-constructor): views, taken as std::string_view is
  operator BankFiles() const {
    return BankFiles{platform,   keptFiles,          DurabilityOf(switches), account,          board.callerName,
                     board.node, switches.localTest, switches.settings,      boardFileIdentity};
  }
  operator BoardFiles() const {
    return BoardFiles{platform, switches, board, boardFileIdentity, time, countedTime, countedDate};
  }
  // NOLINTEND(google-explicit-constructor)
};

}  // namespace kelvorin
