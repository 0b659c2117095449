#include "store/kept_files.h"

#include <algorithm>

#include "errors/errors.h"

namespace kelvorin {

namespace {

// The run's kept files, when they were opened through the service the door
// uses now.
KeptFiles* Kept(Door& door) {
  KeptFiles* kept = door.keptFiles.get();
  return kept != nullptr && kept->files == door.platform.files ? kept : nullptr;
}

// Closes a kept file whose name now stands for another, or for none; what
// was seen of the journal goes with it, as its descriptor may come back
// for another file.
void StopKeeping(KeptFiles& kept, std::map<std::string, int>::iterator it) {
  if (kept.journalSeen && kept.journalSeen->first == it->second) kept.journalSeen.reset();
  kept.files->Close(it->second);
  kept.handles.erase(it);
}

// The kept handle of `name` while the file under the name is still the one
// it has open; one removed, renamed away or replaced is closed.
std::optional<int> StillKept(KeptFiles& kept, const std::string& name) {
  auto it = kept.handles.find(name);
  if (it == kept.handles.end()) return std::nullopt;
  if (kept.files->StillNamed(name, it->second)) return it->second;
  StopKeeping(kept, it);
  return std::nullopt;
}

bool IsKept(const KeptFiles& kept, int handle) {
  return std::any_of(kept.handles.begin(), kept.handles.end(),
                     [&](const auto& entry) { return entry.second == handle; });
}

}  // namespace

KeptFiles::~KeptFiles() {
  for (const auto& [name, handle] : handles) files->Close(handle);
}

KeepFilesOpen::KeepFilesOpen(Door& door) : door_(door) {
  door.keptFiles = std::make_shared<KeptFiles>(*door.platform.files);
}

KeepFilesOpen::~KeepFilesOpen() { door_.keptFiles.reset(); }

OpenFile::Handle BankFile(Door& door, const std::string& name, FileAccess access) {
  KeptFiles* kept = Kept(door);
  if (kept == nullptr) return {door.platform.files->Open(name, access), true};
  if (std::optional<int> handle = StillKept(*kept, name)) return {*handle, false};
  const int handle = door.platform.files->Open(name, access);
  kept->handles[name] = handle;
  return {handle, false};
}

OpenFile::Handle LockedBankFile(Door& door, const std::string& name, FileAccess access) {
  Files& files = *door.platform.files;
  if (KeptFiles* kept = Kept(door))
    if (auto it = kept->handles.find(name); it != kept->handles.end()) {
      const int handle = it->second;
      files.Lock(handle, 0, 0, true);
      bool still = false;
      try {
        still = files.StillNamed(name, handle);
      } catch (const RunTimeError&) {
        files.Unlock(handle, 0, 0);  // no lock of the run's outlives the error
        throw;
      }
      if (still) return {handle, false};
      StopKeeping(*kept, it);  // and its lock goes with the file
    }
  const OpenFile::Handle handle = BankFile(door, name, access);
  try {
    files.Lock(handle.handle, 0, 0, true);
  } catch (const RunTimeError&) {
    if (handle.owned) files.Close(handle.handle);
    throw;
  }
  return handle;
}

std::optional<JournalPlace> JournalSeen(Door& door, int handle) {
  KeptFiles* kept = Kept(door);
  if (kept == nullptr || !kept->journalSeen || kept->journalSeen->first != handle) return std::nullopt;
  return kept->journalSeen->second;
}

void SeeJournal(Door& door, int handle, const JournalPlace& place) {
  KeptFiles* kept = Kept(door);
  if (kept != nullptr && IsKept(*kept, handle)) kept->journalSeen.emplace(handle, place);
}

std::optional<OpenFile::Handle> BankFileIfThere(Door& door, const std::string& name, FileAccess access) {
  if (KeptFiles* kept = Kept(door))
    if (std::optional<int> handle = StillKept(*kept, name)) return OpenFile::Handle{*handle, false};
  if (!door.platform.files->SizeAsSpelled(name)) return std::nullopt;
  return BankFile(door, name, access);
}

}  // namespace kelvorin
