// kelvorin CHECK on one machine: without the other, and on a file that a
// check stopped midway left; each removes its file. Two at once are run as
// processes (tests/process).
#include "sysop/shared_directory_check.h"

#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

TEST(SharedDirectoryCheckTest, ACheckWithoutAPartnerOrOnALeftFileSaysSo) {
  const struct {
    const char* what;
    const char* left;  // a file there before, or nullptr
    const char* says;
  } cases[] = {
      {"alone", nullptr, "no other machine took part in 90 s"},
      {"a file of a stopped check", "0000000700000002000000070000000000000009", "went over the other's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h;
    if (c.left) h.WriteFile(h.work.path / kCheckFileName, c.left);
    EXPECT_EQ(h.RunTail("CHECK"), 1);
    EXPECT_NE(h.World().output.find(c.says), std::string::npos) << h.World().output;
    EXPECT_FALSE(h.Exists(h.WorkFile(kCheckFileName)));
  }
}

}  // namespace
}  // namespace kelvorin::testing
