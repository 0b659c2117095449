#include "call/call_start.h"

#include <optional>

#include "call/caller_line.h"
#include "call/main_menu.h"
#include "door/colours.h"
#include "door/numbers.h"
#include "door/settings.h"
#include "door/text.h"
#include "door/version.h"
#include "dropfiles/drop_files.h"
#include "store/account_copy.h"
#include "store/account_file.h"
#include "store/daily_log.h"
#include "store/kept_files.h"
#include "store/ledger.h"
#include "store/old_data.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/status_bar.h"
#include "terminal/window.h"

namespace kelvorin {

namespace {

// The door's name in block letters, four rows of 62 columns: "KELVORIN" in
// bright cyan, then "BANK" in bright white. \xDB full, \xDC lower and \xDF
// upper half block.
constexpr const char* kFirstWord[4] = {
    "\xDB  \xDB \xDB\xDF\xDF\xDF \xDB    \xDB  \xDB \xDC\xDF\xDF\xDC \xDB\xDF\xDF\xDC \xDF\xDB\xDF \xDB\xDC \xDB",
    "\xDB\xDC\xDF  \xDB\xDC\xDC  \xDB    \xDB  \xDB \xDB  \xDB \xDB\xDC\xDC\xDF  \xDB  \xDB\xDF\xDC\xDB",
    "\xDB \xDF\xDC \xDB    \xDB    \xDF\xDC\xDC\xDF \xDB  \xDB \xDB \xDF\xDC  \xDB  \xDB \xDF\xDB",
    "\xDF  \xDF \xDF\xDF\xDF\xDF \xDF\xDF\xDF\xDF  \xDF\xDF   \xDF\xDF  \xDF  \xDF \xDF\xDF\xDF \xDF  \xDF",
};
constexpr const char* kSecondWord[4] = {
    "     \xDB\xDF\xDF\xDC \xDC\xDF\xDF\xDC \xDB\xDC \xDB \xDB  \xDB",
    "     \xDB\xDC\xDC\xDF \xDB\xDC\xDC\xDB \xDB\xDF\xDC\xDB \xDB\xDC\xDF ",
    "     \xDB  \xDB \xDB  \xDB \xDB \xDF\xDB \xDB \xDF\xDC",
    "     \xDF\xDF\xDF  \xDF  \xDF \xDF  \xDF \xDF  \xDF",
};

constexpr const char* kTagLine = "A Time saving depository DOOR for QuickBBS 2.0x & PCBoard 14";
constexpr const char* kCredits[3] = {
    kCreditLine,
    "Written and kept by the Kelvorin project",
    "Banner art by the Kelvorin project",
};

std::string FrameLine(char left, char right) { return left + std::string(64, '\xCD') + right; }

}  // namespace

std::vector<std::string> LogonBanner(bool ansi) {
  const std::string esc = "\x1b[";
  std::vector<std::string> lines;
  if (ansi) {
    lines.push_back(esc + "40m");
    lines.push_back(esc + "39m" + esc + "6C" + esc + "0;1;36;44m" + FrameLine('\xC9', '\xBB') + esc + "40m");
    lines.push_back(esc + "44m" + esc + "6C\xBA " + esc + "62C \xBA" + esc + "40m");
    for (int row = 0; row < 4; ++row) {
      std::string line = esc + "44m";
      line.append(esc).append("6C\xBA ").append(esc).append("40m").append(kFirstWord[row]);
      line.append(esc).append("37m").append(kSecondWord[row]).append(esc).append("44m ");
      line.append(esc).append("36m\xBA").append(esc).append("40m");
      lines.push_back(std::move(line));
    }
    lines.push_back(esc + "44m" + esc + "6C" + FrameLine('\xC8', '\xBC') + esc + "40m");
    lines.push_back(esc + "44m" + esc + "40m");
    lines.push_back(esc + "44m" + esc + "9C" + esc + "31;40m" + kTagLine);
    lines.push_back(esc + "10C" + esc + "32m" + kCredits[0]);
    lines.push_back("");
    lines.push_back(esc + "14C" + esc + "31m" + kCredits[1]);
    lines.push_back(esc + "17C" + kCredits[2]);
    lines.push_back(esc + "0m");
    return lines;
  }
  const std::string indent(6, ' ');
  lines.push_back("");
  lines.push_back(indent + FrameLine('\xC9', '\xBB'));
  lines.push_back(indent + "\xBA" + std::string(64, ' ') + "\xBA");
  for (int row = 0; row < 4; ++row) lines.push_back(indent + "\xBA " + kFirstWord[row] + kSecondWord[row] + " \xBA");
  lines.push_back(indent + FrameLine('\xC8', '\xBC'));
  lines.push_back("");
  lines.push_back(std::string(9, ' ') + kTagLine);
  lines.push_back(std::string(10, ' ') + kCredits[0]);
  lines.push_back("");
  lines.push_back(std::string(14, ' ') + kCredits[1]);
  lines.push_back(std::string(17, ' ') + kCredits[2]);
  lines.push_back("");
  return lines;
}

namespace {

// Finds the caller's record, or appends a new one behind the last.
void LoadAccount(Door& door) {
  door.account.clientRecord = FindClient(door, door.board.callerName);
  // The ledger finishes a commit that a node left unfinished.
  Ledger ledger(door);
  AccountFile& accounts = ledger.accounts;
  // A new caller is looked for again under the lock the append takes: two
  // nodes starting calls for one new caller make one record.
  if (door.account.clientRecord == 0) door.account.clientRecord = FindClientIn(door, accounts, door.board.callerName);
  door.account.recordCount = RecordCount(accounts);
  std::optional<AccountRecord> fresh;
  if (door.account.clientRecord == 0) {
    AccountRecord record;
    record.name = PadTo(door.board.callerName, kNameLength);
    if (door.account.recordCount > 0) record.ticketsSold = ReadRecord(accounts, door.account.recordCount).ticketsSold;
    door.account.clientRecord = door.account.recordCount + 1;
    if (door.switches.localTest) {
      // A look around in a local test opens no account: its first commit does.
      door.account.accountPending = true;
      fresh = record;
    } else {
      door.account.recordCount = door.account.clientRecord;
      Changes changes;
      changes.steps.push_back(SetRecord{door.account.clientRecord, record});
      Commit(door, ledger, changes);
    }
  }
  const AccountRecord own = fresh ? *fresh : ReadRecord(accounts, door.account.clientRecord);
  door.account.ticketsSold = fresh ? fresh->ticketsSold : ReadRecord(accounts, 1).ticketsSold;
  door.account.accountName = own.name;
  BalanceFromFile(door.account, own.balance);
  door.account.lotteryWinnings = own.lotteryWinnings;
  door.account.ticketsHeld = own.ticketsHeld;
}

// The sysop sees the conversion on the local screen only.
void ConvertOldDataShown(Door& door) {
  WriteWindow(door, "\x0c");
  WriteWindow(door, "\r\nConverting versions 1.30 and lower to " KELVORIN_VERSION_NUMBER " data files... ");
  ConvertOldData(door);
  WriteWindow(door, "(Done)\r\n");
  door.platform.waiter->Wait(std::chrono::seconds(1), Wake::OnKey);
}

void OpenCallerLine(Door& door) {
  const LineChoice choice = ChooseCallerLine(door);
  if (choice.kind == LineChoice::Kind::Stdio) door.platform.process->CallerIsOnStandardIo();
  door.platform.line->Open(choice);
}

}  // namespace

void StartCall(Door& door) {
  door.switches.startDate = door.platform.clock->Date();
  door.switches.startMinutes = door.platform.clock->SecondsSinceMidnight() / 60;
  if (FileExistsOrRemove(*door.platform.files, kOldDataFileName)) ConvertOldDataShown(door);
  ReadDropFiles(door);
  // The call's time begins as the drop files give it; from here the watch
  // and the bank's moves change it.
  door.time = CallTime{door.board.minutesLeft, door.board.minutesUsed, 0};
  if (door.board.handedLine.kind == HandedLine::Kind::Stdio) door.platform.process->CallerIsOnStandardIo();
  door.terminal.baudRate = ToInt32(NumberValue(door.board.baudText));
  if (door.switches.lockedBaud > 0 && door.terminal.baudRate != 0) door.terminal.baudRate = door.switches.lockedBaud;
  // The line first: a call whose line cannot be opened opens no account,
  // and the sysop's screen is known never to be on the caller's terminal
  // before anything is drawn.
  if (door.terminal.baudRate > 0) OpenCallerLine(door);
  // The day's first call keeps the day before's accounts, before anything
  // of the day is committed, and starts the daily log afresh.
  const bool firstCallOfTheDay = !DailyLogIsToday(door);
  if (firstCallOfTheDay) KeepTheDayBeforesAccounts(door);
  LoadAccount(door);
  if (firstCallOfTheDay) RenewDailyLog(door);
  door.terminal.ansiOn = door.board.graphicsFlag == 1;
  // Today's terminals ignore a form feed: after each one, the ANSI clear,
  // by default for today's boards; the DOS boards' callers get their bytes.
  const std::optional<std::string> clear = door.switches.settings.Get(kAnsiClearSetting);
  door.terminal.ansiClear = door.terminal.ansiOn && (clear ? SettingIsOn(clear) : BoardOfToday(door));
  door.terminal.utf8 = UpperCase(door.switches.settings.Get(kCharsetSetting).value_or("")).starts_with("UTF");
  StatusBar(door);
  PlaceCursor(door, CursorColumn(door), 2);
  door.terminal.watch.lastKey = door.platform.clock->Monotonic();

  ForeColour(door, kLightGrey);
  for (const std::string& line : LogonBanner(door.terminal.ansiOn)) SendLine(door, line);
  ForeColour(door, kLightMagenta);
  SendText(door, "Press [Enter] to Continue: ");
  WaitForKey(door, '\r');
  SendLine(door, "");
  WatchTheBanksFiles(door);
  MainMenu(door);
}

}  // namespace kelvorin
