#pragma once
// Kelvorin.LOG: today's date on line 1, then one line per transaction of any
// node, each appended whole with one write.

#include <string>
#include <string_view>

#include "door/door.h"

namespace kelvorin {

constexpr const char* kDailyLogName = "Kelvorin.LOG";

// The transaction words, 11 characters each but the client list's.
constexpr const char* kDepositWord = " DEPOSIT   ";
constexpr const char* kWithdrawWord = " WITHDRAWL ";
constexpr const char* kLendWord = " LENT OUT  ";
constexpr const char* kLotteryWord = " LOTTERY   ";
constexpr const char* kWonWord = " WON       ";
constexpr const char* kLostWord = " LOST      ";
constexpr const char* kClientListWord = " Viewed Client List";

// HH:MM:SS, a blank, the caller's 35-character account name, the word, the amount.
std::string DailyLogLine(const Door& door, std::string_view word, std::string_view amount);
void AppendLogLine(Door& door, std::string_view word, std::string_view amount);

// At the call's start: a log of another day, or one that cannot be read,
// is started afresh with today's date as its only line.
void RenewDailyLog(Door& door);

// The menu's T: today's lines, paged.
void ShowDailyLog(Door& door);

// The paging question after every 20 lines; sets lineCount to 0 (more),
// -1 (stop) or -2 (non-stop). resetBackColour: the log viewer erases the
// question on a black background, the client list in the colours in force.
void MorePrompt(Door& door, int& lineCount, bool resetBackColour);

// Shows "Press [Enter] to Continue: " in light magenta, waits for Enter and
// erases it again on a black background.
void PressEnterAndErase(Door& door);

}  // namespace kelvorin
