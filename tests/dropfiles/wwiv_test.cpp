// WWIV 5: deposits and withdrawals move the caller's time through the one
// field WWIV reads back after a door, `extratime` in the caller's record of
// data/user.lst. The fixtures are laid out as WWIV's own code writes them.
#include <cmath>

#include "door/little_endian.h"
#include "door/settings.h"
#include "dropfiles/drop_files.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

constexpr std::size_t kExtraTime = 872;

struct WwivUser {
  std::string name;  // as WWIV keeps it: upper case
  float extraTime = 0;
};

// data/user.lst: record 0 unused, record N at N x `length`; the name at 0
// ended by a 0, extratime at 872, every other byte a pattern that shows a
// stray write.
std::string UserList(const std::vector<WwivUser>& users, std::size_t length = 1024) {
  std::string bytes(length * (users.size() + 1), '\0');
  for (std::size_t n = 1; n <= users.size(); ++n) {
    char* record = &bytes[n * length];
    for (std::size_t i = 31; i < length; ++i) record[i] = static_cast<char>((i * 7 + n) & 0xFF);
    std::memset(record, 0, 31);
    std::memcpy(record, users[n - 1].name.data(), std::min<std::size_t>(users[n - 1].name.size(), 30));
    if (length >= kExtraTime + 4)
      PutFloat32(reinterpret_cast<std::uint8_t*>(record + kExtraTime), users[n - 1].extraTime);
  }
  return bytes;
}

float ExtraTimeOf(const std::string& userList, std::size_t user, std::size_t length = 1024) {
  return GetFloat32(reinterpret_cast<const std::uint8_t*>(&userList.at(user * length + kExtraTime)));
}

// chain.txt: line 1 the user number, 2 the handle, 3 the real name, 16 the
// seconds left, 18 the data directory, 25 the seconds used this call.
std::string Chain(int user, const std::string& handle, const std::string& realName, const std::string& dataDirectory,
                  int secondsLeft = 2460) {
  std::vector<std::string> lines(32, "0");
  lines[0] = std::to_string(user);
  lines[1] = handle;
  lines[2] = realName;
  lines[15] = std::to_string(secondsLeft);
  lines[16] = "/srv/wwiv/gfiles/";
  lines[17] = dataDirectory;
  lines[24] = "120";
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// door32.sys as WWIV writes it off Windows: comm type 0 with the socket on
// line 2, the user number on line 5, line 9 in seconds (a minute less).
std::string WwivDoor32(int user, int secondsLeft = 2400) {
  return "0\n9\n38400\nWWIV 5.7\n" + std::to_string(user) + "\nMary Jones\nMOONBEAM\n50\n" +
         std::to_string(secondsLeft) + "\n1\n1\n";
}

class WwivTest : public DoorTest {
 public:
  WwivTest() {
    data = work.path.parent_path() / (work.path.filename().string() + "-wwiv") / "data";
    fake->memory->MakeDirectories(data.string());
  }
  void WriteCall(int user = 2, const std::string& userList = UserList({{"JOHN SMITH"}, {"MOONBEAM", -120}})) {
    WriteFile(BoardFile("door32.sys"), WwivDoor32(user));
    WriteFile(BoardFile("chain.txt"), Chain(user, "MOONBEAM", "Mary Jones", data.string()));
    WriteFile(data / "user.lst", userList);
  }
  Door Read() {
    Door fresh;
    fresh.platform = door.platform;
    fresh.board.dataPath = board.path.string() + "/";
    fresh.switches.settings = ReadSettings(*fresh.platform.process, {});
    ReadDropFiles(fresh);
    return fresh;
  }
  std::filesystem::path data;
};

// Which records the door takes, and which it leaves alone (deposits closed,
// the reason in the board's log, nothing written).
TEST_F(WwivTest, TheCallersRecordIsFoundAsWwivLaysItOut) {
  const struct {
    const char* what;
    std::function<void(WwivTest&)> write;
    const char* said;  // nullptr: deposits open
  } cases[] = {
      {"the caller's record", [](WwivTest& t) { t.WriteCall(); }, nullptr},
      {"another caller's name at that record",
       [](WwivTest& t) {
         t.WriteCall(2, UserList({{"MOONBEAM"}, {"JOHN SMITH"}}));
       },
       "names another caller"},
      {"no such record", [](WwivTest& t) { t.WriteCall(3); }, "has no record 3"},
      {"records of 2048 bytes, as config.json says",
       [](WwivTest& t) {
         t.WriteCall(2, UserList({{"JOHN SMITH"}, {"MOONBEAM"}}, 2048));
         t.WriteFile(t.work.path / "config.json", R"({"config": {"systemname": "x", "userreclen": 2048}})");
       },
       nullptr},
      {"records of 2048 bytes, config.json in WWIV's root beside the data",
       [](WwivTest& t) {
         t.WriteCall(2, UserList({{"JOHN SMITH"}, {"MOONBEAM"}}, 2048));
         t.WriteFile(t.data.parent_path() / "config.json", R"({"userreclen": 2048})");
       },
       nullptr},
      {"records of 2048 bytes, no config.json",
       [](WwivTest& t) {
         t.WriteCall(2, UserList({{"JOHN SMITH"}, {"XX"}, {"MOONBEAM"}, {"YY"}, {"ZZ"}, {"WW"}}, 512));
       },
       "names another caller"},
      {"user.lst named by the setting",
       [](WwivTest& t) {
         t.WriteCall();
         t.WriteFile(t.data / "user.lst", "");
         t.WriteFile(t.board.path / "users.dat", UserList({{"JOHN SMITH"}, {"MOONBEAM"}}));
         t.World().settings[kWwivUsersSetting] = (t.board.path / "users.dat").string();
       },
       nullptr},
      {"chain.txt of another caller",
       [](WwivTest& t) {
         t.WriteCall();
         t.WriteFile(t.BoardFile("chain.txt"), Chain(2, "SUNBEAM", "Ann Other", t.data.string()));
       },
       "is not this caller's"},
      {"chain.txt cut short",
       [](WwivTest& t) {
         t.WriteCall();
         t.WriteFile(t.BoardFile("chain.txt"), "2\nMOONBEAM\n");
       },
       "chain.txt is cut short"},
      {"no user.lst",
       [](WwivTest& t) {
         t.WriteCall();
         t.Remove(t.data / "user.lst");
       },
       "cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WwivTest& t = *this;
    World().errorOutput.clear();
    World().settings.clear();
    for (const std::string& name : Names(work.path)) Remove(work.path / name);
    Remove(data.parent_path() / "config.json");
    c.write(t);
    const std::string userList = ReadFile(data / "user.lst");
    const Door call = Read();
    EXPECT_EQ(call.board.depositsOpen, c.said == nullptr);
    EXPECT_EQ(call.board.depositMargin, c.said == nullptr ? 1 : 0);
    EXPECT_TRUE(c.said != nullptr || World().errorOutput.empty()) << World().errorOutput;
    if (c.said) {
      EXPECT_NE(World().errorOutput.find(c.said), std::string::npos) << World().errorOutput;
    }
    EXPECT_EQ(ReadFile(data / "user.lst"), userList);
  }
}

// A deposit and a withdrawal change the caller's extratime, 60 seconds a
// minute, and nothing else, under WWIV's lock: the length the file has then
// (a caller WWIV added meanwhile stays), another node's change to another
// field of the record, every other byte as WWIV left it.
TEST_F(WwivTest, DepositsAndWithdrawalsMoveExtratimeAlone) {
  WriteCall();
  Accounts(RecordBytes("MARY JONES", 5));
  const std::string newcomer = UserList({{"JOHN SMITH"}, {"MOONBEAM"}, {"NEWCOMER"}}).substr(3 * 1024);
  std::string afterDeposit;
  World().events.emplace_back(At(2), [&] {
    std::string grown = ReadFile(data / "user.lst") + newcomer;
    grown[2 * 1024 + 629] = 9;  // another node's write of the caller's record
    WriteFile(data / "user.lst", grown);
  });
  World().events.emplace_back(At(5), [&] { afterDeposit = ReadFile(data / "user.lst"); });
  Type("\r");
  Type("D10\rY", 3);
  Type("W3\rYQ", 6);
  EXPECT_EQ(Run(), 0);
  const std::string after = ReadFile(data / "user.lst");
  EXPECT_FLOAT_EQ(ExtraTimeOf(afterDeposit, 2), -120 - 600);
  EXPECT_FLOAT_EQ(ExtraTimeOf(after, 2), -120 - 600 + 180);
  std::string expected = UserList({{"JOHN SMITH"}, {"MOONBEAM", -120}}) + newcomer;
  expected[2 * 1024 + 629] = 9;
  PutFloat32(reinterpret_cast<std::uint8_t*>(&expected[2 * 1024 + kExtraTime]), -540);
  EXPECT_EQ(after, expected);
  EXPECT_EQ(Records(AccountBytes()).at(0).balance, 12);
  EXPECT_GE(fake->memory->wholeFileLocks, 2);
  // WWIV hangs up at 0 minutes: a deposit leaves one of the 40 on hand.
  EXPECT_NE(PlainWire().find("[40] Minutes on hand"), std::string::npos);
  EXPECT_NE(PlainWire().find("How much time do you wish to deposit [Limit 39]?"), std::string::npos) << PlainWire();
}

}  // namespace
}  // namespace kelvorin::testing
