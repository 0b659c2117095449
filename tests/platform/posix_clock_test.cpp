#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "platform/posix.h"

namespace kelvorin::testing {
namespace {

std::string Local(std::time_t t, const char* format) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

struct Readings {
  std::time_t second = 0;
  ClockReading reading, apart;  // one reading, and the date and the time read each alone
};

// The clock's readings within one second of the system's clock.
std::optional<Readings> ReadWithinOneSecond(Clock& clock) {
  for (int tries = 0; tries < 10; ++tries) {
    Readings r;
    r.second = std::time(nullptr);
    r.reading = clock.DateAndTime();
    r.apart = {clock.Date(), clock.Time()};
    if (std::time(nullptr) == r.second) return r;  // else a second turned meanwhile
  }
  return std::nullopt;
}

// The clock's texts are the local date and time as the files and lines
// carry them, and a reading's date and time are of the same second.
TEST(PosixClockTest, ReadsTheLocalDateAndTimeOfOneMoment) {
  auto clock = MakePosixClock();
  const std::optional<Readings> r = ReadWithinOneSecond(*clock);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->reading.date, Local(r->second, "%m-%d-%Y"));
  EXPECT_EQ(r->reading.time, Local(r->second, "%H:%M:%S"));
  EXPECT_EQ(r->apart.date, r->reading.date);
  EXPECT_EQ(r->apart.time, r->reading.time);
}

}  // namespace
}  // namespace kelvorin::testing
