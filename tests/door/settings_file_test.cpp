// The settings file in the door's working directory, behind the environment.
#include "door/settings_file.h"

#include <chrono>

#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

class SettingsFileTest : public DoorTest {
 protected:
  SettingsFileTest() : DoorTest(FakeFiles::Real) {}  // the file's time stamp is set back and forth
  // A stake of 10 that the die loses unless the caller is let win.
  bool CallerWins() {
    Accounts(RecordBytes("JOHN SMITH", 100));
    World().randomValue = 0.9;
    WriteQuickbbs();
    Type("\rG10\rYQ");
    EXPECT_EQ(Run("/G100"), 0);
    return PlainWire().find("You WON!") != std::string::npos;
  }
};

TEST_F(SettingsFileTest, AKeyFromTheFileTakesEffect) {
  WriteFile(work.path / "kelvorin.conf", "# the casino\r\n  kelvorin_always_win = JOHN SMITH  \r\n\r\n");
  EXPECT_TRUE(CallerWins());
  EXPECT_EQ(World().errorOutput, "");
}

TEST_F(SettingsFileTest, TheEnvironmentWinsOverTheFile) {
  WriteFile(work.path / "kelvorin.conf", "KELVORIN_ALWAYS_WIN = JOHN SMITH\n");
  World().settings["KELVORIN_ALWAYS_WIN"] = "";
  EXPECT_FALSE(CallerWins());
}

TEST_F(SettingsFileTest, WhatIsWrongIsSaidOnceAndPassedOver) {
  WriteFile(work.path / "kelvorin.conf",
            "KELVORIN_SINK = off\nKELVORIN_SYNC = maybe\njust words\nKELVORIN_ALWAYS_WIN = JOHN SMITH\n");
  EXPECT_TRUE(CallerWins());
  EXPECT_EQ(World().errorOutput,
            "Kelvorin: kelvorin.conf line 1: KELVORIN_SINK is not a setting of the door\n"
            "Kelvorin: kelvorin.conf line 2: KELVORIN_SYNC = maybe is not one of its values\n"
            "Kelvorin: kelvorin.conf line 3: \"just words\" is not \"name = value\"\n");
}

// A board's log hears of a bad line at the first call, not at every call
// after it; a changed file is said anew.
TEST_F(SettingsFileTest, ItsProblemsAreSaidOnceUntilTheFileChanges) {
  const std::filesystem::path conf = work.path / "kelvorin.conf";
  WriteFile(conf, "KELVORIN_SINK = off\n");
  Files& files = *fake->files;
  EXPECT_TRUE(SettingsProblemsToSay(files));
  EXPECT_FALSE(SettingsProblemsToSay(files));
  WriteFile(conf, "KELVORIN_SINK = on\n");
  std::filesystem::last_write_time(conf, std::filesystem::last_write_time(conf) + std::chrono::seconds(1));
  EXPECT_TRUE(SettingsProblemsToSay(files));
  EXPECT_FALSE(SettingsProblemsToSay(files));
  // A call after them says nothing of them.
  EXPECT_FALSE(CallerWins());
  EXPECT_EQ(World().errorOutput, "");
}

}  // namespace
}  // namespace kelvorin::testing
