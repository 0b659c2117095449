#pragma once
// The settings a sysop gives the door in its environment or in its
// settings file, beside the command line's switches: what the board's drop
// files do not say.

#include <map>
#include <optional>
#include <span>
#include <string>

#include "door/text.h"
#include "platform/platform.h"

namespace kelvorin {

constexpr const char* kDropFileSetting = "KELVORIN_DROPFILE";         // the kind of drop files to read
constexpr const char* kNodeSetting = "KELVORIN_NODE";                 // the node's number
constexpr const char* kBoardNameSetting = "KELVORIN_BOARD_NAME";      // where the drop file has none
constexpr const char* kSysopNameSetting = "KELVORIN_SYSOP_NAME";      // where the drop file has none
constexpr const char* kOpenDepositsSetting = "KELVORIN_DEPOSITS";     // "open": even where the board keeps its clock
constexpr const char* kAnsiClearSetting = "KELVORIN_ANSI_CLEAR";      // "on": ESC [2J ESC [H after each form feed
constexpr const char* kMaximusUserSetting = "KELVORIN_MAXIMUS_USER";  // Maximus's lastus.bbs, read back after the door
constexpr const char* kCallerNameSetting = "KELVORIN_CALLER_NAME";    // "alias": the bank knows callers by their alias
constexpr const char* kErrorLogSetting = "KELVORIN_ERROR_LOG";        // a file for the reports, besides standard error
// KELVORIN_COM0 to KELVORIN_COM9: the line of that port (a device, "stdio", "fd:N", "telnet:" before either of the last
// two).
constexpr const char* kLinePortSetting = "KELVORIN_COM";
constexpr const char* kSyncSetting = "KELVORIN_SYNC";                 // "off": commits are not synced to the disk
constexpr const char* kAlwaysWinSetting = "KELVORIN_ALWAYS_WIN";      // names the casino lets win, ";" between
constexpr const char* kHistoryDaysSetting = "KELVORIN_HISTORY_DAYS";  // days the history keeps at least; unset: all
constexpr const char* kCharsetSetting = "KELVORIN_CHARSET";           // "utf-8": the caller gets UTF-8, not CP437
constexpr const char* kBulletinSetting = "KELVORIN_BULLETIN";         // a directory: the bulletin after each call
constexpr const char* kWwivUsersSetting = "KELVORIN_WWIV_USERS";      // WWIV's user.lst, where chain.txt does not lead
constexpr const char* kBankDirectorySetting = "KELVORIN_BANK_DIR";    // the bank's files' directory

// The settings file, in the door's working directory: "name = value"
// lines, "#" before a comment line. The environment wins over it.
constexpr const char* kSettingsFileName = "kelvorin.conf";
// Which settings file's problems were last said (its device, inode and time).
constexpr const char* kSettingsSaidName = "kelvorin.conf.said";

// Every setting, for the usage text and the settings file's checks.
struct SettingRow {
  const char* name;
  const char* meaning;
  const char* const* words;  // the values it takes, in any case; nullptr: any text
};
std::span<const SettingRow> SettingRows();
bool IsSettingName(const std::string& name);
// Empty when `value` suits the setting `name`; else what is wrong, to
// follow the name in a sentence.
std::string SettingProblem(const std::string& name, const std::string& value);

// The door's settings as a run reads them, once, at its start: for every
// name of the table, the environment's value, else the settings file's.
struct Settings {
  std::map<std::string, std::string> values;  // by the setting's name
  std::optional<std::string> Get(const std::string& name) const;
};
// `file`: the settings file's values by name (ReadSettingsFile).
Settings ReadSettings(Process& environment, const std::map<std::string, std::string>& file);

// "off", "no" or "0", in any case.
inline bool SettingIsOff(const std::optional<std::string>& value) {
  if (!value) return false;
  const std::string word = UpperCase(Trim(*value));
  return word == "OFF" || word == "NO" || word == "0";
}

// "on", "yes" or "1", in any case.
inline bool SettingIsOn(const std::optional<std::string>& value) {
  if (!value) return false;
  const std::string word = UpperCase(Trim(*value));
  return word == "ON" || word == "YES" || word == "1";
}

}  // namespace kelvorin
