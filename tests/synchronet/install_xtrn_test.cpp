// The install-xtrn.ini the door ships, and the copies both install routes
// leave, read as Synchronet's installer reads them: its documented keys,
// their lengths, the flag names it knows, and the two programs' entries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace kelvorin::testing {
namespace {

using Section = std::map<std::string, std::string>;

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Sections by name ("" for the root keys); ";" and "#" start comments.
std::map<std::string, Section> ReadIni(const std::string& path) {
  std::map<std::string, Section> sections;
  std::ifstream in(path);
  std::string line, section;
  while (std::getline(in, line)) {
    line = Trimmed(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      section = line.substr(1, line.find(']') - 1);
      sections[section];
      continue;
    }
    const std::size_t equals = line.find('=');
    EXPECT_NE(equals, std::string::npos) << line;
    sections[section][Trimmed(line.substr(0, equals))] = Trimmed(line.substr(equals + 1));
  }
  return sections;
}

// The names the installer's own sbbsdefs.js defines for a program's
// settings (not the C header's: its XTRN_STDIO is XTRN_IO_INTS there); any
// other name stops the install with a ReferenceError.
const std::set<std::string> kInstallerFlags = {"XTRN_MULTIUSER", "XTRN_IO_INTS", "XTRN_NATIVE",   "XTRN_SH",
                                               "XTRN_PAUSE",     "XTRN_NOECHO",  "XTRN_NODISPLAY"};

// The file as Synchronet's installer reads it: only its documented keys,
// within their lengths, every flag one it knows; the door named at `door`.
void ExpectInstallable(const std::string& path, const std::string& door) {
  SCOPED_TRACE(path);
  ASSERT_TRUE(std::filesystem::is_regular_file(path));
  const auto ini = ReadIni(path);
  const std::set<std::string> rootKeys = {"Name", "Desc", "By", "Cats", "Subs", "Inst"};
  for (const auto& [key, value] : ini.at("")) EXPECT_TRUE(rootKeys.count(key)) << key;
  EXPECT_LE(ini.at("").at("Desc").size(), 79u);

  const std::set<std::string> progKeys = {"name",          "cats", "cmd",  "clean_cmd",   "settings", "ars",
                                          "execution_ars", "type", "cost", "startup_dir", "textra",   "max_time"};
  for (const char* code : {"prog:KELVORIN", "prog:KELVBANK"}) {
    const Section& prog = ini.at(code);
    for (const auto& [key, value] : prog) EXPECT_TRUE(progKeys.count(key)) << code << " " << key;
    EXPECT_LE(prog.at("name").size(), 40u) << code;
    EXPECT_LE(prog.at("cmd").size(), 63u) << code;
    std::istringstream settings(prog.at("settings"));
    for (std::string flag; settings >> flag;) {
      if (flag != "|") {
        EXPECT_TRUE(kInstallerFlags.count(flag)) << code << " " << flag;
      }
    }
  }
  EXPECT_EQ(ini.size(), 3u);

  // The door: a native program on standard I/O with DOOR32.SYS, hidden
  // from callers by the program's own access requirements (a section's or
  // execution requirements would stop the companion running it).
  const Section& door32 = ini.at("prog:KELVORIN");
  EXPECT_TRUE(door32.at("cmd").starts_with(door + " %F ")) << door32.at("cmd");
  EXPECT_EQ(door32.at("settings"), "XTRN_NATIVE | XTRN_MULTIUSER | XTRN_IO_INTS");
  EXPECT_EQ(door32.at("type"), "XTRN_DOOR32");
  EXPECT_EQ(door32.at("ars"), "SYSOP");
  EXPECT_FALSE(door32.count("execution_ars"));
  // The companion runs the door by its code, and takes no drop file.
  const Section& bank = ini.at("prog:KELVBANK");
  EXPECT_EQ(bank.at("cmd"), "?kelvorin.js KELVORIN");
  EXPECT_FALSE(bank.count("type"));
  EXPECT_FALSE(bank.count("ars"));
}

// Short: the door's command line holds the prefix, and Synchronet takes 63 characters.
struct Scratch {
  std::filesystem::path path;
  Scratch() {
    char name[] = "/tmp/kxXXXXXX";
    path = ::mkdtemp(name);
  }
  ~Scratch() { std::filesystem::remove_all(path); }
};

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

TEST(InstallXtrnTest, TheShippedFileNamesTheDoorOfTheDefaultPrefix) {
  ExpectInstallable(KELVORIN_SOURCE_DIR "/boards/synchronet/install-xtrn.ini", "/usr/local/bin/kelvorin");
}

TEST(InstallXtrnTest, AnInstallUnderAnotherPrefixNamesTheDoorThere) {
  Scratch scratch;
  const std::string prefix = (scratch.path / "opt").string();
  ASSERT_EQ(Shell("cmake --install " KELVORIN_BINARY_DIR " --prefix " + prefix), 0);
  ExpectInstallable(prefix + "/share/kelvorin/synchronet/install-xtrn.ini", prefix + "/bin/kelvorin");
  EXPECT_TRUE(std::filesystem::exists(prefix + "/bin/kelvorin"));
}

TEST(InstallXtrnTest, TheDebianPackageNamesTheDoorInUsrBin) {
  if (Shell("command -v dpkg-deb") != 0) GTEST_SKIP() << "no dpkg-deb";
  Scratch scratch;
  const std::string out = scratch.path.string();
  ASSERT_EQ(Shell("cpack -G DEB --config " KELVORIN_BINARY_DIR "/CPackConfig.cmake -B " + out), 0);
  ASSERT_EQ(Shell("dpkg-deb -x " + out + "/kelvorin_*.deb " + out + "/root"), 0);
  ExpectInstallable(out + "/root/usr/share/kelvorin/synchronet/install-xtrn.ini", "/usr/bin/kelvorin");
}

}  // namespace
}  // namespace kelvorin::testing
