#pragma once
// The bank as a whole, for the sysop's report and the callers' bulletin:
// its accounts as the file holds them, and its moves as the history has
// them. Read under the account file's shared lock, beside the nodes'
// calls, which wait for it only while it reads.

#include <cstdint>
#include <string>
#include <vector>

#include "store/bank_files.h"
#include "store/ledger.h"

namespace kelvorin {

struct Saver {
  std::string name;  // trimmed
  std::int16_t balance = 0;
};

// The history's lines of one kind ("DEPOSIT", "LENT OUT"...): how many, and
// their minutes (for the sysop's edits, the change they made).
struct MovesOfAKind {
  std::string kind;
  std::int64_t count = 0;
  std::int64_t minutes = 0;
};

struct Draw {
  std::string date;  // YYYY-MM-DD
  std::string time;
  std::string winner;
  std::int64_t prize = 0;
};

struct BankFigures {
  std::string date;  // the clock's, YYYY-MM-DD
  std::string time;
  std::int32_t accounts = 0;
  std::int32_t usedToday = 0;        // the accounts the history names today
  std::int64_t minutesHeld = 0;      // every balance
  std::int64_t prizesUnclaimed = 0;  // lottery prizes waiting for their winners' next call
  std::int32_t ticketsSold = 0;      // in the lottery now running
  std::int16_t ticketCost = 0;       // as the switches say
  std::vector<Draw> draws;           // the last draws, the latest first
  std::vector<MovesOfAKind> today;   // in the history's order of kinds
  std::vector<MovesOfAKind> thisMonth;
  std::vector<Saver> largest;  // the largest balances, the largest first
};

constexpr std::size_t kLargestShown = 10;
constexpr std::size_t kDrawsShown = 5;

// The figures as the files hold them now, read under the account file's
// shared lock. A damaged account file is error 78, which says where it
// breaks off; a bank without one has no accounts.
BankFigures ReadBankFigures(BankFiles store, std::int16_t ticketCost);
// The same, under the ledger, for a writer of what they show.
BankFigures ReadBankFigures(BankFiles store, Ledger& ledger, std::int16_t ticketCost);

// The minutes of the moves of `kind`; 0 when there were none.
std::int64_t MinutesOf(const std::vector<MovesOfAKind>& moves, const std::string& kind);
// What the house won from the casino's stakes, less what it paid out.
std::int64_t CasinoNet(const std::vector<MovesOfAKind>& moves);
inline std::int64_t Pot(const BankFigures& bank) { return std::int64_t{bank.ticketsSold} * bank.ticketCost; }

}  // namespace kelvorin
