/*
 * A single table of rows decides which names count as settings and which words they take.
 * ReadSettings looks the names up in the environment, then in the map it is given, and collects
 * what it finds in a Settings that Get searches by name. SettingProblem checks one name and value
 * against the same table; ReadSettings does not call it, so it passes values on as it finds them.
 */
#include "door/settings.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>
#include <vector>

namespace kelvorin {

namespace {

// The closing nullptr ends the loop in SettingProblem, so a list without it would be read past its
// end. The words stand in upper case because the value is upper-cased before it is compared.
constexpr const char* kOnOff[] = {"ON", "OFF", "YES", "NO", "1", "0", nullptr};
constexpr const char* kOpen[] = {"OPEN", "CLOSED", nullptr};
constexpr const char* kNames[] = {"ALIAS", "REAL", nullptr};
constexpr const char* kCharsets[] = {"CP437", "UTF-8", "UTF8", nullptr};

// A new setting needs a row here: without one, ReadSettings does not look for it and IsSettingName
// refuses it.
constexpr SettingRow kRows[] = {
    {"KELVORIN_COM0 .. KELVORIN_COM9",
     "the caller's line of COM port n: a device (\",rtscts\" after it for hardware flow control), \"stdio\", "
     "\"fd:N\", or \"telnet:\" before either of the last two",
     nullptr},
    {kDropFileSetting, "the kind of drop files to read: QUICKBBS, PCBOARD, DOOR32, DOOR.SYS, DORINFO", nullptr},
    {kNodeSetting, "the node's number, for its own DORINFOx.DEF", nullptr},
    {kBoardNameSetting, "the board's name where the drop files have none", nullptr},
    {kSysopNameSetting, "the sysop's name where the drop files have none", nullptr},
    {kOpenDepositsSetting, "\"open\": deposits and withdrawals even where the board keeps its own clock", kOpen},
    {kAnsiClearSetting, "\"on\": ESC [2J ESC [H after each form feed; \"off\": never", kOnOff},
    {kCallerNameSetting, "\"alias\": the bank knows callers by the alias DOOR32.SYS and DOOR.SYS carry", kNames},
    {kMaximusUserSetting, "Maximus's lastus.bbs, through which deposits and withdrawals reach its clock", nullptr},
    {kSyncSetting, "\"off\": commits are not synced to the disk (a bank on a RAM disk)", kOnOff},
    {kErrorLogSetting, "a file for the door's reports, one line each, besides standard error", nullptr},
    {kAlwaysWinSetting, "names, \";\" between, that always win in the casino; unset: nobody", nullptr},
    {kHistoryDaysSetting, "days the history (Kelvorin-YYYY-MM.LOG) keeps at least, in whole months; unset: all",
     nullptr},
    {kCharsetSetting,
     "\"utf-8\": the caller's terminal gets UTF-8 in place of code page 437 (frames, blocks, accented letters); "
     "unset: code page 437",
     kCharsets},
    {kWwivUsersSetting,
     "WWIV's user.lst, through which deposits and withdrawals reach its clock; unset: the data directory "
     "chain.txt names, with the record length of WWIV's config.json",
     nullptr},
    {kBulletinSetting,
     "a directory: after each call that changed the bank, the bulletin KELVBANK.ANS and KELVBANK.ASC is written "
     "there anew; unset: only kelvorin BULLETIN writes it",
     nullptr},
    {kBankDirectorySetting,
     "the directory of the bank's files (Kelvorin.DAT, its journal, the logs, the copy), where the board starts "
     "the door in a directory of its own; unset: the working directory",
     nullptr},
};

// Takes KELVORIN_COM7 but not KELVORIN_COM12, which is one character too long. The length is
// compared first, so back() is never called on an empty name.
bool IsLineSettingName(const std::string& name) {
  const std::string prefix = kLinePortSetting;
  return name.size() == prefix.size() + 1 && name.starts_with(prefix) &&
         std::isdigit(static_cast<unsigned char>(name.back()));
}

}  // namespace

std::span<const SettingRow> SettingRows() { return kRows; }

// A setting that was given as empty text comes back as an empty string, one that was not given as
// nullopt.
std::optional<std::string> Settings::Get(const std::string& name) const {
  if (auto it = values.find(name); it != values.end()) return it->second;
  return std::nullopt;
}

Settings ReadSettings(Process& environment, const std::map<std::string, std::string>& file) {
  std::vector<std::string> names;
  for (char digit = '0'; digit <= '9'; ++digit) names.push_back(kLinePortSetting + std::string(1, digit));
  for (const SettingRow& row : kRows)
    if (std::string_view(row.name).find(' ') == std::string_view::npos)
      names.emplace_back(row.name);  // the ports' row stands for the ten names above
  Settings settings;
  for (const std::string& name : names) {
    // The map is consulted only when the environment gives no value at all; an empty value from
    // the environment still wins.
    std::optional<std::string> value = environment.Setting(name);
    if (!value)
      if (auto it = file.find(name); it != file.end()) value = it->second;
    if (value) settings.values[name] = std::move(*value);
  }
  return settings;
}

bool IsSettingName(const std::string& name) {
  if (IsLineSettingName(name)) return true;
  return std::any_of(std::begin(kRows), std::end(kRows), [&](const SettingRow& row) { return name == row.name; });
}

std::string SettingProblem(const std::string& name, const std::string& value) {
  if (!IsSettingName(name)) return "is not a setting of the door";
  // These two have no word list, so the table would let any text through; they are checked here
  // before it is reached. Up to five digits pass, blanks around them aside: " 12 " does, "-1" and
  // "100000" do not.
  if (name == kNodeSetting || name == kHistoryDaysSetting) {
    const std::string number = Trim(value);
    if (number.empty() || number.size() > 5 ||
        !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
      return "is not a number";
    return "";
  }
  for (const SettingRow& row : kRows) {
    if (name != row.name || row.words == nullptr) continue;
    // " yes " becomes YES and so matches the list.
    const std::string word = UpperCase(Trim(value));
    for (const char* const* allowed = row.words; *allowed != nullptr; ++allowed)
      if (word == *allowed) return "";
    return "is not one of its values";
  }
  // Reached by settings without a word list and by the port names, for which any text will do.
  return "";
}

}  // namespace kelvorin
