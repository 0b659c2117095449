#pragma once
// `kelvorin --local [name] [switches]`: a call on the sysop's own terminal
// without a board, as OpenDoors doors take -LOCAL. The door makes its own
// DOOR32.SYS for a local caller in a scratch directory and runs the call
// against the real bank of its working directory, so that the sysop can
// look at balances before opening the door to callers. With no board to
// take the time back, deposits and withdrawals are closed.

#include <string>
#include <vector>

#include "call/door.h"

namespace kelvorin {

// Whether the command line's first word asks for a local call.
bool IsLocalCallWord(const std::string& word);

// The scratch directory and its drop file for one local call; removed with
// this object.
class LocalCall {
 public:
  // `words`: those after --local, a name and then switches.
  LocalCall(Door& door, const std::vector<std::string>& words);
  LocalCall(const LocalCall&) = delete;
  LocalCall& operator=(const LocalCall&) = delete;
  ~LocalCall();
  // The command tail the call runs with: the drop file, the switches.
  const std::string& Tail() const { return tail_; }

 private:
  Door& door_;
  std::string directory_;
  std::string tail_;
};

}  // namespace kelvorin
