/*
 * Works out the bank's figures from two sources: one scan of the account records for balances,
 * prizes and tickets, and the monthly history files for moves and draws. Both public readers end
 * in FiguresOf, which fills one BankFigures in order: the date first, since today's lines are
 * picked out by it, then the accounts, this month's history, and older months while draws are
 * still wanting. The account file is held by the reader's own lock or by the ledger passed in, so
 * that accounts and history describe the same commits.
 */
#include "bank/bank_figures.h"

#include <algorithm>
#include <optional>
#include <set>

#include "door/little_endian.h"
#include "door/numbers.h"
#include "door/text.h"
#include "store/account_file.h"
#include "store/daily_log.h"
#include "store/history.h"
#include "store/ledger.h"

namespace kelvorin {

namespace {

// The history's kinds of line, in the order the report shows them.
const char* const kKinds[] = {kDepositWord, kWithdrawWord, kLendWord,   kLotteryWord,    kPrizeWhat,
                              kWonWord,     kLostWord,     kUndoneWord, kClientListWord, kEditWhat};
// As far back as the last draws are looked for.
constexpr int kMonthsSearchedForDraws = 24;

// Each known kind starts at zero, so a kind without moves still has its row. The words are trimmed
// because Count compares them with the kind a history entry carries.
std::vector<MovesOfAKind> NoMoves() {
  std::vector<MovesOfAKind> moves;
  for (const char* kind : kKinds) moves.push_back({Trim(kind), 0, 0});
  return moves;
}

// A kind not in kKinds gets a row of its own at the end rather than being dropped. An edit that
// set 120 with "was 90" adds 30 minutes; one that set 60 adds -30.
void Count(std::vector<MovesOfAKind>& moves, const HistoryEntry& entry) {
  auto kind = std::find_if(moves.begin(), moves.end(), [&](const MovesOfAKind& m) { return m.kind == entry.what; });
  if (kind == moves.end()) kind = moves.insert(moves.end(), MovesOfAKind{entry.what, 0, 0});
  ++kind->count;
  // An edit's line holds the balance it set, and "was" the one before.
  kind->minutes += entry.what == kEditWhat && entry.other.starts_with("was ")
                       ? entry.minutes - NumberValue(std::string_view(entry.other).substr(4))
                       : entry.minutes;
}

Draw DrawOf(const HistoryEntry& entry) { return Draw{entry.date, entry.time, entry.account, entry.minutes}; }

// The draws of one month's file, the latest first.
std::vector<Draw> DrawsIn(BankFiles store, const std::string& name) {
  std::vector<Draw> draws;
  ReadHistory(store, name, [&](const HistoryEntry& entry) {
    if (entry.what == kPrizeWhat) draws.push_back(DrawOf(entry));
  });
  std::reverse(draws.begin(), draws.end());
  return draws;
}

// This month's moves, today's among them, and the accounts named today.
void ReadThisMonth(BankFiles store, BankFigures& bank) {
  // Names are kept in upper case and once each, so a caller with several moves today counts as
  // one.
  std::set<std::string> namedToday;
  std::vector<Draw> draws;
  ReadHistory(store, HistoryFileName(store.platform.clock->Date()), [&](const HistoryEntry& entry) {
    Count(bank.thisMonth, entry);
    if (entry.what == kPrizeWhat) draws.push_back(DrawOf(entry));
    // The month's count and the draws are taken before this return, for they cover every day in
    // the file.
    if (entry.date != bank.date) return;
    Count(bank.today, entry);
    // The sysop's edits and a lottery's winner are no caller's own moves.
    if (entry.what != kEditWhat && entry.what != kPrizeWhat) namedToday.insert(UpperCase(entry.account));
  });
  bank.usedToday = static_cast<std::int32_t>(namedToday.size());
  bank.draws.assign(draws.rbegin(), draws.rend());
}

// The draws before this month's, as far as the history keeps them.
void ReadEarlierDraws(BankFiles store, BankFigures& bank) {
  // With three draws from this month, older files are read until at least two more turn up. Older
  // draws go in behind newer ones, so the final cut to kDrawsShown drops the oldest.
  for (int back = 1; back <= kMonthsSearchedForDraws && bank.draws.size() < kDrawsShown; ++back) {
    const std::vector<Draw> draws = DrawsIn(store, HistoryFileNameBefore(store.platform.clock->Date(), back));
    bank.draws.insert(bank.draws.end(), draws.begin(), draws.end());
  }
  if (bank.draws.size() > kDrawsShown) bank.draws.resize(kDrawsShown);
}

// Keeps `largest` sorted from the top down: with 50, 30 and 10 held, a new 30 goes in behind the
// first 30. A balance that would land past the end of a full list is dropped.
void KeepIfLarge(std::vector<Saver>& largest, Saver saver) {
  // Equal balances keep the file's order: the earlier account first.
  const auto at = std::upper_bound(largest.begin(), largest.end(), saver.balance,
                                   [](std::int16_t balance, const Saver& s) { return balance > s.balance; });
  if (at == largest.end() && largest.size() >= kLargestShown) return;
  largest.insert(at, std::move(saver));
  if (largest.size() > kLargestShown) largest.pop_back();
}

void ReadAccounts(AccountFile& accounts, BankFigures& bank) {
  ScanBlocks(accounts, [&](std::span<const std::uint8_t> block, std::int64_t first) {
    for (std::size_t at = 0; at + kRecordLength <= block.size(); at += kRecordLength) {
      const std::uint8_t* record = &block[at];
      const std::int16_t balance = GetInt16(record + kBalanceOffset);
      // The count of tickets sold is taken from the file's first record alone.
      if (first == 1 && at == 0) bank.ticketsSold = GetInt16(record + kTicketsSoldOffset);
      ++bank.accounts;
      bank.minutesHeld += balance;
      bank.prizesUnclaimed += GetInt16(record + kLotteryWinningsOffset);
      // Spares building a Saver for a record that cannot get in. back() is reached only when the
      // list is full, so never on an empty one.
      if (bank.largest.size() < kLargestShown || balance > bank.largest.back().balance)
        KeepIfLarge(bank.largest,
                    Saver{Trim(std::string(reinterpret_cast<const char*>(record), kNameLength)), balance});
    }
    return true;
  });
}

BankFigures FiguresOf(BankFiles store, AccountFile* accounts, std::int16_t ticketCost) {
  BankFigures bank;
  const Moment now = ReadMoment(store);
  AppendIsoDate(bank.date, now.date);
  bank.time = now.time;
  bank.ticketCost = ticketCost;
  bank.today = bank.thisMonth = NoMoves();
  if (accounts != nullptr) {
    // Checked before the scan, whose loop would pass over a partial last record in silence.
    CheckWholeRecords(*accounts);
    ReadAccounts(*accounts, bank);
  }
  ReadThisMonth(store, bank);
  ReadEarlierDraws(store, bank);
  return bank;
}

}  // namespace

BankFigures ReadBankFigures(BankFiles store, std::int16_t ticketCost) {
  FinishCommitsLeft(store);
  // Without an account file the account figures stay at zero, but the history is still read.
  if (!store.platform.files->Size(kAccountFileName)) return FiguresOf(store, nullptr, ticketCost);
  AccountFile accounts(store, kAccountFileName);
  // The commits wait while this reads: the accounts and the history agree.
  const FileLock lock(accounts.file, 0, 0, false);
  return FiguresOf(store, &accounts, ticketCost);
}

// Takes no lock of its own: it scans the account file the caller's ledger already has open.
BankFigures ReadBankFigures(BankFiles store, Ledger& ledger, std::int16_t ticketCost) {
  return FiguresOf(store, &ledger.accounts, ticketCost);
}

// `kind` must be the trimmed word, as NoMoves stores it.
std::int64_t MinutesOf(const std::vector<MovesOfAKind>& moves, const std::string& kind) {
  const auto found = std::find_if(moves.begin(), moves.end(), [&](const MovesOfAKind& m) { return m.kind == kind; });
  return found == moves.end() ? 0 : found->minutes;
}

std::int64_t CasinoNet(const std::vector<MovesOfAKind>& moves) {
  return MinutesOf(moves, Trim(kLostWord)) - MinutesOf(moves, Trim(kWonWord));
}

}  // namespace kelvorin
