#include "sysop/editor.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "door/numbers.h"
#include "door/report.h"
#include "door/text.h"
#include "door/version.h"
#include "errors/errors.h"
#include "store/account_file.h"
#include "store/daily_log.h"
#include "store/history.h"
#include "store/kept_files.h"
#include "store/ledger.h"
#include "terminal/window.h"

namespace kelvorin {

namespace {

constexpr std::uint8_t kTitleColours = 0x9E;  // yellow on background 9
constexpr std::uint8_t kPlainColours = 0x07;
// The sysop's keys as the keyboard gives them (the PC's scan codes after a 0).
const std::string kPageDown("\0Q", 2);
const std::string kPageUp("\0I", 2);
const std::string kDownArrow("\0P", 2);
const std::string kUpArrow("\0H", 2);
const std::string kHome("\0G", 2);
const std::string kEnd("\0O", 2);
// The editor takes 29999 at most; 30000 or more leaves the balance as it was.
constexpr std::int64_t MinuteCeilingForEditor = 30000;

// The editor draws with the screen's own cursor and colours, not the window.
void PutText(CallView door, int row, int column, std::uint8_t attribute, const std::string& text) {
  Screen& s = *door.platform.screen;
  for (std::size_t i = 0; i < text.size() && column - 1 + static_cast<int>(i) < kScreenColumns; ++i)
    CellAt(s, row - 1, column - 1 + static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(text[i]), attribute};
  s.row = row - 1;
  s.column = std::min(column - 1 + static_cast<int>(text.size()), kScreenColumns - 1);
}

void DrawKeyLines(CallView door, bool copy) {
  PutText(door, 13, 45, kPlainColours, "[PGDN] Goes down user list");
  PutText(door, 14, 45, kPlainColours, "[PGUP] Goes up user list");
  PutText(door, 15, 45, kPlainColours, copy ? "[ESC] Exits: the day before's copy" : "[ENTER] Edits [ESC] Exits");
}

void DrawFindLine(CallView door) { PutText(door, 16, 45, kPlainColours, "[A-Z] Finds a name"); }

void DrawTitle(CallView door) { PutText(door, 11, 45, kTitleColours, std::string(kVersionText) + " Editor"); }

void BlankKeyArea(CallView door) {
  for (int row = 13; row <= 15; ++row) PutText(door, row, 45, kPlainColours, std::string(35, ' '));
}

void DrawBox(CallView door) {
  PutText(door, 11, 1, kTitleColours, "\xDA" + std::string(38, '\xC4') + "\xBF");
  for (int row = 12; row <= 14; ++row) PutText(door, row, 1, kTitleColours, "\xB3" + std::string(38, ' ') + "\xB3");
  PutText(door, 15, 1, kTitleColours, "\xC0" + std::string(38, '\xC4') + "\xD9");
}

// The next key of the sysop's keyboard, waiting without spinning.
std::string NextKey(CallView door) {
  for (;;) {
    std::string key = door.platform.keyboard->Poll();
    if (!key.empty()) return key;
    if (door.platform.process->EndRequested()) return "\x1b";
    door.platform.waiter->Wait(std::chrono::milliseconds(20), Wake::OnKey);
  }
}

int Leave(CallView door) {
  ConsoleWrite(*door.platform.screen, "\r\n");
  return 0;
}

// The new amount typed by the sysop; empty when the edit is aborted.
std::string ReadAmount(CallView door) {
  BlankKeyArea(door);
  PutText(door, 13, 45, kPlainColours, "New Amount [Enter Aborts]");
  PutText(door, 15, 45, kPlainColours, "=> ");
  std::string entry;
  for (;;) {
    std::string key = NextKey(door);
    if (key == "\r" || key == "\x1b") {
      // ESC once digits are typed aborts too.
      return key == "\r" ? entry : "";
    }
    Screen& s = *door.platform.screen;
    if (key == "\b") {
      if (entry.empty()) continue;
      entry.pop_back();
      --s.column;
      CellAt(s, s.row, s.column) = Cell{' ', kPlainColours};
    } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9' && entry.size() < 5) {
      entry += key;
      PutText(door, s.row + 1, s.column + 1, kPlainColours, key);
    }
  }
}

// Part of a name, typed after its first key; empty when ESC aborts.
std::string ReadPartOfAName(CallView door, const std::string& first) {
  BlankKeyArea(door);
  PutText(door, 13, 45, kPlainColours, "Find [Enter finds, ESC aborts]");
  std::string typed = first;
  for (;;) {
    PutText(door, 15, 45, kPlainColours,
            "=> " + typed + std::string(30 - std::min<std::size_t>(typed.size(), 30), ' '));
    PutText(door, 15, 48 + static_cast<int>(typed.size()), kPlainColours, "");
    const std::string key = NextKey(door);
    if (key == "\x1b") return "";
    if (key == "\r") return typed;
    if (key == "\b") {
      if (!typed.empty()) typed.pop_back();
    } else if (key.size() == 1 && key[0] >= ' ' && key[0] <= '~' && typed.size() < kNameLength) {
      typed += key;
    }
  }
}

// The first account after `current`, going round, whose name holds `part`
// in any letter case; `current` itself when none does.
int FindAccount(AccountFile& accounts, int count, int current, const std::string& part) {
  const std::string wanted = UpperCase(Trim(part));
  if (wanted.empty()) return current;
  for (int step = 1; step <= count; ++step) {
    const int n = (current - 1 + step) % count + 1;
    if (UpperCase(ReadRecord(accounts, n).name).find(wanted) != std::string::npos) return n;
  }
  return current;
}

// The account shown, of how many, in which file.
struct AccountPlace {
  int current;
  int count;
  bool copy;
};

// Where a key other than Enter and ESC moves the editor: the page and
// cursor keys one account on or back (round the end), Home and End to the
// first and the last, a letter to the next name that holds what is typed.
int AccountTheKeyMovesTo(CallView door, AccountFile& accounts, const AccountPlace& at, const std::string& key) {
  if (key == kPageDown || key == kDownArrow) return at.current == at.count ? 1 : at.current + 1;
  if (key == kPageUp || key == kUpArrow) return at.current == 1 ? at.count : at.current - 1;
  if (key == kHome) return 1;
  if (key == kEnd) return at.count;
  if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0]))) return at.current;
  const int found = FindAccount(accounts, at.count, at.current, ReadPartOfAName(door, key));
  BlankKeyArea(door);
  DrawKeyLines(door, at.copy);
  return found;
}

// The sysop may run the editor as a user who cannot write the bank's files
// (they are the board's user's): that is said before any change is typed.
// The account file itself is opened for writing below.
void CheckTheBankIsWritable(CallView door) {
  Files& files = *door.platform.files;
  for (const std::string& name :
       {std::string(kJournalName), std::string(kDailyLogName), HistoryFileName(door.platform.clock->Date())})
    if (files.Size(name)) const OpenFile writable(files, name, FileAccess::ReadWrite);
}

// The sysop types the record's new balance; Enter alone, or ESC, leaves it.
// Only the balance changes, as the file holds the record now: a node's
// ticket changes made meanwhile stay.
void EditTheBalance(CallView door, int current, std::int16_t shown) {
  std::string entry = ReadAmount(door);
  BlankKeyArea(door);
  if (entry.empty()) {
    DrawTitle(door);
    DrawKeyLines(door, false);
    return;
  }
  DrawKeyLines(door, false);
  const std::int64_t value = NumberValue(entry);
  const std::int16_t balance = value < MinuteCeilingForEditor ? static_cast<std::int16_t>(value) : shown;
  Ledger ledger(door);
  AccountRecord stored = ReadRecord(ledger.accounts, current);
  const std::int16_t before = stored.balance;
  stored.balance = balance;
  Changes changes;
  changes.steps.push_back(SetRecord{current, stored});
  changes.historyLine = EditorHistoryLine(door, stored.name, before, stored.balance);
  Commit(door, ledger, changes);
}

// A damaged account file is not edited: the sysop is told where it breaks
// off and offered the day before's copy to look at. The door's calls end in
// report 78 on it until it is restored.
int OfferTheCopy(CallView door, const std::string& damage) {
  Screen& screen = *door.platform.screen;
  ConsoleWrite(screen, "\r\n" + damage + ".\r\n");
  if (!door.platform.files->Size(kAccountCopyName)) {
    ConsoleWrite(screen, std::string("There is no ") + kAccountCopyName + " yet to restore it from.\r\n");
    return 1;
  }
  ConsoleWrite(screen, std::string("Restore it from ") + kAccountCopyName + " while no node runs the door.\r\n");
  ConsoleWrite(screen, "[B] shows the copy (kelvorin EDIT BAK), any other key leaves: ");
  const std::string key = NextKey(door);
  ConsoleWrite(screen, "\r\n");
  if (key != "b" && key != "B") return 1;
  return EditAccounts(door, EditedFile::TheDayBeforesCopy);
}

}  // namespace

int EditAccounts(CallView door, EditedFile edited) {
  const bool copy = edited == EditedFile::TheDayBeforesCopy;
  const char* name = copy ? kAccountCopyName : kAccountFileName;
  if (!FileExistsOrRemove(*door.platform.files, name)) {
    ConsoleWrite(*door.platform.screen, std::string("\r\nNo user data present in ") + name + " at the moment\r\n");
    return 0;
  }
  // Without the sysop's terminal no key could ever come.
  if (!door.platform.process->ScreenShown()) {
    ReportToSysop(*door.platform.process, door.switches.settings,
                  "Kelvorin: the account editor needs a terminal (run it at the prompt)\n");
    return 1;
  }
  if (!copy) CheckTheBankIsWritable(door);
  AccountFile accounts = copy ? AccountFile(door, kAccountCopyName) : AccountFile(door);
  if (const std::string damage = DamageText(accounts); !damage.empty() && !copy) return OfferTheCopy(door, damage);
  ClearScreen(*door.platform.screen, kPlainColours);
  int current = 1;
  DrawTitle(door);
  DrawKeyLines(door, copy);
  DrawFindLine(door);
  const int count = std::max(1, static_cast<int>((FileLength(accounts) + kRecordLength / 2) / kRecordLength));
  for (;;) {
    DrawBox(door);
    AccountRecord record = ReadRecord(accounts, current);
    PutText(door, 12, 3, kTitleColours, "User #" + ShowNumber(current) + " of " + ShowNumber(count));
    PutText(door, 13, 3, kTitleColours, record.name);
    PutText(door, 14, 3, kTitleColours, "Minutes in Storage: " + ShowNumber(record.balance));
    std::string key = NextKey(door);
    if (key == "\x1b") return Leave(door);
    if (key == "\r" && !copy)
      EditTheBalance(door, current, record.balance);
    else
      current = AccountTheKeyMovesTo(door, accounts, AccountPlace{current, count, copy}, key);
  }
}

}  // namespace kelvorin
