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

// The settings of the environment, then those of the file.
class SettingsWithFile final : public Process {
 public:
  SettingsWithFile(Process& environment, std::map<std::string, std::string> file)
      : environment_(environment), file_(std::move(file)) {}
  bool EndRequested() override { return environment_.EndRequested(); }
  bool ScreenShown() override { return environment_.ScreenShown(); }
  void WriteError(std::string_view text) override { environment_.WriteError(text); }
  bool ErrorsReachTheCaller() override { return environment_.ErrorsReachTheCaller(); }
  void WriteToLog(std::string_view text, const std::string& path) override { environment_.WriteToLog(text, path); }
  void CallerIsOnStandardIo() override { environment_.CallerIsOnStandardIo(); }
  bool StandardInputIsSocketOrPipe() override { return environment_.StandardInputIsSocketOrPipe(); }
  DescriptorKind KindOfDescriptor(int descriptor) override { return environment_.KindOfDescriptor(descriptor); }
  void WriteOutput(std::string_view text) override { environment_.WriteOutput(text); }
  std::optional<std::string> Setting(const std::string& name) override;
  std::string MakeScratchDirectory() override { return environment_.MakeScratchDirectory(); }
  void RemoveScratchDirectory(const std::string& path) override { environment_.RemoveScratchDirectory(path); }

 private:
  Process& environment_;
  std::map<std::string, std::string> file_;
};

}  // namespace kelvorin
