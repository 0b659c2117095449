#pragma once
// The files the board reads back from the door (its drop file, Maximus's
// user record) and the call's result beside them: a file's new content, and
// its delivery, in one step (a new file renamed over the old) or, where the
// directory takes no new file, in place. A file the call was given is only
// ever written while it is still that file: one the board has made for
// another call is never touched (error 79).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/open_file.h"
#include "platform/platform.h"

namespace kelvorin {

// The name a new file waits under beside the board's, until it is renamed over it.
constexpr const char* kBoardFileTemporary = "KELVORIN.$$$";

// A run of bytes of a file, from `offset`.
struct ByteRange {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// A file's new content, and the ranges in which it differs from what the
// file holds now: the only bytes written where it is changed in place.
struct FileUpdate {
  std::string path;
  std::vector<std::uint8_t> bytes;
  std::vector<ByteRange> changed;
  // The file as the call was given it: a file of another identity under the
  // name was made for another call, and is never written.
  std::optional<FileIdentity> expected;
  // The name the new file waits under beside the old one: files updated in
  // one commit each have their own.
  std::string temporaryName = kBoardFileTemporary;
  // Changed where it lies, never replaced: a file the board reads back by
  // its place (Maximus's user record).
  bool inPlace = false;
  // One record of a file that other programs write too, in place (WWIV's
  // user.lst): `bytes` are the record's, from `at`; the file's length is
  // never changed, and it is known by its device and inode alone (others'
  // writes give it new times).
  struct Record {
    std::int64_t at = 0;
    // Under the file's whole-file lock, the record's new bytes from those
    // it holds then: the board's lock, held from that read to the write.
    std::function<void(std::span<std::uint8_t> record)> change;
  };
  std::optional<Record> record;
};

// Where the update's first byte stands in the file.
inline std::int64_t FileOffsetOf(const FileUpdate& update) { return update.record ? update.record->at : 0; }

// Error 79 when the open file, or the file under the update's name, is not
// the one `update` expects: a missing one is gone too.
void CheckIdentity(Files& files, int handle, const FileUpdate& update);
// `temporary` in the place of the update's file in one step, while that is
// still the one the update expects (error 79, and nothing renamed, when not).
void ReplaceTheExpectedFile(Files& files, const std::string& temporary, const FileUpdate& update);

// A delivery made ready: the new file written beside the old under its
// temporary name, or, where the directory takes no new file (or the update
// is in place), the file to be written in place, checked to be the one
// expected. `identity` is the new file's (when asked for), or the file's
// as it is.
struct PreparedDelivery {
  bool inPlace = false;
  std::string temporary;
  FileIdentity identity;
};
PreparedDelivery PrepareDelivery(Files& files, const FileUpdate& update, Durability durability,
                                 const SetAsideNotice& notice, bool identityWanted);

// The delivery's moment: the new file renamed over the old (its directory
// not yet synced), or the changed fields written in place. Error 79, and
// nothing written, where the file is no longer the one expected. Gives the
// identity the file has now.
FileIdentity Deliver(Files& files, const PreparedDelivery& prepared, const FileUpdate& update, Durability durability);

// The bytes an in-place delivery overwrites, to put back should it fail.
FileUpdate OldFields(Files& files, const FileUpdate& update);

// A delivery that failed, undone: a new file that waits beside the old
// goes (as far as it can), and fields half written in place are put back
// (`oldFields`) while the file is still the one written into (its device
// and inode: the failed write may have stamped it anew). False where the
// fields could not be put back: the file may hold the new ones.
bool UndoDelivery(Files& files, const PreparedDelivery& prepared, const std::optional<FileUpdate>& oldFields,
                  Durability durability);

// The three writers below each give the identity the file has afterwards
// (ReplaceFile only for a file that `update` expects).
//
// Writes the changed ranges of `update` in place and gives the file its new
// length, for a directory that takes no new file.
FileIdentity WriteInPlace(Files& files, const FileUpdate& update, Durability durability);

// Puts the update in place in one step, a new file renamed over the old, so
// that a kill or a failure leaves the old file or the new one, never a mix;
// where the directory takes no new file (full, read-only), in place.
std::optional<FileIdentity> ReplaceFile(Files& files, const FileUpdate& update, Durability durability,
                                        const SetAsideNotice& notice = {});

// As ReplaceFile, for a file that only reports what another carried: one
// that cannot be written (a directory that takes no new file) stops nothing.
std::optional<FileIdentity> ReplaceFileIfItCan(Files& files, const FileUpdate& update, Durability durability,
                                               const SetAsideNotice& notice = {});

// After a delivery of `update` that left the file with `identity`: a
// file the call was given is, from now on, that one.
inline void FollowDelivery(std::optional<FileIdentity>& expected, const FileUpdate& update,
                           std::optional<FileIdentity> identity) {
  if (update.expected && identity) expected = identity;
}

// True when `error` says the directory has no room for a new file or may not be written.
bool NoNewFileThere(const RunTimeError& error);

// Whether the update may go in place after the new file failed with `error`:
// the directory takes no new file and the old one is there to write into.
// Where it is not, `error` is what the sysop must hear of, not a missing file.
bool CanWriteInPlaceAfter(Files& files, const RunTimeError& error, const FileUpdate& update);

}  // namespace kelvorin
