#include "store/kept_files.h"

#include <algorithm>

#include "door/text.h"
#include "errors/errors.h"

namespace kelvorin {

namespace {

// The run's kept files, when they were opened through the service the door
// uses now.
KeptFiles* Kept(BankFiles store) {
  KeptFiles* kept = store.keptFiles.get();
  return kept != nullptr && kept->files == store.platform.files ? kept : nullptr;
}

// Closes a kept file whose name now stands for another, or for none; what
// was seen of the journal goes with it, as its descriptor may come back
// for another file.
void StopKeeping(KeptFiles& kept, std::map<std::string, int>::iterator it) {
  if (kept.journalSeen && kept.journalSeen->first == it->second) kept.journalSeen.reset();
  if (kept.accountImage && kept.accountImage->first == it->second) kept.accountImage.reset();
  if (kept.journalWatched == it->second) kept.journalWatched.reset();
  kept.confirmed.erase(it->first);
  kept.files->Close(it->second);
  kept.handles.erase(it);
}

bool Watching(const KeptFiles& kept) { return kept.watch && *kept.watch >= 0; }

// Whether the watch vouches for the file open under `handle` from now on:
// one in the watched directory whose only name is `name`, so that every
// change of its name, and every close of another program that wrote it,
// is reported there. The journal's writes it hears as they happen.
bool Confirmed(KeptFiles& kept, const std::string& name, int handle) {
  const bool vouched =
      Watching(kept) && name.find_first_of("/\\") == std::string::npos && kept.files->SoleName(name, handle);
  if (vouched)
    kept.confirmed.insert(name);
  else
    kept.confirmed.erase(name);
  if (vouched && name == kJournalName && kept.journalWatched != handle) {
    kept.journalWatched.reset();
    if (kept.watcher->WatchWrites(*kept.watch, name)) kept.journalWatched = handle;
  }
  return vouched;
}

// The journal kept, vouched for, and its writes heard.
bool JournalHeard(const KeptFiles& kept) {
  const auto journal = kept.handles.find(kJournalName);
  return journal != kept.handles.end() && kept.confirmed.count(kJournalName) != 0 &&
         kept.journalWatched == journal->second;
}

// Whether the file open under `handle` is still the one under `name`.
bool Named(KeptFiles& kept, const std::string& name, int handle) {
  if (kept.quiet && kept.confirmed.count(name) != 0) return true;
  return Confirmed(kept, name, handle) || kept.files->StillNamed(name, handle);
}

// The kept handle of `name` while the file under the name is still the one
// it has open; one removed, renamed away or replaced is closed.
std::optional<int> StillKept(KeptFiles& kept, const std::string& name) {
  auto it = kept.handles.find(name);
  if (it == kept.handles.end()) return std::nullopt;
  if (Named(kept, name, it->second)) return it->second;
  StopKeeping(kept, it);
  return std::nullopt;
}

// Whether any of `names` (reported by the watch on the bank's directory)
// is one the run keeps a file under, compared without regard to case, as
// the door finds names.
bool AnyKept(const KeptFiles& kept, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& reported) {
    return std::any_of(kept.handles.begin(), kept.handles.end(),
                       [&](const auto& entry) { return UpperCase(entry.first) == UpperCase(reported); });
  });
}

// At a ledger's start, under its lock: quiet when the run's last ledger
// settled and nobody has named or written any of the kept files since;
// any node that changed any of them wrote the journal. Otherwise nothing
// known of them is believed: each is looked at again.
void LookForChanges(KeptFiles& kept) {
  kept.quiet = false;
  const bool settled = std::exchange(kept.settled, false);
  if (!Watching(kept)) return;
  const DirectoryChanges changes = kept.watcher->ChangesSince(*kept.watch);
  kept.quiet = settled && changes.complete && JournalHeard(kept) && !AnyKept(kept, changes.named) &&
               !AnyKept(kept, changes.written);
  if (kept.quiet) return;
  kept.confirmed.clear();
  kept.accountImage.reset();
}

bool IsKept(const KeptFiles& kept, int handle) {
  return std::any_of(kept.handles.begin(), kept.handles.end(),
                     [&](const auto& entry) { return entry.second == handle; });
}

}  // namespace

KeptFiles::~KeptFiles() {
  for (const auto& [name, handle] : handles) files->Close(handle);
  if (Watching(*this)) watcher->StopWatching(*watch);
}

KeepFilesOpen::KeepFilesOpen(BankFiles store) : store_(store) {
  store.keptFiles = std::make_shared<KeptFiles>(*store.platform.files);
}

KeepFilesOpen::~KeepFilesOpen() { store_.keptFiles.reset(); }

OpenFile::Handle BankFile(BankFiles store, const std::string& name, FileAccess access) {
  KeptFiles* kept = Kept(store);
  if (kept == nullptr) return {store.platform.files->Open(name, access), true};
  if (std::optional<int> handle = StillKept(*kept, name)) return {*handle, false};
  const int handle = store.platform.files->Open(name, access);
  kept->handles[name] = handle;
  Confirmed(*kept, name, handle);
  return {handle, false};
}

OpenFile::Handle LockedBankFile(BankFiles store, const std::string& name, FileAccess access) {
  Files& files = *store.platform.files;
  if (KeptFiles* kept = Kept(store))
    if (auto it = kept->handles.find(name); it != kept->handles.end()) {
      const int handle = it->second;
      files.Lock(handle, 0, 0, true);
      bool still = false;
      try {
        LookForChanges(*kept);
        still = Named(*kept, name, handle);
      } catch (const RunTimeError&) {
        files.Unlock(handle, 0, 0);  // no lock of the run's outlives the error
        throw;
      }
      if (still) return {handle, false};
      StopKeeping(*kept, it);  // and its lock goes with the file
    }
  const OpenFile::Handle handle = BankFile(store, name, access);
  try {
    files.Lock(handle.handle, 0, 0, true);
    if (KeptFiles* kept = Kept(store)) {
      // Opened by name just now: nothing the run knew of the files is
      // believed in this ledger, and what it reports is only drained.
      LookForChanges(*kept);
      kept->quiet = false;
      Confirmed(*kept, name, handle.handle);
    }
  } catch (const RunTimeError&) {
    if (handle.owned) files.Close(handle.handle);
    throw;
  }
  return handle;
}

void WatchTheBanksFiles(BankFiles store) {
  KeptFiles* kept = Kept(store);
  if (kept == nullptr || kept->watch) return;
  kept->watcher = store.platform.watch;
  kept->watch = kept->watcher != nullptr ? kept->watcher->WatchDirectoryOf(kAccountFileName) : -1;
  kept->confirmed.clear();  // files kept before it began are looked at again
  kept->settled = false;
}

LedgerWatch::LedgerWatch(BankFiles store) : store_(store) {}

LedgerWatch::~LedgerWatch() {
  if (KeptFiles* kept = Kept(store_)) kept->quiet = false;
}

bool Unchanged(BankFiles store, const std::string& name) {
  const KeptFiles* kept = Kept(store);
  return kept != nullptr && kept->quiet && kept->confirmed.count(name) != 0;
}

void SettleLedger(BankFiles store, bool clean, int accountHandle, std::optional<UnclearedBytes>& image) {
  KeptFiles* kept = Kept(store);
  if (kept == nullptr) return;
  kept->accountImage.reset();
  kept->settled = false;
  ++kept->ledgersEnded;
  if (!clean || !Watching(*kept)) return;
  // What is reported now was done under the ledger: its writes are this
  // run's own, which what it keeps already says.
  const DirectoryChanges changes = kept->watcher->ChangesSince(*kept->watch);
  kept->settled = changes.complete && !AnyKept(*kept, changes.named);
  kept->settledAccount = accountHandle;
  if (kept->settled && image && IsKept(*kept, accountHandle))
    kept->accountImage.emplace(accountHandle, std::move(*image));
}

std::optional<UnclearedBytes> TakeAccountImage(BankFiles store, int accountHandle) {
  KeptFiles* kept = Kept(store);
  if (!Unchanged(store, kAccountFileName) || !kept->accountImage || kept->accountImage->first != accountHandle)
    return std::nullopt;
  std::optional<UnclearedBytes> image(std::move(kept->accountImage->second));
  kept->accountImage.reset();
  return image;
}

std::optional<std::uint64_t> SettledLedger(BankFiles store) {
  const KeptFiles* kept = Kept(store);
  if (kept == nullptr || !kept->settled) return std::nullopt;
  return kept->ledgersEnded;
}

void PutBackAccountImage(BankFiles store, std::uint64_t ledger, UnclearedBytes bytes) {
  KeptFiles* kept = Kept(store);
  if (kept == nullptr || !kept->settled || kept->ledgersEnded != ledger || kept->accountImage ||
      !IsKept(*kept, kept->settledAccount))
    return;
  kept->accountImage.emplace(kept->settledAccount, std::move(bytes));
}

const JournalPlace* JournalSeen(BankFiles store, int handle) {
  const KeptFiles* kept = Kept(store);
  return kept == nullptr || !kept->journalSeen || kept->journalSeen->first != handle ? nullptr
                                                                                     : &kept->journalSeen->second;
}

const JournalPlace* LastJournalSeen(BankFiles store) {
  const KeptFiles* kept = Kept(store);
  return kept == nullptr || !kept->journalSeen ? nullptr : &kept->journalSeen->second;
}

void SeeJournal(BankFiles store, int handle, const JournalPlace& place) {
  KeptFiles* kept = Kept(store);
  if (kept == nullptr || !IsKept(*kept, handle)) return;
  if (kept->journalSeen && kept->journalSeen->first == handle)
    kept->journalSeen->second = place;  // into the place kept, its room reused
  else
    kept->journalSeen.emplace(handle, place);
}

std::optional<OpenFile::Handle> BankFileIfThere(BankFiles store, const std::string& name, FileAccess access) {
  if (KeptFiles* kept = Kept(store))
    if (std::optional<int> handle = StillKept(*kept, name)) return OpenFile::Handle{*handle, false};
  if (!store.platform.files->SizeAsSpelled(name)) return std::nullopt;
  return BankFile(store, name, access);
}

}  // namespace kelvorin
