#include "platform/open_file.h"

#include <sys/stat.h>

#include "errors/errors.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

// The platform's own files, on the disk: links, FIFOs and directories as Linux has them.
class OpenFileTest : public DoorTest {
 protected:
  OpenFileTest() : DoorTest(FakeFiles::Real) {}
};

// Asking can delete: a file of 0 or 1 bytes is removed and reported as missing, and 2 bytes are
// enough to stay. The question uses "t.dat" for T.DAT, so the removal must find the name in
// another case too.
TEST_F(OpenFileTest, FilesShorterThanTwoBytesCountAsMissingAndAreRemoved) {
  struct Case {
    const char* bytes;
    std::size_t length;
    bool exists;
  } cases[] = {{"", 0, false}, {"x", 1, false}, {"xy", 2, true}};
  for (const Case& c : cases) {
    WriteFile(work.path / "T.DAT", std::string(c.bytes, c.length));
    EXPECT_EQ(FileExistsOrRemove(*door.platform.files, "t.dat"), c.exists) << c.length;
    EXPECT_EQ(std::filesystem::exists(work.path / "T.DAT"), c.exists) << c.length;
  }
  EXPECT_FALSE(FileExistsOrRemove(*door.platform.files, "MISSING.DAT"));
  EXPECT_FALSE(std::filesystem::exists(WorkFile("MISSING.DAT")));
}

// A name in another letter case is the file that is there, for every kind
// of open: none of them makes a second file beside it; and where two
// spellings are there, the one given is the one used.
TEST_F(OpenFileTest, EveryAccessFindsTheFileWhateverItsCase) {
  Files& files = *door.platform.files;
  // Create comes last on purpose: it empties the file, and the size of 0 checked after the loop
  // depends on it.
  for (FileAccess access : {FileAccess::Read, FileAccess::ReadWrite, FileAccess::Append, FileAccess::Create}) {
    std::filesystem::remove_all(work.path / "Sub");
    std::filesystem::create_directories(work.path / "Sub");
    WriteFile(work.path / "Sub" / "Accounts.Dat", "old");
    { OpenFile file(files, "Sub/ACCOUNTS.DAT", access); }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.path / "Sub"), {}), 1) << static_cast<int>(access);
  }
  EXPECT_EQ(files.Size("sub/accounts.dat"), 0);  // the last open emptied it
  // Written past the door's file layer, which would have reused Accounts.Dat, so that two
  // spellings now stand side by side.
  WriteFile(work.path / "Sub" / "ACCOUNTS.DAT", "upper");
  EXPECT_EQ(files.Size("Sub/ACCOUNTS.DAT"), 5);
  // Neither spelling matches exactly, and 'C' sorts before 'c'.
  files.Remove("sub/accounts.dat");  // the first in byte order: ACCOUNTS.DAT
  EXPECT_FALSE(std::filesystem::exists(work.path / "Sub" / "ACCOUNTS.DAT"));
  EXPECT_TRUE(std::filesystem::exists(work.path / "Sub" / "Accounts.Dat"));
  // One spelling is left, so this name now finds it, through a directory in another case as well.
  files.Remove("SUB/ACCOUNTS.DAT");
  EXPECT_FALSE(std::filesystem::exists(work.path / "Sub" / "Accounts.Dat"));
}

// The rest of an overlong line is thrown away up to its line end. If it were kept, the second read
// would give more of the letter 'a' instead of "next".
TEST_F(OpenFileTest, LongLinesAreCutAndTheNextLineFollows) {
  WriteFile(work.path / "T.TXT", std::string(10000, 'a') + "\r\nnext\r\n");
  TextReader reader(*door.platform.files, "T.TXT");
  EXPECT_EQ(ReadLine(reader), std::string(kLongestLine, 'a'));
  EXPECT_EQ(ReadLine(reader), "next");
}

// The link is there but its target is not. An open that creates files would follow the link and
// make NOWHERE.DAT.
TEST_F(OpenFileTest, ADanglingLinkIsMissingAndNothingIsCreated) {
  std::filesystem::create_symlink(work.path / "NOWHERE.DAT", work.path / "LINK.DAT");
  EXPECT_FALSE(FileExistsOrRemove(*door.platform.files, "LINK.DAT"));
  EXPECT_FALSE(std::filesystem::exists(work.path / "NOWHERE.DAT"));
}

TEST_F(OpenFileTest, ANewFileNeverFollowsALinkOrAFifo) {
  WriteFile(work.path / "PRECIOUS.DAT", "keep");
  std::filesystem::create_symlink(work.path / "PRECIOUS.DAT", work.path / "KELVORIN.$$$");
  std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
  // The link itself must be replaced by a regular file; writing through it would overwrite
  // PRECIOUS.DAT.
  WriteNewFile(*door.platform.files, "KELVORIN.$$$", bytes, Durability::Synced);
  EXPECT_EQ(ReadFile(work.path / "PRECIOUS.DAT"), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(work.path / "KELVORIN.$$$"));
  EXPECT_EQ(ReadFile(work.path / "KELVORIN.$$$"), "new");
  std::filesystem::remove(work.path / "KELVORIN.$$$");
  // Opening a FIFO for writing normally waits for a reader, so the new file has to take its place
  // instead.
  ASSERT_EQ(mkfifo((work.path / "KELVORIN.$$$").c_str(), 0600), 0);
  WriteNewFile(*door.platform.files, "KELVORIN.$$$", bytes, Durability::Synced);
  EXPECT_EQ(ReadFile(work.path / "KELVORIN.$$$"), "new");
  ASSERT_EQ(mkfifo((work.path / "PIPE").c_str(), 0600), 0);
  // A plain read of a FIFO would wait for a writer; here it must fail at once with a numbered
  // error.
  EXPECT_THROW(OpenFile(*door.platform.files, "PIPE", FileAccess::Read), RunTimeError);
}

}  // namespace
}  // namespace kelvorin::testing
