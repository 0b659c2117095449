// What no board writes, planted or broken, ends the call in the error
// report before any account is touched, and every file there stays as it
// was: the door writes nothing through a link, makes no board's file of its
// own bytes, and removes no file it did not make.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

// Every file of a directory, by name, with its bytes; a link as its target.
std::map<std::string, std::string> Contents(const std::filesystem::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    files[name] = entry.is_symlink() ? "-> " + std::filesystem::read_symlink(entry.path()).string()
                                     : testing::ReadFile(entry.path());
  }
  return files;
}

std::function<void(DoorHarness&)> DorinfoMinutes(const std::string& minutes) {
  return [minutes](DoorHarness& h) {
    Dorinfo dorinfo;
    dorinfo.minutesLeft = minutes;
    h.WriteFile(h.BoardFile("DORINFO1.DEF"), dorinfo.Text());
  };
}

// Alone: beside a DORINFO1.DEF a file this short is none, and that file's call runs.
std::function<void(DoorHarness&)> ExitinfoAlone(const std::string& bytes) {
  return [bytes](DoorHarness& h) {
    h.WriteFile(h.BoardFile("EXITINFO.BBS"), bytes);
    h.Remove(h.BoardFile("DORINFO1.DEF"));
  };
}

TEST(BadInputTest, EndsInTheReportWithEveryFileAsItWas) {
  const struct {
    const char* what;
    std::function<void(DoorHarness&)> plant;
    int error;
  } cases[] = {
      {"a link at the account file to a file of another's",
       [](DoorHarness& h) {
         h.WriteFile(h.board.path / "notes.txt", std::string(516, 'n'));
         std::filesystem::create_symlink(h.board.path / "notes.txt", h.work.path / "KELVORIN.DAT");
       },
       75},
      {"an EXITINFO.BBS of 100 bytes",
       [](DoorHarness& h) { h.WriteFile(h.BoardFile("EXITINFO.BBS"), std::string(100, 'x')); }, 62},
      {"a link at EXITINFO.BBS to a file of 12 bytes",
       [](DoorHarness& h) {
         h.WriteFile(h.board.path / "short.txt", "twelve bytes");
         std::filesystem::remove(h.BoardFile("EXITINFO.BBS"));
         std::filesystem::create_symlink(h.board.path / "short.txt", h.BoardFile("EXITINFO.BBS"));
       },
       62},
      {"DORINFO1.DEF's minutes \"abc\"", DorinfoMinutes("abc"), 80},
      {"DORINFO1.DEF's minutes -5", DorinfoMinutes("-5"), 80},
      {"EXITINFO.BBS's log-on at 99:99",
       [](DoorHarness& h) { h.WriteFile(h.BoardFile("EXITINFO.BBS"), Exitinfo(10, "99:99", 45)); }, 80},
      {"an empty EXITINFO.BBS", ExitinfoAlone(""), 53},
      {"an EXITINFO.BBS of 1 byte", ExitinfoAlone("x"), 53},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorHarness h(FakeFiles::Real);  // links as Linux has them
    h.WriteQuickbbs();
    c.plant(h);
    const auto board = Contents(h.board.path);
    const auto work = Contents(h.work.path);
    EXPECT_EQ(h.Run(), 1);
    const std::string report = h.World().errorOutput;
    EXPECT_NE(report.find("error " + std::to_string(c.error) + " \""), std::string::npos) << report;
    EXPECT_EQ(Contents(h.board.path), board);
    // The door's own files may begin (the day's log); none that was there changes.
    for (const auto& [name, bytes] : work) EXPECT_EQ(Contents(h.work.path)[name], bytes) << name;
    if (!work.contains("KELVORIN.DAT")) {
      EXPECT_FALSE(h.Exists(h.WorkFile("KELVORIN.DAT")));  // nobody's account was opened
    }
  }
}

}  // namespace
}  // namespace kelvorin::testing
