#include "call/start_up.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <vector>

#include "call/call_start.h"
#include "call/caller_line.h"
#include "call/error_trap.h"
#include "call/local_call.h"
#include "call/log_off.h"
#include "door/numbers.h"
#include "door/report.h"
#include "door/settings.h"
#include "door/settings_file.h"
#include "door/text.h"
#include "errors/errors.h"
#include "store/kept_files.h"
#include "store/ledger.h"
#include "sysop/bank_report.h"
#include "sysop/bulletin.h"
#include "sysop/documentation.h"
#include "sysop/editor.h"
#include "sysop/shared_directory_check.h"
#include "sysop/usage.h"
#include "terminal/window.h"

namespace kelvorin {

namespace {

// The characters after `from` up to the first blank, "/" or the end.
std::string SwitchText(const std::string& commandLine, std::size_t from) {
  std::size_t end = commandLine.find_first_of(" /", from);
  return commandLine.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

std::int32_t LockedBaud(const std::string& commandLine) {
  std::string joined;
  for (std::size_t at = commandLine.find("/LOCKED"); at != std::string::npos; at = commandLine.find("/LOCKED", at + 1))
    joined += SwitchText(commandLine, at + 7);
  return ToInt32(NumberValue(joined));
}

// While the lottery runs, a full pot must fit a 16-bit number and a ticket
// cannot pay the buyer.
void CheckLotterySettings(const Door& door) {
  if (!door.switches.lotteryOn) return;
  if (door.switches.ticketCost < 0 || std::int64_t{door.switches.ticketCost} * door.switches.lotterySize > INT16_MAX)
    Raise(kOverflow);
}

// What is wrong with one piece of a switch word (after its "/"); empty
// when it is a switch the door knows.
std::string SwitchPieceProblem(const std::string& piece) {
  const std::string word = UpperCase(piece);
  auto digitsAfter = [&](std::size_t from) { return word.find_first_not_of("0123456789", from) == std::string::npos; };
  if (word == "PCB14") return "";
  if (word.starts_with("LOCKED")) return digitsAfter(6) ? "" : "takes a speed in bits per second";
  if (!word.empty() && (word[0] == 'G' || word[0] == 'L' || word[0] == 'T'))
    return digitsAfter(1) ? "" : "takes a number, 0 or more";
  return "is not a switch of the door; passed over";
}

// Each word after the data path that is not a switch the door knows, said
// once in the board's log. The call goes on: a board must not lose its
// caller to a typo, and what was read of the switches stands.
void ReportSwitchProblems(Door& door, const std::string& asTyped) {
  std::vector<std::string> said;
  auto say = [&](const std::string& what, const std::string& problem) {
    if (std::find(said.begin(), said.end(), what) != said.end()) return;
    said.push_back(what);
    ReportToSysop(*door.platform.process, door.switches.settings, "Kelvorin: \"" + what + "\" " + problem + "\n");
  };
  const std::vector<std::string> words = Words(asTyped);
  for (std::size_t i = 1; i < words.size(); ++i) {  // the first is the data path
    const std::string& word = words[i];
    if (word[0] != '/') {
      say(word, "is not a switch of the door (switches start with \"/\"); passed over");
      continue;
    }
    for (std::size_t piece = 1; piece <= word.size();) {
      std::size_t end = word.find('/', piece);
      if (end == std::string::npos) end = word.size();
      const std::string text = word.substr(piece, end - piece);
      if (const std::string problem = SwitchPieceProblem(text); !problem.empty()) say("/" + text, problem);
      piece = end + 1;
    }
  }
}

// The command line from its `count`-th word's end on (its blank first).
std::string AfterWords(const std::string& commandLine, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t word = 0; word < count && at != std::string::npos; ++word) {
    at = commandLine.find_first_not_of(' ', at);
    if (at != std::string::npos) at = commandLine.find(' ', at);
  }
  return at == std::string::npos ? "" : commandLine.substr(at);
}

// A path of the command line as the board meant it, whatever directory
// the door works in later: a relative one from where the door started.
std::string FromTheStart(Files& files, const std::string& path, const char* end) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return path;
  return files.FullName(path) + end;
}

// Where the board starts the door in a directory of its own, the bank's
// files are in the one KELVORIN_BANK_DIR names. The settings file was read
// where the board started the door, and the command line's paths are
// taken there.
void WorkInTheBanksDirectory(Door& door) {
  const std::string bank = Trim(door.switches.settings.Get(kBankDirectorySetting).value_or(""));
  if (bank.empty()) return;
  Files& files = *door.platform.files;
  door.switches.startDirectory = files.FullName(".");
  door.board.dataPath = FromTheStart(files, door.board.dataPath, "\\");
  door.switches.bulletinDirectory = FromTheStart(files, door.switches.bulletinDirectory, "");
  try {
    const std::string full = files.FullName(bank);
    files.WorkIn(full);
    if (door.platform.watch != nullptr) door.platform.watch->WorkIn(full);
  } catch (const RunTimeError& error) {
    Raise(error.code, std::string(kBankDirectorySetting) + ": " + error.cause);
  }
}

// The sysop's mode that the command line's first word chooses; nothing for
// a call. A mode word is the whole first word, never a part of a data path
// (/srv/bbs/credit holds EDIT, /srv/helpdesk HELP).
std::optional<Mode> SysopModeOf(const std::string& commandLine) {
  const std::vector<std::string> words = Words(commandLine);
  const std::string word = words.empty() ? "" : words[0];
  const std::string second = words.size() > 1 ? words[1] : "";
  if (word == "?" || word == "HELP" || word == "DOCUMENTATION") return Mode::Documentation;
  if (word == "EDIT" || word == "EDITOR")
    return second == "BAK" || second == "BACKUP" ? Mode::EditorOfTheCopy : Mode::Editor;
  if (word == "REPORT")
    return std::find(words.begin(), words.end(), "--JSON") != words.end() ? Mode::ReportJson : Mode::Report;
  if (word == "BULLETIN") return Mode::Bulletin;
  if (word == "CHECK") return Mode::Check;
  return std::nullopt;
}

int RunMode(Door& door, Mode mode) {
  door.sysopMode = mode != Mode::Door;
  switch (mode) {
    case Mode::Documentation: return ShowDocumentation(door);
    case Mode::Editor: return EditAccounts(door);
    case Mode::EditorOfTheCopy: return EditAccounts(door, EditedFile::TheDayBeforesCopy);
    case Mode::Report: return ShowBankReport(door, ReportForm::Text);
    case Mode::ReportJson: return ShowBankReport(door, ReportForm::Json);
    case Mode::Bulletin: return WriteBulletinMode(door);
    case Mode::Check: return CheckSharedDirectory(door);
    case Mode::Door: break;
  }
  CheckLotterySettings(door);
  StartCall(door);
  return LogOff(door, EndReason::Quit);
}

// `--help`, `--version` and an empty command line, as a Unix program
// answers them; nothing for a command line of the door's own.
std::optional<int> AnswerUnixCommandLine(Door& door, const std::vector<std::string>& words) {
  const std::string word = words.empty() ? "" : words[0];
  Process& process = *door.platform.process;
  if (word.empty()) {
    process.WriteError(UsageText());
    return 2;
  }
  if (word == "--help" || word == "-h") {
    process.WriteOutput(UsageText());
    return 0;
  }
  if (word == "--version" || word == "-V") {
    process.WriteOutput(VersionText());
    return 0;
  }
  // An option this program does not know, as a Unix program answers it:
  // no data path of a board starts with "-".
  if (word.size() > 1 && word[0] == '-' && !IsLocalCallWord(word)) {
    process.WriteError("kelvorin: unknown option " + word + "\n" + UsageText());
    return 2;
  }
  return std::nullopt;
}

// A call ends with the farewell and the log-off; the sysop's modes have no
// call to end and nothing to save, only the farewell.
int EndCall(Door& door, EndReason why) {
  if (!door.sysopMode) return LogOff(door, why);
  SayFarewell(door, why);
  return 0;
}

// The run's mode, to its end however it comes.
int RunTheMode(Door& door, const std::string& tail) {
  std::function<int()> next = [&] { return RunMode(door, ReadCommandLine(door, tail)); };
  for (;;) {
    try {
      return next();
    } catch (const EndOfCall& end) {
      // Also when a LogOff is under way: it starts again from its first step.
      next = [&door, why = end.reason] { return EndCall(door, why); };
    } catch (const RunTimeError& error) {
      next = [&door, error] { return ErrorTrap(door, error.code, error.cause); };
    } catch (const std::bad_alloc&) {
      next = [&door] { return ErrorTrap(door, kOutOfMemory); };
    } catch (const std::exception&) {
      next = [&door] { return ErrorTrap(door, kProgrammerError); };
    }
  }
}

}  // namespace

std::int16_t SwitchValue(const std::string& commandLine, std::string_view switchText, std::int16_t absent) {
  std::size_t at = commandLine.find(switchText);
  if (at == std::string::npos) return absent;
  const std::string text = SwitchText(commandLine, at + 2);
  if (text.find_first_of("0123456789") == std::string::npos) return absent;
  return ReadNumber(text);
}

namespace {

// The command line's switches and paths, as the board or the sysop gave them.
Mode ReadSwitchesAndMode(Door& door, const std::string& tail) {
  SetWindow(door, 1, 2, 80, 24);
  ShowCursor(door, 0, 7);
  door.switches.inactivityLimit = 120;
  door.switches.syncWrites = !SettingIsOff(door.switches.settings.Get(kSyncSetting));
  std::size_t first = tail.find_first_not_of(' ');
  const std::string asTyped = first == std::string::npos ? "" : tail.substr(first);
  door.switches.commandLine = UpperCase(asTyped);
  // The data path keeps the case the sysop typed: on Linux that name is
  // found at once, where an upper-cased one means reading directories.
  door.board.dataPath = Trim(asTyped.substr(0, asTyped.find(' ')));
  if (door.board.dataPath.empty() || door.board.dataPath.back() != '\\') door.board.dataPath += '\\';
  // The switches follow the data path (for BULLETIN, its directory): a
  // path's own "/L" or "/T" (a local call's scratch directory under /tmp)
  // is no switch.
  const std::string word = door.switches.commandLine.substr(0, door.switches.commandLine.find(' '));
  const std::vector<std::string> words = Words(asTyped);
  const bool bulletin = word == "BULLETIN";
  door.switches.bulletinDirectory = door.switches.settings.Get(kBulletinSetting).value_or("");
  if (bulletin && words.size() > 1) door.switches.bulletinDirectory = words[1];
  if (bulletin && door.switches.bulletinDirectory.empty()) door.switches.bulletinDirectory = ".";
  const std::string switches = AfterWords(door.switches.commandLine, bulletin && words.size() > 1 ? 2 : 1);
  door.switches.ticketCost = 10;
  door.switches.lockedBaud = 0;
  door.switches.houseLimit = SwitchValue(switches, "/G");
  door.switches.lotterySize = SwitchValue(switches, "/L");
  door.switches.ticketCost = SwitchValue(switches, "/T", door.switches.ticketCost);
  door.switches.lockedBaud = LockedBaud(switches);
  if (switches.find("/PCB14") != std::string::npos) door.switches.pcBoardMode = true;
  door.switches.lotteryOn = door.switches.lotterySize > 0;

  if (const std::optional<Mode> mode = SysopModeOf(door.switches.commandLine)) return *mode;
  ReportSwitchProblems(door, asTyped);
  return Mode::Door;
}

}  // namespace

Mode ReadCommandLine(Door& door, const std::string& tail) {
  const Mode mode = ReadSwitchesAndMode(door, tail);
  WorkInTheBanksDirectory(door);
  return mode;
}

int RunProgram(Door& door, const std::string& tail) {
  // The settings, once for the run: the settings file's values stand
  // behind the environment's.
  const SettingsFile file = ReadSettingsFile(*door.platform.files);
  door.switches.settings = ReadSettings(*door.platform.process, file.values);
  Process& process = *door.platform.process;
  const Settings& settings = door.switches.settings;

  // From the first moment: on a board's standard I/O, the sysop's reports
  // go to the board's log, not to the caller.
  if (CallerSeemsOnStandardIo(door)) process.CallerIsOnStandardIo();
  if (!file.problems.empty() && SettingsProblemsToSay(*door.platform.files))
    for (const std::string& problem : file.problems) ReportToSysop(process, settings, "Kelvorin: " + problem + "\n");
  const std::vector<std::string> words = Words(tail);
  if (std::optional<int> code = AnswerUnixCommandLine(door, words)) return *code;

  // A local call runs with drop files of the door's own; they go with it.
  std::optional<LocalCall> local;
  std::string callTail = tail;
  if (IsLocalCallWord(words[0])) {
    if (!process.ScreenShown()) {
      ReportToSysop(process, settings, "Kelvorin: kelvorin --local runs on the sysop's terminal, and there is none\n");
      return 1;
    }
    try {
      local.emplace(door, std::vector<std::string>(words.begin() + 1, words.end()));
    } catch (const RunTimeError& error) {
      return ErrorTrap(door, error.code, error.cause);
    }
    callTail = local->Tail();
  }

  // The bank's files stay open for the run, and close before it returns.
  KeepFilesOpen kept(door);
  const int code = RunTheMode(door, callTail);
  MarkTheLastCommit(door);
  return code;
}

}  // namespace kelvorin
