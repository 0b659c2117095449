/*
 * Plays the line, keyboard, clock, waiter, random numbers and process of a platform around one
 * shared FakeWorld, which holds both the test's script and the record of what the door did. These
 * fakes move the virtual time only in FakeWaiter::Wait; the others compare scripted moments with
 * it, so a key, a byte or a hang-up appears once the door has waited long enough. MakeFakePlatform
 * builds the fakes and gives the door plain pointers to them, so the FakePlatform must outlive
 * their use.
 */
#include "support/fake_platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "errors/errors.h"
#include "platform/posix.h"
#include "platform/posix_watch.h"

namespace kelvorin {

namespace {

constexpr std::int64_t kMicrosPerDay = 86400 * std::int64_t{1'000'000};

// A negative hangUpAt means that no hang-up is scripted.
bool HungUp(const FakeWorld& w) { return w.hangUpAt >= 0 && w.now >= w.hangUpAt; }

class FakeLine final : public Line {
 public:
  explicit FakeLine(FakeWorld& w) : w_(w) {}
  void Open(const LineChoice& choice) override {
    if (w_.lineOpenFails) Raise(kDeviceUnavailable);
    w_.lineOpen = true;
    w_.openedLine = choice;
  }
  // Output to a line that is not open is dropped without an error, even after a scripted failure
  // time. Once a failure is due, nothing of the write reaches the wire.
  void Write(std::string_view bytes) override {
    if (!w_.lineOpen) return;
    if (HungUp(w_) || (w_.failWritesAt >= 0 && w_.now >= w_.failWritesAt)) Raise(kDeviceIoError);
    w_.wire += bytes;
  }
  int Waiting() override {
    return static_cast<int>(std::count_if(w_.callerBytes.begin(), w_.callerBytes.end(),
                                          [&](const ScriptedByte& b) { return b.at <= w_.now; }));
  }
  std::uint8_t Read() override {
    // The due bytes are counted over the whole queue but taken from its front, so a test must
    // script them in time order.
    if (Waiting() == 0) Raise(kDeviceIoError);
    std::uint8_t byte = w_.callerBytes.front().byte;
    w_.callerBytes.pop_front();
    return byte;
  }
  std::uint8_t ModemStatus() override {
    // A scripted status wins over the hang-up. Otherwise the two values differ only in bit 0x80,
    // which is clear after the hang-up.
    if (w_.modemStatus) return *w_.modemStatus;
    return HungUp(w_) ? 0x30 : 0xB0;
  }
  bool Gone() override { return HungUp(w_); }
  void Close() override { w_.lineOpen = false; }

 private:
  FakeWorld& w_;
};

class FakeKeyboard final : public Keyboard {
 public:
  explicit FakeKeyboard(FakeWorld& w) : w_(w) {}
  std::string Poll() override {
    // Only the front key is looked at, so a later key waits behind it even if its own moment has
    // come. An empty string means no key.
    if (w_.keys.empty() || w_.keys.front().at > w_.now) return "";
    std::string key = w_.keys.front().key;
    w_.keys.pop_front();
    return key;
  }

 private:
  FakeWorld& w_;
};

class FakeClock final : public Clock {
 public:
  explicit FakeClock(FakeWorld& w) : w_(w) {}
  ClockReading DateAndTime() override { return {Date(), Time()}; }  // the virtual clock stands still meanwhile
  std::string Date() override {
    using namespace std::chrono;
    sys_days start =
        year_month_day{year{w_.year}, month{static_cast<unsigned>(w_.month)}, day{static_cast<unsigned>(w_.day)}};
    // Whole days of wall time are added to the start date, so month and year ends come out right.
    // A wall time of 90,000,000,000 microseconds is one day and 01:00:00.
    year_month_day today{start + days{Wall() / kMicrosPerDay}};
    char text[16];
    std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(today.month()),
                  static_cast<unsigned>(today.day()), static_cast<int>(today.year()));
    return text;
  }
  std::string Time() override {
    std::int32_t s = SecondsSinceMidnight();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    return text;
  }
  std::int32_t SecondsSinceMidnight() override {
    return static_cast<std::int32_t>((Wall() % kMicrosPerDay) / 1'000'000);
  }
  // Leaves out wallClockShift, so a test can set the wall clock forward or back without disturbing
  // measured durations.
  std::chrono::milliseconds Monotonic() override { return std::chrono::milliseconds(w_.now / 1000); }

 private:
  std::int64_t Wall() const { return w_.now + w_.wallClockShift; }

  FakeWorld& w_;
};

// Virtual time passes at once, up to the first scripted moment that would
// wake the wait; what other nodes do at a moment happens on the way.
class FakeWaiter final : public Waiter {
 public:
  explicit FakeWaiter(FakeWorld& w) : w_(w) {}
  // Stops at the earliest moment that matters, which can be before the duration is over: at 10 s,
  // a 5 s wait with an event at 12 s and a key at 13 s returns at 12 s with the event run.
  void Wait(std::chrono::microseconds duration, Wake wake) override {
    // A negative duration counts as zero.
    std::int64_t until = w_.now + std::max<std::int64_t>(duration.count(), 0);
    std::int64_t wakeAt = until;
    if (wake != Wake::Never && !w_.keys.empty()) wakeAt = std::min(wakeAt, w_.keys.front().at);
    // Bytes on a line that is not open wake nobody: a local call reads none.
    if (wake == Wake::OnKeyOrLine && w_.lineOpen) {
      if (!w_.callerBytes.empty()) wakeAt = std::min(wakeAt, w_.callerBytes.front().at);
      if (w_.hangUpAt >= 0) wakeAt = std::min(wakeAt, std::max(w_.hangUpAt, w_.now));
    }
    // An end request cuts short even a Wake::Never wait, but only while it lies ahead; one already
    // past does not shorten later waits.
    if (w_.endRequestedAt >= 0 && w_.endRequestedAt > w_.now) wakeAt = std::min(wakeAt, w_.endRequestedAt);
    // What other nodes do happens at its moment, however long the door sleeps.
    for (const auto& [at, event] : w_.events)
      if (event && at > w_.now) wakeAt = std::min(wakeAt, at);
    if (!w_.snapshot && w_.snapshotAt > w_.now) wakeAt = std::min(wakeAt, w_.snapshotAt);
    // A key or byte that is already due has a moment in the past; the max keeps time from running
    // backwards.
    w_.now = std::max(w_.now, wakeAt);
    // The exchange empties the slot before the call, so each event runs once and later waits pass
    // over it.
    for (auto& [at, event] : w_.events)
      if (event && w_.now >= at) std::exchange(event, nullptr)();
    // Taken after the events of the same moment, so it shows what they did to the screen, and only
    // once. A negative snapshotAt takes none.
    if (!w_.snapshot && w_.snapshotAt >= 0 && w_.now >= w_.snapshotAt) w_.snapshot = w_.screen;
  }

 private:
  FakeWorld& w_;
};

class FakeRandom final : public Random {
 public:
  explicit FakeRandom(FakeWorld& w) : w_(w) {}
  double Next() override {
    // When the queued values run out, every further call gets the same randomValue.
    if (w_.randomValues.empty()) return w_.randomValue;
    double value = w_.randomValues.front();
    w_.randomValues.pop_front();
    return value;
  }
  // The scripted values come whatever the seed.
  void Reseed(std::int32_t) override {}

 private:
  FakeWorld& w_;
};

class FakeProcess final : public Process {
 public:
  FakeProcess(FakeWorld& w, MemoryFiles* memory) : w_(w), memory_(memory) {}
  bool EndRequested() override { return w_.endRequestedAt >= 0 && w_.now >= w_.endRequestedAt; }
  bool ScreenShown() override { return w_.screenShown; }
  void WriteError(std::string_view text) override { w_.errorOutput += text; }
  bool ErrorsReachTheCaller() override { return w_.errorsReachTheCaller; }
  void WriteToLog(std::string_view text, const std::string& path) override {
    w_.boardLog += path + ": " + std::string(text);
  }
  void CallerIsOnStandardIo() override { w_.callerOnStandardIo = true; }
  // Only where a test says what standard input is.
  bool StandardInputIsSocketOrPipe() override {
    auto it = w_.descriptors.find(0);
    return it != w_.descriptors.end() && it->second == DescriptorKind::Socket;
  }
  DescriptorKind KindOfDescriptor(int descriptor) override {
    auto it = w_.descriptors.find(descriptor);
    // An unlisted descriptor counts as a socket unless it is negative, whereas the standard input
    // test above says no for an unlisted 0.
    return it != w_.descriptors.end() ? it->second : descriptor >= 0 ? DescriptorKind::Socket : DescriptorKind::Closed;
  }
  void WriteOutput(std::string_view text) override { w_.output += text; }
  std::optional<std::string> Setting(const std::string& name) override {
    auto it = w_.settings.find(name);
    if (it == w_.settings.end()) return std::nullopt;
    return it->second;
  }
  std::string MakeScratchDirectory() override {
    // The directory is made on the disk even when the files are in memory, since mkdtemp is what
    // makes the name unique; removal therefore clears both places.
    std::string path = (std::filesystem::temp_directory_path() / "kelvorin-scratch-XXXXXX").string();
    if (mkdtemp(path.data()) == nullptr) throw RunTimeError{kPathNotFound};
    w_.scratchDirectories.push_back(path);
    if (memory_) memory_->MakeDirectories(path);
    return path;
  }
  void RemoveScratchDirectory(const std::string& path) override {
    std::filesystem::remove_all(path);
    if (memory_) memory_->Erase(path);
  }

 private:
  FakeWorld& w_;
  MemoryFiles* memory_;  // where the files are, when they are not on the disk
};

}  // namespace

std::unique_ptr<FakePlatform> MakeFakePlatform(const std::string& workingDirectory, FakeFiles kind) {
  auto fake = std::make_unique<FakePlatform>();
  FakeWorld& w = fake->world;
  if (kind == FakeFiles::Memory) {
    auto memory = std::make_unique<MemoryFiles>(std::filesystem::absolute(workingDirectory).lexically_normal());
    // The raw pointer is taken before the move; afterwards fake->files owns the object and
    // fake->memory only refers to it.
    fake->memory = memory.get();
    fake->files = std::move(memory);
  } else {
    fake->files = MakePosixFiles(workingDirectory);
    // Made only for files on the disk; with files in memory the platform's watch pointer is null.
    fake->watch = MakePosixDirectoryWatch(workingDirectory);
  }
  // The fakes keep a reference to the world inside the heap-allocated FakePlatform, so it stays
  // valid when the unique_ptr is returned.
  fake->line = std::make_unique<FakeLine>(w);
  fake->keyboard = std::make_unique<FakeKeyboard>(w);
  fake->clock = std::make_unique<FakeClock>(w);
  fake->waiter = std::make_unique<FakeWaiter>(w);
  fake->random = std::make_unique<FakeRandom>(w);
  fake->process = std::make_unique<FakeProcess>(w, fake->memory);
  fake->platform =
      Platform{fake->files.get(),  fake->line.get(),   &w.screen,           fake->keyboard.get(), fake->clock.get(),
               fake->waiter.get(), fake->random.get(), fake->process.get(), fake->watch.get()};
  return fake;
}

void CallerTypes(FakeWorld& world, const std::string& bytes, std::int64_t at) {
  // All bytes of one call fall due at the same moment. The cast keeps bytes above 127 as 128 to
  // 255 where char is signed.
  for (char c : bytes) world.callerBytes.push_back(ScriptedByte{at, static_cast<std::uint8_t>(c)});
}

void SysopPresses(FakeWorld& world, const std::string& key, std::int64_t at) {
  world.keys.push_back(ScriptedKey{at, key});
}

// Virtual time is in microseconds, so 0.5 gives 500,000; any smaller fraction is cut off.
std::int64_t Seconds(double seconds) { return static_cast<std::int64_t>(seconds * 1'000'000); }

}  // namespace kelvorin
