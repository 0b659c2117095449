#include "door/delivery.h"

#include <algorithm>

#include "errors/errors.h"

namespace kelvorin {

void CheckIdentity(Files& files, int handle, const FileUpdate& update) {
  if (!update.expected) return;
  const FileIdentity now = files.Identity(handle);
  if (update.record ? !SameFile(now, *update.expected) : now != *update.expected) Raise(kDropFilesDisagree);
}

FileIdentity WriteInPlace(Files& files, const FileUpdate& update, Durability durability) {
  // A file the call was given is never made anew: a missing one is gone.
  if (update.expected && !files.Size(update.path)) Raise(kDropFilesDisagree);
  OpenFile file(files, update.path, FileAccess::ReadWrite);
  CheckIdentity(files, file.handle, update);
  const std::int64_t at = FileOffsetOf(update);
  const bool lengthChanges = !update.record && file.Length() != static_cast<std::int64_t>(update.bytes.size());
  // One write from the first changed byte to the last (the bytes between
  // as the file holds them): a kill cannot leave some fields new and some
  // old, which no board could read as one time.
  if (!update.changed.empty()) {
    std::size_t first = update.bytes.size();
    std::size_t end = 0;
    for (const ByteRange& range : update.changed) {
      first = std::min(first, range.offset);
      end = std::max(end, range.offset + range.length);
    }
    files.WriteAt(file.handle, at + static_cast<std::int64_t>(first),
                  std::span(update.bytes).subspan(first, end - first));
  }
  if (lengthChanges) files.Resize(file.handle, static_cast<std::int64_t>(update.bytes.size()));
  if (durability == Durability::Synced) files.Sync(file.handle);
  return files.Identity(file.handle);
}

bool NoNewFileThere(const RunTimeError& error) {
  return error.code == kDiskFull || error.code == kPermissionDenied || error.code == kFileAlreadyExists;
}

bool CanWriteInPlaceAfter(Files& files, const RunTimeError& error, const FileUpdate& update) {
  return NoNewFileThere(error) && files.Size(update.path).has_value();
}

void ReplaceTheExpectedFile(Files& files, const std::string& temporary, const FileUpdate& update) {
  if (!update.expected) return files.Replace(temporary, update.path);
  if (!files.ReplaceIfStill(temporary, update.path, *update.expected)) Raise(kDropFilesDisagree);
}

PreparedDelivery PrepareDelivery(Files& files, const FileUpdate& update, Durability durability,
                                 const SetAsideNotice& notice, bool identityWanted) {
  PreparedDelivery prepared;
  if (!update.inPlace) try {
      prepared.temporary = TemporaryBeside(update.path, update.temporaryName);
      const std::optional<FileIdentity> identity =
          WriteNewFileOf(files, prepared.temporary, update.bytes, durability, notice, identityWanted);
      if (identity) prepared.identity = *identity;
      return prepared;
    } catch (const RunTimeError& error) {
      if (!CanWriteInPlaceAfter(files, error, update)) throw;
    }
  prepared.inPlace = true;
  prepared.temporary.clear();
  OpenFile file(files, update.path, FileAccess::Read);
  CheckIdentity(files, file.handle, update);
  prepared.identity = files.Identity(file.handle);
  return prepared;
}

FileIdentity Deliver(Files& files, const PreparedDelivery& prepared, const FileUpdate& update, Durability durability) {
  if (prepared.inPlace) return WriteInPlace(files, update, durability);
  ReplaceTheExpectedFile(files, prepared.temporary, update);
  return prepared.identity;
}

FileUpdate OldFields(Files& files, const FileUpdate& update) {
  FileUpdate old = update;
  OpenFile file(files, update.path, FileAccess::Read);
  // A record: the record's bytes alone.
  old.bytes.resize(update.record ? update.bytes.size() : static_cast<std::size_t>(file.Length()));
  old.bytes.resize(files.ReadAt(file.handle, FileOffsetOf(update), old.bytes));
  old.bytes.resize(std::max(old.bytes.size(), update.bytes.size()), 0);
  return old;
}

bool UndoDelivery(Files& files, const PreparedDelivery& prepared, const std::optional<FileUpdate>& oldFields,
                  Durability durability) {
  if (!prepared.inPlace) {
    try {
      files.Remove(prepared.temporary);
    } catch (const RunTimeError&) {
      // The board's file is as it was all the same; the first error is the one to report.
    }
    return true;
  }
  try {
    if (!oldFields) return true;
    // The fields as they were, into the file written into: its own write
    // (a sync that failed after it, say) has given it a new time stamp, so
    // the file is known by its device and inode alone.
    FileUpdate undo = *oldFields;
    undo.expected.reset();
    {
      OpenFile file(files, undo.path, FileAccess::Read);
      if (!SameFile(files.Identity(file.handle), prepared.identity)) return false;
    }
    WriteInPlace(files, undo, durability);
    return true;
  } catch (const RunTimeError&) {
    return false;
  }
}

std::optional<FileIdentity> ReplaceFile(Files& files, const FileUpdate& update, Durability durability,
                                        const SetAsideNotice& notice) {
  if (update.inPlace) return WriteInPlace(files, update, durability);
  // Only a file the call was given is followed by its identity.
  const PreparedDelivery prepared = PrepareDelivery(files, update, durability, notice, update.expected.has_value());
  if (prepared.inPlace) return WriteInPlace(files, update, durability);
  try {
    Deliver(files, prepared, update, durability);
  } catch (const RunTimeError& error) {
    if (error.code == kDropFilesDisagree) files.Remove(prepared.temporary);  // the board's file is another's now
    throw;
  }
  if (durability == Durability::Synced) files.SyncDirectoryOf(update.path);
  if (!update.expected) return std::nullopt;
  return prepared.identity;
}

std::optional<FileIdentity> ReplaceFileIfItCan(Files& files, const FileUpdate& update, Durability durability,
                                               const SetAsideNotice& notice) {
  try {
    return ReplaceFile(files, update, durability, notice);
  } catch (const RunTimeError&) {
    return std::nullopt;  // a report only: what it reports stands without it
  }
}

}  // namespace kelvorin
