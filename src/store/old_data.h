#pragma once
// ZEPTORA.DAT, the account file of versions 1.30 and lower: 37-byte records
// of a name and a balance, turned into the account file once and deleted.

#include "store/bank_files.h"

namespace kelvorin {

constexpr const char* kOldDataFileName = "ZEPTORA.DAT";
constexpr int kOldRecordLength = 37;
constexpr int kOldBalanceOffset = 35;  // behind the 35-byte name

// Adds the old file's clients that the account file does not know yet, then
// deletes the old file.
void ConvertOldData(BankFiles store);

}  // namespace kelvorin
