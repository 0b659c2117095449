// The settings file in the door's working directory, behind the environment.
#include "door/settings_file.h"

#include <chrono>

#include "door/settings.h"
#include "support/door_fixture.h"
#include "support/memory_files.h"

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

// The example the door installs names every setting, each line a setting
// once its "#" goes, and reads without a problem then.
TEST(SettingsExampleTest, NamesEverySettingAndReadsCleanlyUncommented) {
  std::string uncommented;
  for (std::string line; const char c : testing::ReadFile(KELVORIN_SOURCE_DIR "/docs/kelvorin.conf.example") + "\n") {
    if (c != '\n') {
      line += c;
      continue;
    }
    uncommented += (line.starts_with("# KELVORIN_") ? line.substr(2) : line) + "\n";
    line.clear();
  }
  MemoryFiles files("/bank");
  files.Put("/bank/kelvorin.conf", uncommented);
  const SettingsFile read = ReadSettingsFile(files);
  EXPECT_TRUE(read.problems.empty()) << read.problems.front();
  for (const SettingRow& row : SettingRows()) {
    // The ports' row stands for ten names: the example sets port 1.
    const std::string name =
        std::string(row.name).find(' ') == std::string::npos ? row.name : std::string(kLinePortSetting) + "1";
    EXPECT_TRUE(read.values.contains(name)) << name;
  }
}

}  // namespace
}  // namespace kelvorin::testing
