// The install-xtrn.ini the door ships, read as Synchronet's installer reads
// it: its documented keys, their lengths, and the two programs' entries.
#include <gtest/gtest.h>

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

TEST(InstallXtrnTest, TheDoorAndItsCompanionWithSynchronetsKeys) {
  const auto ini = ReadIni(KELVORIN_SOURCE_DIR "/boards/synchronet/install-xtrn.ini");
  const std::set<std::string> rootKeys = {"Name", "Desc", "By", "Cats", "Subs", "Inst"};
  for (const auto& [key, value] : ini.at("")) EXPECT_TRUE(rootKeys.count(key)) << key;
  EXPECT_LE(ini.at("").at("Desc").size(), 79u);

  const std::set<std::string> progKeys = {"name",          "cats", "cmd",  "clean_cmd",   "settings", "ars",
                                          "execution_ars", "type", "cost", "startup_dir", "textra",   "max_time"};
  const std::set<std::string> flags = {"XTRN_NATIVE", "XTRN_MULTIUSER", "XTRN_STDIO"};
  for (const char* code : {"prog:KELVORIN", "prog:KELVBANK"}) {
    const Section& prog = ini.at(code);
    for (const auto& [key, value] : prog) EXPECT_TRUE(progKeys.count(key)) << code << " " << key;
    EXPECT_LE(prog.at("name").size(), 40u) << code;
    EXPECT_LE(prog.at("cmd").size(), 63u) << code;
    std::istringstream settings(prog.at("settings"));
    for (std::string flag; settings >> flag;) {
      if (flag != "|") {
        EXPECT_TRUE(flags.count(flag)) << code << " " << flag;
      }
    }
  }
  EXPECT_EQ(ini.size(), 3u);

  // The door: a native program on standard I/O with DOOR32.SYS, hidden
  // from callers by the program's own access requirements (a section's or
  // execution requirements would stop the companion running it).
  const Section& door = ini.at("prog:KELVORIN");
  EXPECT_TRUE(door.at("cmd").starts_with("/usr/local/bin/kelvorin %F ")) << door.at("cmd");
  EXPECT_EQ(door.at("settings"), "XTRN_NATIVE | XTRN_MULTIUSER | XTRN_STDIO");
  EXPECT_EQ(door.at("type"), "XTRN_DOOR32");
  EXPECT_EQ(door.at("ars"), "SYSOP");
  EXPECT_FALSE(door.count("execution_ars"));
  // The companion runs the door by its code, and takes no drop file.
  const Section& bank = ini.at("prog:KELVBANK");
  EXPECT_EQ(bank.at("cmd"), "?kelvorin.js KELVORIN");
  EXPECT_FALSE(bank.count("type"));
  EXPECT_FALSE(bank.count("ars"));
}

}  // namespace
}  // namespace kelvorin::testing
