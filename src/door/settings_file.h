#pragma once
// The settings file beside the environment: boards of today start a door
// without a shell, and some cut its command line short.

#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelvorin {

struct SettingsFile {
  std::map<std::string, std::string> values;  // by the setting's name, upper-cased
  std::vector<std::string> problems;          // a line each for the board's log
};

// kSettingsFileName in the working directory; nothing when it is not there.
// An unknown name, a bad value or a line that is no setting is a problem,
// and is otherwise passed over.
SettingsFile ReadSettingsFile(Files& files);

// Whether the settings file's problems are to be said now: once for the
// file as it stands, and again only when it changes, so that a board's log
// does not hear them at every call. A note beside the file remembers which
// file they were last said for.
bool SettingsProblemsToSay(Files& files);

}  // namespace kelvorin
