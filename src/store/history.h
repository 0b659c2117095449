#pragma once
// The bank's history: every logged transaction of every node, and every
// change the sysop's account editor makes, in a file a month
// (Kelvorin-YYYY-MM.LOG) that the commits append to. Today's Kelvorin.LOG
// starts afresh each day; the history keeps what it held, and more: the
// node, the other account of a lend, the old balance of an edit.
//
// A line is tab-separated: the date (YYYY-MM-DD), the time, who ("node N",
// or "sysop" and the user), the account, what happened, the minutes, and
// the other account or the balance before, where there is one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/open_file.h"
#include "store/bank_files.h"

namespace kelvorin {

// The month's file for the clock's date (MM-DD-YYYY).
std::string HistoryFileName(const std::string& date);
// The file of the month `monthsBack` months before that date's.
std::string HistoryFileNameBefore(const std::string& date, int monthsBack);

// What the history's kinds of line say in their fifth field.
constexpr const char* kPrizeWhat = "LOTTERY PRIZE";
constexpr const char* kEditWhat = "SET BY SYSOP";

// One line of the history, field by field.
struct HistoryEntry {
  std::string date;  // YYYY-MM-DD
  std::string time;
  std::string who;
  std::string account;
  std::string what;
  std::int64_t minutes = 0;
  std::string other;  // the borrower, "was N", or empty
};
// The fields of a history line (without its LF); nullopt for a line that
// has fewer than six of them.
std::optional<HistoryEntry> ParseHistoryLine(std::string_view line);
// Every line of the history file `name`, in order, to `visit`; nothing
// when there is no such file.
void ReadHistory(BankFiles store, const std::string& name, const std::function<void(const HistoryEntry&)>& visit);

// The clock as a commit reads it, once for all its lines and files.
using Moment = ClockReading;
Moment ReadMoment(const BankFiles& store);

// A transaction's line (with its LF) at `at`, from the daily log's word and amount.
std::string HistoryLine(const BankFiles& store, const Moment& at, std::string_view word, std::string_view amount,
                        const std::string& other);
// A lottery's prize going to its winner, drawn by this call's purchase.
std::string PrizeHistoryLine(const BankFiles& store, const Moment& at, const std::string& winner, std::int16_t prize);
// The account editor's change of one balance.
std::string EditorHistoryLine(BankFiles store, const std::string& account, std::int16_t before, std::int16_t after);

// The length of the file up to the end of its last whole line: a line that
// a power cut left half written is taken off before the next goes on.
std::int64_t WholeLinesLength(OpenFile& file);

// At the first call of a day: the months that KELVORIN_HISTORY_DAYS no
// longer keeps are removed. Unset, every month stays.
void PruneHistory(BankFiles store);

}  // namespace kelvorin
