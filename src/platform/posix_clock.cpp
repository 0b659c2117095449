/*
 * Reads the system's local time and a steady counter. Each wall-clock method takes one reading
 * through Now, then formats or sums its fields.
 */
#include <chrono>
#include <ctime>

#include "platform/posix.h"

namespace kelvorin {

namespace {

// Two digits of `n` (0-99) at `at`.
void PutTwoDigits(char* at, int n) {
  // 37 gives '3' and '7'; 100 would put ':' first, hence the range.
  at[0] = static_cast<char>('0' + n / 10);
  at[1] = static_cast<char>('0' + n % 10);
}

std::string DateOf(const std::tm& tm) {
  char text[] = "MM-DD-YYYY";
  const int year = tm.tm_year + 1900;
  // tm_mon counts from 0. Offsets 0, 3, 6 and 8 leave the template's dashes standing.
  PutTwoDigits(text, tm.tm_mon + 1);
  PutTwoDigits(text + 3, tm.tm_mday);
  // 2024 / 100 % 100 is 20; the next line adds 24.
  PutTwoDigits(text + 6, year / 100 % 100);
  PutTwoDigits(text + 8, year % 100);
  return text;
}

std::string TimeOf(const std::tm& tm) {
  char text[] = "HH:MM:SS";
  PutTwoDigits(text, tm.tm_hour);
  PutTwoDigits(text + 3, tm.tm_min);
  PutTwoDigits(text + 6, tm.tm_sec);
  return text;
}

class PosixClock final : public Clock {
 public:
  std::string Date() override { return DateOf(Now()); }
  std::string Time() override { return TimeOf(Now()); }

  ClockReading DateAndTime() override {
    const std::tm tm = Now();
    return {DateOf(tm), TimeOf(tm)};
  }

  std::int32_t SecondsSinceMidnight() override {
    std::tm tm = Now();
    // 23:59:59 gives 82800 + 3540 + 59 = 86399.
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  }

  std::chrono::milliseconds Monotonic() override {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
  }

 private:
  static std::tm Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
  }
};

}  // namespace

std::unique_ptr<Clock> MakePosixClock() { return std::make_unique<PosixClock>(); }

}  // namespace kelvorin
