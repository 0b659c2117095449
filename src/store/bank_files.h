#pragma once
// What the store works with: the caller's account as the call holds it
// (the one record of the call this room writes, through the ledger's
// commits), and the values and services it is given for a call.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "door/settings.h"
#include "platform/open_file.h"
#include "platform/platform.h"

namespace kelvorin {

// The bank's files kept open for a run (store/kept_files.h).
struct KeptFiles;

// The caller's account: found or made at the call's start, changed by the
// commits of the call's transactions.
struct CallerAccount {
  std::string accountName;
  std::int32_t clientRecord = 0;  // 1-based; 32-bit: a board may serve more than 32767 clients
  std::int32_t recordCount = 0;   // the account file's records, as last read
  std::int16_t balance = 0;
  // The caller's balance as last read from or written to the caller's record:
  // log-off adds the call's own change (balance - storedBalance) to what the
  // file holds then. Set only through BalanceFromFile.
  std::int16_t storedBalance = 0;
  std::int16_t ticketsHeld = 0;
  std::int16_t ticketsSold = 0;
  std::int16_t lotteryWinnings = 0;
  // A local test's caller new to the bank: the record is made by the call's
  // first commit of it, not at the start, so that a look around opens no account.
  bool accountPending = false;
  // The commits of this run that stand, whatever followed them.
  std::int32_t commits = 0;
};

// The caller's balance as the account file now holds it: the call has no
// change of its own pending after this.
inline void BalanceFromFile(CallerAccount& account, std::int16_t balance) {
  account.balance = balance;
  account.storedBalance = balance;
}

// What the store is given for a call.
struct BankFiles {
  Platform platform;
  std::shared_ptr<KeptFiles>& keptFiles;  // while the run keeps them
  Durability durability;
  CallerAccount& account;
  const std::string& callerName;  // as the drop files name the caller
  int node;                       // the board's node; 0 where nothing said
  bool localTest;
  const Settings& settings;
  // The board's file as this call's deliveries left it (dropfiles/board_call.h).
  std::optional<FileIdentity>& boardFileIdentity;
};

}  // namespace kelvorin
