#pragma once
// The bank's own files kept open for a whole run of the program: a call
// opens its account file, daily log, journal and history once, not at
// every commit. At each use the file under its name is looked at, so that
// one removed, renamed away or replaced meanwhile (by another node, or by
// the sysop) is opened again by name.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/door.h"
#include "platform/open_file.h"

namespace kelvorin {

// Where the journal stands: the commits since its last checkpoint.
struct JournalPlace {
  std::uint64_t epoch = 0;  // the header's; 0 with no header to go on
  std::int64_t end = 0;     // where the next commit goes
  int commits = 0;
  std::vector<std::string> histories;  // the history files they wrote to
};

struct KeptFiles {
  explicit KeptFiles(Files& opener) : files(&opener) {}
  KeptFiles(const KeptFiles&) = delete;
  KeptFiles& operator=(const KeptFiles&) = delete;
  ~KeptFiles();
  Files* files;                        // the service that opened them, which closes them
  std::map<std::string, int> handles;  // by the name the door opens the file by
  // Where the journal open under the handle stood when this run last held
  // the ledger: the commits before its end need no second reading.
  std::optional<std::pair<int, JournalPlace>> journalSeen;
};

// While one stands, the bank's files stay open; at its end they close. It
// must end before the Files service it started under.
class KeepFilesOpen {
 public:
  explicit KeepFilesOpen(Door& door);
  KeepFilesOpen(const KeepFilesOpen&) = delete;
  KeepFilesOpen& operator=(const KeepFilesOpen&) = delete;
  ~KeepFilesOpen();

 private:
  Door& door_;
};

// The bank's file `name`: the handle kept for the run while the name is
// still its own, else opened now (and kept, while files are kept).
OpenFile::Handle BankFile(Door& door, const std::string& name, FileAccess access);
// Where the journal kept open under `handle` stood when this run last saw
// it; nothing when files are not kept, or it was not seen so since the
// handle was opened.
std::optional<JournalPlace> JournalSeen(Door& door, int handle);
void SeeJournal(Door& door, int handle, const JournalPlace& place);

// As BankFile, the file whole under an exclusive lock, taken before its
// name is looked at: that look then also gives the length that other
// nodes' writes left before the lock was had.
OpenFile::Handle LockedBankFile(Door& door, const std::string& name, FileAccess access);

// As BankFile, for a file the door may not have made yet: nothing when
// there is no regular file under the name as spelled.
std::optional<OpenFile::Handle> BankFileIfThere(Door& door, const std::string& name, FileAccess access);

}  // namespace kelvorin
