#include "platform/open_file.h"

#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class OpenFileTest : public DoorTest {};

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

}  // namespace
}  // namespace kelvorin::testing
