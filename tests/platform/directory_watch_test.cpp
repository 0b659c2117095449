// A watch on a directory hears what any process does there.
#include <fstream>

#include "platform/posix.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

TEST(DirectoryWatchTest, ItReportsNamesAndWritesByNameAndGoesIncompleteWithItsDirectory) {
  TempDir work;
  std::unique_ptr<Files> files = MakePosixFiles(work.path.string());
  const int watch = files->WatchDirectoryOf("KELVORIN.DAT");
  if (watch < 0) GTEST_SKIP() << "the file system here reports no changes to a watch";
  DirectoryChanges none = files->ChangesSince(watch);
  EXPECT_TRUE(none.complete);
  EXPECT_TRUE(none.named.empty() && none.written.empty());

  WriteFile(work.path / "A.DAT", "made");  // made, then written
  std::ofstream(work.path / "A.DAT", std::ios::in | std::ios::out | std::ios::binary) << "in place";
  std::filesystem::rename(work.path / "A.DAT", work.path / "B.DAT");
  const DirectoryChanges seen = files->ChangesSince(watch);
  EXPECT_TRUE(seen.complete);
  EXPECT_EQ(seen.named, (std::vector<std::string>{"A.DAT", "A.DAT", "B.DAT"}));
  EXPECT_NE(std::find(seen.written.begin(), seen.written.end(), "A.DAT"), seen.written.end());
  EXPECT_TRUE(files->ChangesSince(watch).named.empty());  // each said once

  std::filesystem::remove_all(work.path);
  EXPECT_FALSE(files->ChangesSince(watch).complete);
  EXPECT_FALSE(files->ChangesSince(watch).complete);  // and never again
  files->StopWatching(watch);
  std::filesystem::create_directories(work.path);  // for TempDir to remove
}

}  // namespace
}  // namespace kelvorin::testing
