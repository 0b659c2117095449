#pragma once
// A commit's changes made in the bank's files and beside the board's, as
// the journal says them: by the commit itself, and again by the ledger that
// finishes a commit a kill or a power cut stopped. Each change is a final
// value, put in so that making it twice does no harm.

#include "store/account_file.h"
#include "store/bank_files.h"
#include "store/journal.h"

namespace kelvorin {

// The bank's own files: the account file, the log and the history. `log`
// and `history` are the files already open, or nothing when the steps are
// to open them.
void ApplyToTheBank(BankFiles store, AccountFile& accounts, const Journal& journal, OpenFile* log, OpenFile* history);

// Every change of the commit: the report beside the drop file, then the bank's own.
void ApplySteps(BankFiles store, AccountFile& accounts, const Journal& journal, OpenFile* log, OpenFile* history);

// The report beside the drop file, as far as it can be written.
void WriteReport(BankFiles store, const FileUpdate& report);

// Whether a commit's changes all stand in the bank's files, within the
// run of the machine that made them: its steps are made in order (the
// report, the records, the history's line, the log's line), so the last
// one standing says that those before it do. Where that last step is a
// field of every record, or there is none, nothing says so.
bool ChangesStand(BankFiles store, AccountFile& accounts, const Journal& journal);

}  // namespace kelvorin
