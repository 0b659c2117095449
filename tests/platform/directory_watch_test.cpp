// A watch on a directory hears what any process does there.
#include <algorithm>
#include <fstream>

#include "platform/posix.h"
#include "platform/posix_watch.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(DirectoryWatchTest, ItReportsNamesClosesAfterWritingAndAWatchedFilesWrites) {
  TempDir work;
  std::unique_ptr<Files> files = MakePosixFiles(work.path.string());
  std::unique_ptr<DirectoryWatch> watcher = MakePosixDirectoryWatch(work.path.string());
  const int watch = watcher->WatchDirectoryOf("KELVORIN.DAT");
  if (watch < 0) GTEST_SKIP() << "the file system here reports no changes to a watch";
  const DirectoryChanges none = watcher->ChangesSince(watch);
  EXPECT_TRUE(none.complete);
  EXPECT_TRUE(none.named.empty() && none.written.empty());

  WriteFile(work.path / "A.DAT", "made");
  std::ofstream(work.path / "A.DAT", std::ios::in | std::ios::out | std::ios::binary) << "in place";
  std::filesystem::rename(work.path / "A.DAT", work.path / "B.DAT");
  const DirectoryChanges seen = watcher->ChangesSince(watch);
  EXPECT_TRUE(seen.complete);
  EXPECT_EQ(seen.named, (std::vector<std::string>{"A.DAT", "A.DAT", "B.DAT"}));  // made, renamed away, renamed in
  EXPECT_TRUE(Has(seen.written, "A.DAT"));
  EXPECT_TRUE(watcher->ChangesSince(watch).named.empty());  // each said once

  // A file kept open and written: heard at each write only when watched.
  const int journal = files->Open("J.JNL", FileAccess::ReadWrite);
  watcher->ChangesSince(watch);
  files->WriteAt(journal, 0, std::vector<std::uint8_t>(9, 'x'));
  EXPECT_TRUE(watcher->ChangesSince(watch).written.empty());
  ASSERT_TRUE(watcher->WatchWrites(watch, "J.JNL"));
  files->WriteAt(journal, 9, std::vector<std::uint8_t>(9, 'y'));
  EXPECT_EQ(watcher->ChangesSince(watch).written, std::vector<std::string>{"J.JNL"});
  files->Close(journal);

  std::filesystem::remove_all(work.path);
  EXPECT_FALSE(watcher->ChangesSince(watch).complete);
  EXPECT_FALSE(watcher->ChangesSince(watch).complete);  // and never again
  watcher->StopWatching(watch);
  std::filesystem::create_directories(work.path);  // for TempDir to remove
}

}  // namespace
}  // namespace kelvorin::testing
