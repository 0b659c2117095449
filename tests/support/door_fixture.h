#pragma once
// A board in a temporary directory and a door on the fake platform: tests
// script the caller and the sysop, run the program in-process, and read the
// wire, the screen and the files afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "call/door.h"
#include "door/little_endian.h"
#include "door/numbers.h"
#include "door/text.h"
#include "store/account_file.h"
#include "support/fake_platform.h"

namespace kelvorin::testing {

#define ESC "\x1b["

struct TempDir {
  std::filesystem::path path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// The text without its trailing blanks, as a screen row or a record's name is compared.
std::string TrimRight(std::string_view text);

std::string ReadFile(const std::filesystem::path& path);
// Whether the journal at `path` holds a commit that the next ledger would
// finish (one without its applied or void mark); the file itself stays
// between commits.
bool JournalToFinish(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// DORINFO1.DEF lines as a QuickBBS board writes them.
struct Dorinfo {
  std::string board = "THE TEST BOARD";
  std::string sysopFirst = "Sam";
  std::string sysopLast = "Sysop";
  std::string port = "COM1";
  std::string speed = "2400 BAUD,N,8,1";
  std::string callerFirst = "JOHN";
  std::string callerLast = "SMITH";
  std::string graphics = "1";
  std::string minutesLeft = "45";
  std::string Text() const;
};

// A 453-byte EXITINFO.BBS with the door's three fields set.
std::string Exitinfo(std::int16_t minutesUsed, const std::string& loginTime, std::int16_t timeLimit,
                     std::size_t length = 453);
// EXITINFO.BBS as RemoteAccess 2.x and EleBBS lay it out (2363 bytes), each
// byte but the door's fields, the name and the handle set to a pattern.
std::string RemoteAccessExitinfo(const std::string& name, std::int16_t elapsed, const std::string& login,
                                 std::int16_t limit, const std::string& handle = "");
// A PCBOARD.SYS of blanks with the fields the door reads.
struct PcboardSys {
  std::string callerName = "MARY JONES";
  char graphics = 'N';
  std::string speed = "9600 ";
  std::string connect = "     ";  // "LOCAL" for a local call
  char comPort = '1';
  std::int16_t minutesLeft = 30;
  // 128 for PCBoard 14.x; 144 from 14.5 (UseAnsi at 128, a second
  // conference word at 142); 149 from Renegade.
  std::size_t length = 128;
  std::string Bytes() const;
};
// The 105 lines of a PCBOARD.DAT, "x" but the board's name and the sysop's.
std::string PcboardDat(const std::string& boardName, const std::string& sysopName);

std::string RecordBytes(const std::string& name, std::int16_t balance, std::int16_t held = 0, std::int16_t sold = 0,
                        std::int16_t winnings = 0);
std::vector<AccountRecord> Records(const std::string& accountFileBytes);
// The little-endian 16-bit number at `at` of a file's bytes.
inline std::int16_t Int16In(const std::string& bytes, std::size_t at) {
  if (at + 2 > bytes.size()) throw std::out_of_range("Int16In past the end");
  return GetInt16(bytes.data() + at);
}

// Everything a test needs for one run of the program; a test that wants
// several runs makes more of these.
struct DoorHarness {
  explicit DoorHarness(FakeFiles files = FakeFiles::Memory);
  DoorHarness(const DoorHarness&) = delete;
  DoorHarness& operator=(const DoorHarness&) = delete;

  // Writes the two QuickBBS drop files into the board directory.
  void WriteQuickbbs(const Dorinfo& dorinfo = Dorinfo{}, const std::string& exitinfo = Exitinfo(10, "14:00", 45));
  // Runs the program with this command tail ("" for the board's path alone).
  int Run(const std::string& switches = "");
  int RunTail(const std::string& tail);

  // The files of the board and of the door's working directory, in memory
  // or on the disk as the harness keeps them.
  std::string ReadFile(const std::filesystem::path& path) const;
  void WriteFile(const std::filesystem::path& path, const std::string& bytes);
  bool Exists(const std::filesystem::path& path) const;
  void Remove(const std::filesystem::path& path);
  std::vector<std::string> Names(const std::filesystem::path& directory) const;  // in byte order
  bool JournalToFinish(const std::filesystem::path& path) const;

  std::filesystem::path BoardFile(const std::string& name) const { return board.path / name; }
  // A file of the door's working directory, whatever the case of its name.
  std::filesystem::path WorkFile(const std::string& name) const;
  std::string AccountBytes() const { return ReadFile(WorkFile("KELVORIN.DAT")); }
  void Accounts(const std::string& bytes) { WriteFile(work.path / "KELVORIN.DAT", bytes); }
  std::vector<std::string> LogLines() const;
  std::string Row(int row) const;  // 1-based, 80 bytes
  std::string ScreenText() const;  // all rows, right-trimmed, joined by "\n"
  std::string WireText() const { return fake->world.wire; }
  // Bytes on the wire with every escape sequence taken out.
  std::string PlainWire() const;

  FakeWorld& World() { return fake->world; }
  // Virtual times counted from the moment the test began (14:00:00).
  std::int64_t At(double seconds) const { return testStart + Seconds(seconds); }
  void Type(const std::string& bytes, double atSeconds = 0) { CallerTypes(World(), bytes, At(atSeconds)); }
  void Press(const std::string& key, double atSeconds = 0) { SysopPresses(World(), key, At(atSeconds)); }

  TempDir board;
  TempDir work;
  std::unique_ptr<FakePlatform> fake;
  Door door;
  std::int64_t testStart = 0;
};

class DoorTest : public ::testing::Test, public DoorHarness {
 public:
  using DoorHarness::Run;

 protected:
  DoorTest() = default;
  explicit DoorTest(FakeFiles files) : DoorHarness(files) {}
};

}  // namespace kelvorin::testing
