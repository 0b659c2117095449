/*
 * Turns the words after --local into a drop file and the command tail that names it, so that
 * RunProgram runs the call as if a board had started it. The constructor does all the work and the
 * destructor removes the directory, so the object has to outlive the run of its tail.
 */
#include "call/local_call.h"

#include "door/settings.h"
#include "door/text.h"
#include "platform/open_file.h"

namespace kelvorin {

namespace {

// DOOR32.SYS of a local call: no line, no rate, an hour left, ANSI.
std::string LocalDoor32(const std::string& name) {
  const std::string lines[] = {"0", "0", "0", "Kelvorin local test", "1", name, name, "100", "60", "1", "0"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace

bool IsLocalCallWord(const std::string& word) {
  const std::string upper = UpperCase(word);
  return upper == "--LOCAL" || upper == "-LOCAL";
}

LocalCall::LocalCall(Door& door, const std::vector<std::string>& words) : door_(door) {
  std::string name;
  std::string switches;
  for (const std::string& word : words) {
    // From the first word with a leading "/" on, everything counts as switches: "Ann Lee /G50 x"
    // gives the name "Ann Lee" and the switches "/G50 x".
    std::string& into = word[0] == '/' || !switches.empty() ? switches : name;
    into += (into.empty() ? "" : " ") + word;
  }
  if (name.empty()) name = door.switches.settings.Get(kSysopNameSetting).value_or("Sysop");
  directory_ = door.platform.process->MakeScratchDirectory();
  const std::string dropFile = directory_ + "/DOOR32.SYS";
  const std::string text = LocalDoor32(WithoutControlBytes(name));
  WriteNewFile(*door.platform.files, dropFile, BytesOf(text), Durability::Unsynced, {});
  door.switches.localTest = true;
  tail_ = dropFile + (switches.empty() ? "" : " " + switches);
}

LocalCall::~LocalCall() { door_.platform.process->RemoveScratchDirectory(directory_); }

}  // namespace kelvorin
