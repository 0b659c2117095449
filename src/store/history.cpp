/*
 * Names, builds, reads and prunes the monthly history files. The three line builders gather the
 * moment, the actor and the account and hand them to HistoryLineOf, which alone sets the order of
 * the fields; ParseHistoryLine takes that order apart again, so the two change together. The
 * builders return text and write nothing themselves. A month's file name comes from the date's
 * digits or from calendar arithmetic, and both must spell it alike, since PruneHistory finds old
 * months by name alone.
 */
#include "store/history.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "door/numbers.h"
#include "door/settings.h"
#include "door/text.h"
#include "errors/errors.h"

namespace kelvorin {

namespace {

// The clock's MM-DD-YYYY as a calendar day.
std::chrono::year_month_day DayOf(const std::string& date) {
  // The start is held to the string's length because substr throws std::out_of_range past it; a
  // date cut short gives an empty piece instead.
  const auto number = [&](std::size_t at, std::size_t length) {
    return static_cast<int>(NumberValue(date.substr(std::min(at, date.size()), length)));
  };
  return std::chrono::year_month_day{std::chrono::year{number(6, 4)},
                                     std::chrono::month{static_cast<unsigned>(number(0, 2))},
                                     std::chrono::day{static_cast<unsigned>(number(3, 2))}};
}

std::string MonthFileName(std::chrono::year_month month) {
  char name[32];
  std::snprintf(name, sizeof name, "Kelvorin-%04d-%02u.LOG", static_cast<int>(month.year()),
                static_cast<unsigned>(month.month()));
  return name;
}

// `text` without its leading and trailing blanks.
void AppendTrimmed(std::string& line, std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first != std::string_view::npos) line += text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The fields appended one by one to one buffer, with room for a line.
std::string HistoryLineOf(const Moment& at, const std::string& who, const std::string& account, std::string_view what,
                          const std::string& minutes, const std::string& other) {
  std::string line;
  line.reserve(128);
  AppendIsoDate(line, at.date);
  line.append(1, '\t').append(at.time).append(1, '\t').append(who).append(1, '\t');
  // Control bytes go first: a tab left in the name would shift the fields behind it, and an LF
  // would split the line.
  AppendTrimmed(line, WithoutControlBytes(account));
  line += '\t';
  AppendTrimmed(line, what);
  line += '\t';
  AppendTrimmed(line, minutes);
  // The seventh field brings its own tab, so a line has six fields or seven, and the parser takes
  // both.
  if (!other.empty()) {
    line += '\t';
    AppendTrimmed(line, WithoutControlBytes(other));
  }
  line += '\n';
  return line;
}

}  // namespace

std::string HistoryFileName(const std::string& date) {
  // The clock's own MM-DD-YYYY, as every commit names it: its digits are the name's.
  const auto digits = [&](std::size_t at, std::size_t length) {
    const std::string_view part = std::string_view(date).substr(at, length);
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // The length is tested first, since string_view's substr throws when it starts past the end.
  // 03-15-2024 gives Kelvorin-2024-03.LOG; the day and the separators are not looked at.
  if (date.size() == 10 && digits(0, 2) && digits(6, 4))
    return "Kelvorin-" + date.substr(6, 4) + "-" + date.substr(0, 2) + ".LOG";
  const std::chrono::year_month_day day = DayOf(date);
  return MonthFileName(day.year() / day.month());
}

std::string HistoryFileNameBefore(const std::string& date, int monthsBack) {
  const std::chrono::year_month_day day = DayOf(date);
  // The day is dropped before the subtraction, so a 31st cannot land on a day its new month lacks,
  // and the year is carried: one month before 01-31-2024 is 2023-12.
  return MonthFileName(day.year() / day.month() - std::chrono::months{monthsBack});
}

std::optional<HistoryEntry> ParseHistoryLine(std::string_view line) {
  std::vector<std::string> fields;
  // An empty field is kept as an empty string, so the positions hold; the piece behind the last
  // tab ends the loop.
  for (std::size_t from = 0;;) {
    const std::size_t tab = line.find('\t', from);
    fields.emplace_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
    if (tab == std::string_view::npos) break;
    from = tab + 1;
  }
  if (fields.size() < 6) return std::nullopt;
  HistoryEntry entry{fields[0], fields[1], fields[2], fields[3], fields[4], NumberValue(fields[5]), ""};
  if (fields.size() > 6) entry.other = fields[6];
  return entry;
}

void ReadHistory(BankFiles store, const std::string& name, const std::function<void(const HistoryEntry&)>& visit) {
  // Asked before the reader is opened, which would raise a RunTimeError for a month without a
  // file.
  if (!store.platform.files->Size(name)) return;
  TextReader reader(*store.platform.files, name);
  while (!AtEnd(reader))
    if (const std::optional<HistoryEntry> entry = ParseHistoryLine(ReadLine(reader))) visit(*entry);
}

Moment ReadMoment(const BankFiles& store) { return store.platform.clock->DateAndTime(); }

namespace {

// Who made the change: the node, or a local test on the sysop's terminal.
std::string Who(const BankFiles& store) {
  if (store.localTest) return "local";
  return store.node > 0 ? "node " + std::to_string(store.node) : "node -";
}

}  // namespace

std::string HistoryLine(const BankFiles& store, const Moment& at, std::string_view word, std::string_view amount,
                        const std::string& other) {
  return HistoryLineOf(at, Who(store), store.account.accountName, word, std::string(amount), other);
}

std::string PrizeHistoryLine(const BankFiles& store, const Moment& at, const std::string& winner, std::int16_t prize) {
  return HistoryLineOf(at, Who(store), winner, "LOTTERY PRIZE", ShowNumber(prize), "");
}

std::string EditorHistoryLine(BankFiles store, const std::string& account, std::int16_t before, std::int16_t after) {
  // A USER that is unset or blank gives plain "sysop", with no trailing blank.
  const std::string user = Trim(store.platform.process->Setting("USER").value_or(""));
  return HistoryLineOf(ReadMoment(store), user.empty() ? "sysop" : "sysop " + user, account, "SET BY SYSOP",
                       ShowNumber(after), "was " + ShowNumber(before));
}

std::int64_t WholeLinesLength(OpenFile& file) {
  const std::int64_t length = file.Length();
  // The file's last byte first: almost always the end of a whole line.
  std::array<std::uint8_t, 1> last{};
  if (length == 0 || (file.files->ReadAt(file.handle, length - 1, last) == 1 && last[0] == '\n')) return length;
  std::int64_t end = length;
  std::vector<std::uint8_t> block(512);
  while (end > 0) {
    // Windows of 512 bytes go backwards from the end: for 1300 bytes, 788 to 1300, then 276 to
    // 788, then 0 to 276.
    const std::int64_t start = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(block.size()));
    block.resize(static_cast<std::size_t>(end - start));
    block.resize(file.files->ReadAt(file.handle, start, block));
    // Here i is one past the byte tested, so the result counts the LF: one at index 4 of the
    // window at 788 gives 793.
    for (std::size_t i = block.size(); i > 0; --i)
      if (block[i - 1] == '\n') return start + static_cast<std::int64_t>(i);
    end = start;
  }
  return 0;
}

void PruneHistory(BankFiles store) {
  const std::optional<std::string> setting = store.settings.Get(kHistoryDaysSetting);
  if (!setting || NumberValue(*setting) <= 0) return;
  using namespace std::chrono;
  const sys_days oldestKept = sys_days{DayOf(store.platform.clock->Date())} - days{NumberValue(*setting)};
  // The month holding the oldest kept day stays whole. With 30 days on 03-15-2024 that day is
  // 02-14, so January is the first month to go.
  const year_month_day oldest{oldestKept};
  // Every month before the oldest day kept, as far back as a bank can
  // have run unattended.
  year_month month = oldest.year() / oldest.month();
  for (int i = 0; i < 120; ++i) {
    month -= months{1};
    // Caught inside the loop, so that one month's failure does not keep the others from going.
    try {
      const std::string name = MonthFileName(month);
      if (store.platform.files->SizeAsSpelled(name)) store.platform.files->Remove(name);
    } catch (const RunTimeError&) {
      // A month that cannot go now goes at a later day's first call.
    }
  }
}

}  // namespace kelvorin
