#pragma once
// The fake platform, for the tests and the benchmarks: a virtual clock whose waits pass
// at once, a scripted caller and keyboard, a scripted random source. Files
// are in memory (support/memory_files.h), or real files in a directory the
// test owns.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/memory_files.h"

namespace kelvorin {

struct FakeWorld;

// Times are microseconds of virtual time since the start of the fake's day.
struct ScriptedByte {
  std::int64_t at;
  std::uint8_t byte;
};

struct ScriptedKey {
  std::int64_t at;
  std::string key;
};

struct FakeWorld {
  // The clock.
  int year = 2026, month = 12, day = 23;
  std::int64_t now = 14 * 3600 * std::int64_t{1'000'000};
  std::int64_t wallClockShift = 0;  // the date and time of day only, as when the clock is set

  // The caller.
  std::deque<ScriptedByte> callerBytes;
  std::int64_t hangUpAt = -1;               // the caller's end closes at this moment
  std::optional<std::uint8_t> modemStatus;  // overrides the status the line reports
  std::string wire;                         // every byte sent to the caller
  bool lineOpen = false;
  LineChoice openedLine;       // as the door opened the line
  bool lineOpenFails = false;  // the line to open is not there (error 68)
  // What the process's descriptors are; one not named here is a socket.
  std::map<int, DescriptorKind> descriptors;
  std::int64_t failWritesAt = -1;  // writes from this moment fail (error 57)

  // The sysop.
  std::deque<ScriptedKey> keys;
  Screen screen;
  bool screenShown = true;
  std::string errorOutput;
  bool errorsReachTheCaller = false;  // standard error is the caller's line
  std::string boardLog;               // each report: the log file named, ": ", the text
  bool callerOnStandardIo = false;    // as the door told the platform
  std::string output;                 // standard output
  std::int64_t endRequestedAt = -1;   // SIGHUP or SIGTERM arrives
  std::map<std::string, std::string> settings;
  std::vector<std::string> scratchDirectories;  // each the door made

  // Things that happen elsewhere (another node, the board) at a moment;
  // the first wait that reaches the moment runs them.
  std::vector<std::pair<std::int64_t, std::function<void()>>> events;

  // A copy of the screen taken by the first wait that reaches this moment.
  std::int64_t snapshotAt = -1;
  std::optional<Screen> snapshot;

  // The random source: these values first, then `randomValue` forever.
  std::deque<double> randomValues;
  double randomValue = 0.0;
};

struct FakePlatform {
  FakeWorld world;
  std::unique_ptr<Files> files;
  MemoryFiles* memory = nullptr;  // the files, when they are in memory
  std::unique_ptr<Line> line;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Waiter> waiter;
  std::unique_ptr<Random> random;
  std::unique_ptr<Process> process;
  std::unique_ptr<DirectoryWatch> watch;
  Platform platform;
};

// In memory, with no watch on its directories (every ledger looks at the
// files); or the real files and directory watch of Linux.
enum class FakeFiles { Memory, Real };

// `files` serves names relative to `workingDirectory`.
std::unique_ptr<FakePlatform> MakeFakePlatform(const std::string& workingDirectory, FakeFiles kind = FakeFiles::Memory);

// Scripts for the caller and the sysop, from the virtual time `at` on.
void CallerTypes(FakeWorld& world, const std::string& bytes, std::int64_t at = 0);
void SysopPresses(FakeWorld& world, const std::string& key, std::int64_t at = 0);
std::int64_t Seconds(double seconds);

}  // namespace kelvorin
