#pragma once
// Recovery at every ledger: the commits the journal holds that a kill or a
// power cut stopped are finished, as the table at the top of journal.h
// says; and the small steps a commit and recovery share.

#include <string>

#include "platform/platform.h"
#include "store/journal.h"
#include "store/ledger.h"

namespace kelvorin {

// The commits the journal holds: those of this machine's run that a kill
// stopped before their applied mark are finished; after another run began,
// every one since the checkpoint is applied again, and a checkpoint then
// makes it all stand on the disk. Leaves the ledger's place where the
// journal stands.
void FinishJournal(BankFiles store, Ledger& ledger);

// One of a commit's marks at `markAt` of the open journal.
void WriteMark(Files& files, OpenFile& journal, std::int64_t markAt, char letter, std::uint64_t sum);
// The applied mark the journal's last commit waits for, if any; one that
// cannot be written is looked for again by the next ledger.
void WriteMarkDue(Files& files, Ledger& ledger);

// Whether a commit of the place's epoch wrote to the history file `path`.
bool WroteTo(const JournalPlace& place, const std::string& path);
// The history file and the board's file of `journal`, among those the
// place's epoch wrote to.
void AddFilesWritten(JournalPlace& place, const Journal& journal);

// Removes `name`, saying nothing of a failure: an error already on its way
// is the one to report.
void RemoveQuietly(Files& files, const std::string& name);

// The journal's whole bytes, read into a buffer that is not cleared first:
// the file keeps the length of its longest epoch.
UnclearedBytes ReadJournal(Files& files, const OpenFile& journal);

}  // namespace kelvorin
