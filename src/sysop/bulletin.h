#pragma once
// The bank's bulletin for the callers, which a board shows at log-on or
// from its bulletin menu: KELVBANK.ANS (ANSI colour, code page 437) and
// KELVBANK.ASC (plain text), each within 79 columns and 23 lines, so that a
// 24-line terminal shows it whole with the board's prompt below. Each is
// written under a temporary name and renamed over the last in one step: a
// board showing it meanwhile reads the last one whole.

#include <string>

#include "bank/bank_figures.h"
#include "transactions/call_view.h"

namespace kelvorin {

constexpr const char* kBulletinAnsiName = "KELVBANK.ANS";
constexpr const char* kBulletinPlainName = "KELVBANK.ASC";
constexpr int kBulletinLines = 23;
constexpr int kBulletinColumns = 79;

struct Bulletin {
  std::string ansi;
  std::string plain;
};
Bulletin BulletinOf(const BankFigures& bank);

// kelvorin BULLETIN DIR: writes the two files in the directory the switches
// name; gives the exit code.
int WriteBulletinMode(CallView door);

// After a call that committed, where KELVORIN_BULLETIN names a directory:
// the bulletin written anew there. A failure is said in the board's log;
// the call is over and loses nothing by it.
void WriteBulletinAfterCall(CallView door);

}  // namespace kelvorin
