#include "call/start_up.h"

#include <exception>
#include <functional>
#include <new>

#include "call/call_start.h"
#include "call/caller_line.h"
#include "call/error_trap.h"
#include "call/log_off.h"
#include "door/numbers.h"
#include "door/settings.h"
#include "door/text.h"
#include "errors/errors.h"
#include "sysop/documentation.h"
#include "sysop/editor.h"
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
void CheckLotterySettings(const CallState& call) {
  if (!call.lotteryOn) return;
  if (call.ticketCost < 0 || std::int64_t{call.ticketCost} * call.lotterySize > INT16_MAX) Raise(kOverflow);
}

int RunMode(Door& door, Mode mode) {
  door.sysopMode = mode != Mode::Door;
  switch (mode) {
    case Mode::Documentation: return ShowDocumentation(door);
    case Mode::Editor: return EditAccounts(door);
    case Mode::Door: break;
  }
  CheckLotterySettings(door.call);
  StartCall(door);
  return LogOff(door, EndReason::Quit);
}

// A call ends with the farewell and the log-off; the sysop's modes have no
// call to end and nothing to save, only the farewell.
int EndCall(Door& door, EndReason why) {
  if (!door.sysopMode) return LogOff(door, why);
  SayFarewell(door, why);
  return 0;
}

}  // namespace

std::int16_t SwitchValue(const std::string& commandLine, std::string_view switchText, std::int16_t absent) {
  std::size_t at = commandLine.find(switchText);
  if (at == std::string::npos) return absent;
  const std::string text = SwitchText(commandLine, at + 2);
  if (text.find_first_of("0123456789") == std::string::npos) return absent;
  return ReadNumber(text);
}

Mode ReadCommandLine(Door& door, const std::string& tail) {
  CallState& call = door.call;
  SetWindow(door, 1, 2, 80, 24);
  ShowCursor(door, 0, 7);
  call.inactivityLimit = 120;
  call.syncWrites = !SettingIsOff(door.platform.process->Setting(kSyncSetting));
  std::size_t first = tail.find_first_not_of(' ');
  const std::string asTyped = first == std::string::npos ? "" : tail.substr(first);
  call.commandLine = UpperCase(asTyped);
  // The data path keeps the case the sysop typed: on Linux that name is
  // found at once, where an upper-cased one means reading directories.
  call.dataPath = Trim(asTyped.substr(0, asTyped.find(' ')));
  if (call.dataPath.empty() || call.dataPath.back() != '\\') call.dataPath += '\\';
  call.ticketCost = 10;
  call.lockedBaud = 0;
  call.houseLimit = SwitchValue(call.commandLine, "/G");
  call.lotterySize = SwitchValue(call.commandLine, "/L");
  call.ticketCost = SwitchValue(call.commandLine, "/T", call.ticketCost);
  call.lockedBaud = LockedBaud(call.commandLine);
  if (call.commandLine.find("/PCB14") != std::string::npos) call.pcBoardMode = true;
  call.lotteryOn = call.lotterySize > 0;

  // A mode word is the whole first word, never a part of a data path
  // (/srv/bbs/credit holds EDIT, /srv/helpdesk HELP).
  const std::string word = call.commandLine.substr(0, call.commandLine.find(' '));
  if (word == "?" || word == "HELP" || word == "DOCUMENTATION") return Mode::Documentation;
  if (word == "EDIT" || word == "EDITOR") return Mode::Editor;
  return Mode::Door;
}

int RunProgram(Door& door, const std::string& tail) {
  if (LineSettingUsesStdio(door)) door.platform.process->CallerIsOnStandardIo();
  std::function<int()> next = [&] { return RunMode(door, ReadCommandLine(door, tail)); };
  for (;;) {
    try {
      return next();
    } catch (const EndOfCall& end) {
      // Also when a LogOff is under way: it starts again from its first step.
      next = [&door, why = end.reason] { return EndCall(door, why); };
    } catch (const RunTimeError& error) {
      next = [&door, code = error.code] { return ErrorTrap(door, code); };
    } catch (const std::bad_alloc&) {
      next = [&door] { return ErrorTrap(door, kOutOfMemory); };
    } catch (const std::exception&) {
      next = [&door] { return ErrorTrap(door, kProgrammerError); };
    }
  }
}

}  // namespace kelvorin
