/*
 * Serves the local wall-clock date and time, read afresh at each call, and a separate steady count
 * for intervals.
 */
#include <chrono>
#include <ctime>

#include "platform/posix.h"

namespace kelvorin {

namespace {

class PosixClock final : public Clock {
 public:
  std::string Date() override { return Format("%m-%d-%Y"); }
  std::string Time() override { return Format("%H:%M:%S"); }

  std::int32_t SecondsSinceMidnight() override {
    // One reading gives all three parts, so they belong to the same second: 01:02:03 gives 3600 +
    // 120 + 3 = 3723.
    std::tm tm = Now();
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  }

  std::chrono::milliseconds Monotonic() override {
    using namespace std::chrono;
    // Setting the system's time does not move this count.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
  }

 private:
  static std::tm Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
  }

  static std::string Format(const char* format) {
    std::tm tm = Now();
    // The longer format, the date, takes 10 characters and the NUL.
    char text[32];
    std::strftime(text, sizeof text, format, &tm);
    return text;
  }
};

}  // namespace

std::unique_ptr<Clock> MakePosixClock() { return std::make_unique<PosixClock>(); }

}  // namespace kelvorin
