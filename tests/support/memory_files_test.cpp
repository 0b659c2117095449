// The in-memory files against Linux's: the same steps on both give the same
// answers, so that a test on the fake's files says what the disk would.
#include "support/memory_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "door/text.h"
#include "errors/errors.h"
#include "platform/posix.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

// What one step gave: its answer as text, or the error it raised.
using Step = std::function<std::string(Files&)>;

// An error is turned into text so that a failing step compares like any other: both kinds of Files
// must raise the same code. Only RunTimeError is caught here; any other exception fails the test.
std::string Outcome(Files& files, const Step& step) {
  try {
    return step(files);
  } catch (const RunTimeError& error) {
    return "error " + std::to_string(error.code);
  }
}

// The buffer is sized by Length and then cut to the count ReadAt gives, so a short read shows as
// shorter text and not as trailing zeros.
std::string Bytes(Files& files, const std::string& name) {
  const int handle = files.Open(name, FileAccess::Read);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(files.Length(handle)));
  bytes.resize(files.ReadAt(handle, 0, bytes));
  files.Close(handle);
  return std::string(bytes.begin(), bytes.end());
}

void Write(Files& files, const std::string& name, FileAccess access, const std::string& text, std::int64_t at = 0) {
  const int handle = files.Open(name, access);
  files.WriteAt(handle, at, BytesOf(text));
  files.Close(handle);
}

std::string SizeText(const std::optional<std::int64_t>& size) { return size ? std::to_string(*size) : "none"; }

TEST(MemoryFilesTest, EveryStepAnswersAsLinuxDoes) {
  // The steps run in this order on the same two sets of files, each starting from what the earlier
  // ones left, so moving or dropping one can change the answers after it. No answer is written
  // down here: what Linux gives is the expected one.
  const struct {
    const char* what;
    Step step;
  } steps[] = {
      {"a file made and read back",
       [](Files& f) {
         Write(f, "Accounts.Dat", FileAccess::ReadWrite, "abcdef");
         // Six bytes are there already, so offset 8 leaves bytes 6 and 7 unwritten and the size
         // comes to 10.
         Write(f, "Accounts.Dat", FileAccess::ReadWrite, "XY", 8);  // past the end: a hole of zeros
         return Bytes(f, "Accounts.Dat") + "|" + SizeText(f.Size("Accounts.Dat"));
       }},
      {"another spelling finds it",
       [](Files& f) {
         return SizeText(f.Size("ACCOUNTS.DAT")) + "|" + Bytes(f, "accounts.dat") + "|" +
                SizeText(f.SizeAsSpelled("ACCOUNTS.DAT")) + "|" + SizeText(f.SizeAsSpelled("Accounts.Dat"));
       }},
      {"a new file is made as spelled",
       [](Files& f) {
         // Accounts.Dat is still there, so two names now differ only in case, and the two reads
         // tell whether each spelling reaches its own file.
         Write(f, "ACCOUNTS.DAT", FileAccess::CreateNew, "new");
         return Bytes(f, "ACCOUNTS.DAT") + "|" + Bytes(f, "Accounts.Dat");
       }},
      {"but not twice", [](Files& f) { return std::to_string(f.Open("ACCOUNTS.DAT", FileAccess::CreateNew)); }},
      {"the spelling as given goes first",
       [](Files& f) {
         // With the exact spelling gone, only Accounts.Dat can answer to this name, and the steps
         // below have one such file again.
         f.Remove("ACCOUNTS.DAT");
         return Bytes(f, "ACCOUNTS.DAT");
       }},
      {"created afresh",
       [](Files& f) {
         Write(f, "Accounts.Dat", FileAccess::Create, "z");
         return Bytes(f, "Accounts.Dat");
       }},
      {"a missing file", [](Files& f) { return std::to_string(f.Open("MISSING.DAT", FileAccess::Read)); }},
      {"a missing directory", [](Files& f) { return std::to_string(f.Open("NoDir/A.DAT", FileAccess::ReadWrite)); }},
      {"its size", [](Files& f) { return SizeText(f.Size("NoDir/A.DAT")); }},
      {"a directory's file by either separator and case",
       [](Files& f) {
         Write(f, "sub/Log.Txt", FileAccess::Append, "one ");
         // Both writes pass offset 0. Appended, they read "one two"; if the offset were heeded,
         // "two" would cover the first three bytes and leave "two ".
         Write(f, "SUB\\LOG.TXT", FileAccess::Append, "two");
         return Bytes(f, "Sub/log.txt");
       }},
      {"an identity follows writes and names",
       [](Files& f) {
         const std::optional<FileIdentity> before = f.IdentityOf("Accounts.Dat");
         // One byte is written over one byte, so the length stays 1 and the identity has to show
         // the write by something other than size.
         Write(f, "Accounts.Dat", FileAccess::ReadWrite, "w");
         const std::optional<FileIdentity> after = f.IdentityOf("ACCOUNTS.DAT");
         return std::string(before && after && before->inode == after->inode ? "same file" : "another") + "|" +
                (before != after ? "written" : "unwritten");
       }},
      {"a replace only while the name is still the file",
       [](Files& f) {
         const FileIdentity stale = *f.IdentityOf("Accounts.Dat");
         Write(f, "Accounts.Dat", FileAccess::ReadWrite, "v");
         Write(f, "NEW.$$$", FileAccess::CreateNew, "replaced");
         // `stale` was taken before "v" was written, so it should no longer match. A refusal must
         // leave NEW.$$$ in place, as the next call replaces with it.
         const bool refused = !f.ReplaceIfStill("NEW.$$$", "accounts.dat", stale);
         const bool done = f.ReplaceIfStill("NEW.$$$", "accounts.dat", *f.IdentityOf("Accounts.Dat"));
         return std::string(refused ? "refused" : "replaced") + "|" + (done ? "done" : "not") + "|" +
                Bytes(f, "Accounts.Dat") + "|" + SizeText(f.Size("NEW.$$$"));
       }},
      {"a handle outlives its name",
       [](Files& f) {
         const int handle = f.Open("Accounts.Dat", FileAccess::ReadWrite);
         const bool named = f.StillNamed("ACCOUNTS.DAT", handle);
         Write(f, "OTHER.$$$", FileAccess::CreateNew, "other");
         f.Replace("OTHER.$$$", "Accounts.Dat");
         // The name now leads to what was OTHER.$$$, while `handle` still holds the earlier file,
         // so the same question is asked on both sides of the replace.
         const bool still = f.StillNamed("Accounts.Dat", handle);
         f.Close(handle);
         return std::string(named ? "named" : "unnamed") + "|" + (still ? "still" : "gone") + "|" +
                Bytes(f, "Accounts.Dat");
       }},
      {"removed by another spelling",
       [](Files& f) {
         f.Remove("ACCOUNTS.DAT");
         f.Remove("NOTHING.DAT");  // nothing there: nothing to do
         return SizeText(f.Size("Accounts.Dat")) + "|" + SizeText(f.Size("ACCOUNTS.DAT"));
       }},
      {"resized",
       [](Files& f) {
         const int handle = f.Open("sub/log.txt", FileAccess::ReadWrite);
         f.Resize(handle, 3);
         f.Close(handle);
         return Bytes(f, "SUB/LOG.TXT");
       }},
  };
  TempDir disk;
  std::filesystem::create_directory(disk.path / "Sub");
  std::unique_ptr<Files> linux = MakePosixFiles(disk.path.string());
  MemoryFiles memory("/work/node");
  memory.MakeDirectories("/work/node/Sub");
  for (const auto& [what, step] : steps) {
    const std::string expected = Outcome(*linux, step);
    // A mismatch doesn't stop the loop, but the steps after it may then start from files that
    // differ.
    EXPECT_EQ(Outcome(memory, step), expected) << what;
  }
}

// A power cut keeps the bytes of each file's last sync and the names of
// each directory's; what the test put there counts as long on the disk.
TEST(MemoryFilesTest, APowerCutKeepsWhatWasSynced) {
  MemoryFiles files("/node");
  files.Put("/node/KELVORIN.DAT", "old");
  const int kept = files.Open("KELVORIN.DAT", FileAccess::ReadWrite);
  files.WriteAt(kept, 0, BytesOf("synced"));
  files.Sync(kept);
  // As long as "synced", so none of the synced bytes would show if the cut kept this write.
  files.WriteAt(kept, 0, BytesOf("lost!!"));
  const int named = files.Open("NAMED.DAT", FileAccess::ReadWrite);
  // This comes before NEW.DAT is made and KELVORIN.DAT removed; a later sync would put both
  // changes on the disk and fail the checks below. NAMED.DAT gets its name there but none of its
  // bytes, so it comes back empty.
  files.SyncDirectoryOf("NAMED.DAT");
  files.WriteAt(named, 0, BytesOf("bytes never synced"));
  const int fresh = files.Open("NEW.DAT", FileAccess::ReadWrite);
  files.WriteAt(fresh, 0, BytesOf("a name never synced"));
  files.Sync(fresh);
  files.Remove("KELVORIN.DAT");  // the removal never synced either
  files.PowerCut();
  EXPECT_EQ(files.Get("/node/KELVORIN.DAT"), "synced");
  EXPECT_FALSE(files.Has("/node/NEW.DAT"));
  EXPECT_EQ(files.Get("/node/NAMED.DAT"), "");
  // A cut also counts as a new boot, so the id must differ from that of files that never lost
  // power.
  EXPECT_NE(files.BootId(), MemoryFiles("/node").BootId());
}

}  // namespace
}  // namespace kelvorin::testing
