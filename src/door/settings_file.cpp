/*
 * Turns the settings file into values and a list of problems, line by line, with SettingProblem as
 * the judge of each pair. A RunTimeError while reading ends up as a problem in that list, so the
 * call goes on. SettingsProblemsToSay keeps a stamp of the file in a second file to tell whether
 * its problems were already said.
 */
#include "door/settings_file.h"

#include "door/settings.h"
#include "door/text.h"
#include "errors/errors.h"
#include "platform/open_file.h"

namespace kelvorin {

namespace {

// A settings file is a few lines; anything far larger is not one.
constexpr std::int64_t kLargestSettingsFile = std::int64_t{64} * 1024;

std::string FileText(Files& files) {
  OpenFile file(files, kSettingsFileName, FileAccess::Read);
  const std::int64_t length = file.Length();
  // Checked before the buffer is allocated: 65536 bytes still pass, 65537 do not.
  if (length > kLargestSettingsFile) Raise(kPathFileAccessError, std::string(kSettingsFileName) + " is too large");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  // Shrinks the buffer to the bytes really read, in case the file became shorter after its length
  // was taken.
  bytes.resize(files.ReadAt(file.handle, 0, bytes));
  return std::string(bytes.begin(), bytes.end());
}

void ReadLine(SettingsFile& settings, const std::string& line, int number) {
  const std::string text = Trim(line);
  if (text.empty() || text[0] == '#') return;
  const std::string where = std::string(kSettingsFileName) + " line " + std::to_string(number) + ": ";
  // The first "=" divides the line, so a value may hold further ones.
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    settings.problems.push_back(where + "\"" + text + "\" is not \"name = value\"");
    return;
  }
  const std::string name = UpperCase(Trim(text.substr(0, equals)));
  const std::string value = Trim(text.substr(equals + 1));
  if (const std::string problem = SettingProblem(name, value); !problem.empty()) {
    settings.problems.push_back(where + name + (IsSettingName(name) ? " = " + value + " " : " ") + problem);
    return;
  }
  // A later line for the same name replaces an earlier one, but a later faulty line leaves the
  // earlier value standing.
  settings.values[name] = value;
}

}  // namespace

SettingsFile ReadSettingsFile(Files& files) {
  SettingsFile settings;
  std::string text;
  try {
    if (!files.Size(kSettingsFileName)) return settings;
    text = FileText(files);
  } catch (const RunTimeError& error) {
    settings.problems.push_back(error.cause.empty() ? std::string("cannot read ") + kSettingsFileName : error.cause);
    return settings;
  }
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank and comment lines are counted too, so the number matches the one an editor shows.
    ReadLine(settings, line, ++number);
    start = end + 1;
  }
  return settings;
}

bool SettingsProblemsToSay(Files& files) {
  try {
    const std::optional<FileIdentity> identity = files.IdentityOf(kSettingsFileName);
    if (!identity) return true;
    // An edit normally changes the time, and a file put in its place the inode; either makes a new
    // stamp.
    const std::string stamp = std::to_string(identity->device) + " " + std::to_string(identity->inode) + " " +
                              std::to_string(identity->modified);
    if (files.Size(kSettingsSaidName)) {
      TextReader said(files, kSettingsSaidName);
      if (ReadLine(said) == stamp) return false;
    }
    WriteNewFile(files, kSettingsSaidName, BytesOf(stamp + "\n"), Durability::Unsynced);
  } catch (const RunTimeError&) {
    // Unremembered, they are said again at the next call: better than never.
  }
  return true;
}

}  // namespace kelvorin
