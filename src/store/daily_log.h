#pragma once
// Kelvorin.LOG: today's date on line 1, then one line per transaction of any
// node, each appended whole with one write. It is never written through a
// link, which could truncate or create another file.

#include <string>
#include <string_view>

#include "platform/open_file.h"
#include "store/bank_files.h"

namespace kelvorin {

constexpr const char* kDailyLogName = "Kelvorin.LOG";

// The transaction words, 11 characters each but the client list's.
constexpr const char* kDepositWord = " DEPOSIT   ";
constexpr const char* kWithdrawWord = " WITHDRAWL ";
constexpr const char* kLendWord = " LENT OUT  ";
constexpr const char* kLotteryWord = " LOTTERY   ";
constexpr const char* kWonWord = " WON       ";
constexpr const char* kLostWord = " LOST      ";
constexpr const char* kUndoneWord = " UNDONE    ";  // a hung-up call's net move, put back
constexpr const char* kClientListWord = " Viewed Client List";

// `time` (HH:MM:SS), a blank, the caller's 35-character account name, the
// word, the amount.
std::string DailyLogLine(const BankFiles& store, const std::string& time, std::string_view word,
                         std::string_view amount);

// The log open for a commit's line, under the ledger, which every node's
// commit and the day's renewal hold: a line cut short by a full disk can be
// taken off again without touching another node's line.
struct HeldLog {
  OpenFile file;
  explicit HeldLog(BankFiles store);
};

// Whether the log is today's already: false for the day's first call, and
// for a log that cannot be read.
bool DailyLogIsToday(BankFiles store);
// At the day's first call: a log of another day, or one that cannot be
// read, is started afresh with today's date as its only line, under the
// ledger, unless another node has started the day meanwhile.
void RenewDailyLog(BankFiles store);

// Today's transaction lines, read one by one after the date line; a missing
// or unreadable log is a RunTimeError.
struct DailyLogReader {
  TextReader reader;
  explicit DailyLogReader(BankFiles store);
};
// False once every line has been read.
bool NextLogLine(DailyLogReader& log, std::string& line);

}  // namespace kelvorin
