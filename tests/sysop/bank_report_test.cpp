// The bank at a glance (kelvorin REPORT) and the callers' bulletin
// (kelvorin BULLETIN), on a bank made by a day of calls.
#include "sysop/bank_report.h"

#include <map>
#include <nlohmann/json.hpp>

#include "door/settings.h"
#include "errors/errors.h"
#include "platform/screen.h"
#include "support/door_fixture.h"
#include "support/forwarding_files.h"
#include "sysop/bulletin.h"

namespace kelvorin::testing {
namespace {

// A day of the bank: each call in a harness of its own, the bank's files
// carried from one to the next, as the nodes of a board share them.
class BankDayTest : public ::testing::Test {
 protected:
  static constexpr const char* kSwitches = "/G100 /L2 /T5";

  DoorHarness& Next() {
    auto next = std::make_unique<DoorHarness>();
    if (last_)
      for (const std::string& name : last_->Names(last_->work.path))
        next->WriteFile(next->work.path / name, last_->ReadFile(last_->work.path / name));
    last_ = std::move(next);
    return *last_;
  }
  void Call(const std::string& first, const std::string& lastName, const std::string& keys,
            std::deque<double> random = {}) {
    DoorHarness& h = Next();
    Dorinfo caller;
    caller.callerFirst = first;
    caller.callerLast = lastName;
    h.WriteQuickbbs(caller);
    h.World().randomValues = std::move(random);
    h.World().randomValue = 0.9;  // every die a 6: the stake is lost
    h.Type("\r" + keys + "Q");
    ASSERT_EQ(h.Run(kSwitches), 0) << h.ScreenText();
  }
  // Deposits, a lend, a draw that an absent caller wins, a ticket of the
  // next lottery, a stake lost.
  void ADayOfCalls() {
    Call("JOHN", "SMITH", "D10\rYBY");
    Call("MARY", "JONES", "D30\rYLJOHN SMITH\r5\rYBY", {0.0});  // the draw: the first ticket, John's
    Call("MARY", "JONES", "BY");
    Call("ALAN", "BROWN", "D15\rYG10\rY");
  }
  std::string Report(const std::string& tail) {
    DoorHarness& h = Next();
    EXPECT_EQ(h.RunTail(tail), 0) << h.World().errorOutput;
    return h.World().output;
  }
  // The history's lines, split at their tabs, as a script would read them.
  std::vector<std::vector<std::string>> History() const {
    std::vector<std::vector<std::string>> lines;
    std::string text = last_->ReadFile(last_->WorkFile("Kelvorin-2026-12.LOG"));
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      std::vector<std::string> fields;
      std::string line = text.substr(at, end - at);
      for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
      lines.push_back(fields);
      at = end + 1;
    }
    return lines;
  }
  std::unique_ptr<DoorHarness> last_;
};

TEST_F(BankDayTest, TheReportsFiguresAreTheHistorysAndTheAccounts) {
  ADayOfCalls();
  const std::vector<AccountRecord> accounts = Records(last_->AccountBytes());
  const nlohmann::json report = nlohmann::json::parse(Report("REPORT --json /T5"));

  // Each kind's lines and minutes, summed from the history as it stands.
  std::map<std::string, std::pair<int, int>> kinds;
  for (const auto& fields : History()) {
    ASSERT_GE(fields.size(), 6u);
    EXPECT_EQ(fields[0], "2026-12-23");
    kinds[fields[4]].first += 1;
    kinds[fields[4]].second += std::stoi(fields[5]);
  }
  EXPECT_EQ(kinds.size(), 5u);  // DEPOSIT, LENT OUT, LOTTERY, LOTTERY PRIZE, LOST
  for (const auto& [kind, figures] : kinds) {
    SCOPED_TRACE(kind);
    for (const char* when : {"today", "thisMonth"}) {
      EXPECT_EQ(report["moves"][when][kind]["lines"], figures.first);
      EXPECT_EQ(report["moves"][when][kind]["minutes"], figures.second);
    }
  }
  EXPECT_EQ(report["moves"]["today"]["WITHDRAWL"]["lines"], 0);
  EXPECT_EQ(report["minutes"]["lentToday"], kinds["LENT OUT"].second);
  EXPECT_EQ(report["casino"]["netToday"], kinds["LOST"].second - kinds["WON"].second);
  EXPECT_EQ(report["casino"]["netToday"], 10);

  // The accounts as the file holds them.
  int held = 0, owed = 0;
  for (const AccountRecord& record : accounts) held += record.balance, owed += record.lotteryWinnings;
  EXPECT_EQ(report["accounts"]["count"], accounts.size());
  EXPECT_EQ(report["accounts"]["usedToday"], 3);
  EXPECT_EQ(report["minutes"]["held"], held);
  EXPECT_EQ(report["minutes"]["owedInPrizes"], owed);
  EXPECT_EQ(owed, 10);  // John's prize, till his next call
  EXPECT_EQ(report["lottery"]["ticketsSold"], accounts.at(0).ticketsSold);
  EXPECT_EQ(report["lottery"]["ticketsSold"], 1);
  EXPECT_EQ(report["lottery"]["pot"], 5);
  ASSERT_EQ(report["lottery"]["lastDraws"].size(), 1u);
  EXPECT_EQ(report["lottery"]["lastDraws"][0]["winner"], "JOHN SMITH");
  EXPECT_EQ(report["lottery"]["lastDraws"][0]["prize"], kinds["LOTTERY PRIZE"].second);
  const nlohmann::json largest = report["largestBalances"];
  ASSERT_EQ(largest.size(), 3u);
  EXPECT_EQ(largest[0]["name"], "MARY JONES");
  EXPECT_EQ(largest[0]["balance"], accounts.at(1).balance);
  EXPECT_EQ(largest[1]["name"], "JOHN SMITH");
  EXPECT_EQ(largest[1]["balance"], accounts.at(0).balance);
  EXPECT_EQ(largest[2]["name"], "ALAN BROWN");

  // The text says the same, for the sysop at the prompt.
  const std::string text = Report("REPORT /T5");
  for (const char* line : {"Accounts           3, 3 of them used today\n", "In the accounts    30 minutes\n",
                           "Lent               5 minutes today, 5 this month\n",
                           "Owed               10 minutes of lottery prizes, not yet claimed\n",
                           "Lottery            1 ticket sold, a pot of 5 minutes at 5 a ticket\n",
                           "Last draw          JOHN SMITH won 10 minutes\n                   on 2026-12-23 at 14:00:",
                           "Casino             the house won 10 minutes today",
                           "DEPOSIT                3         55          3         55\n",
                           "  1  MARY JONES                              15\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  std::size_t widest = 0;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    widest = std::max(widest, end - at);
  EXPECT_LE(widest, 80u);
}

// The bulletin's two files, in a directory of the board's: each within a
// 24-line screen of 80 columns with the board's prompt below, each renamed
// into place whole.
TEST_F(BankDayTest, TheBulletinFitsTheScreenAndArrivesWhole) {
  ADayOfCalls();
  DoorHarness& h = Next();
  struct Recorder : ForwardingFiles {
    using ForwardingFiles::ForwardingFiles;
    int Open(const std::string& name, FileAccess access) override {
      if (access != FileAccess::Read && name.find("KELVBANK.A") != std::string::npos) opened.push_back(name);
      return real_.Open(name, access);
    }
    void Replace(const std::string& from, const std::string& to) override {
      replaced.push_back(to);
      real_.Replace(from, to);
    }
    std::vector<std::string> opened, replaced;
  } recorder(*h.fake->files);
  h.door.platform.files = &recorder;
  ASSERT_EQ(h.RunTail("BULLETIN " + h.board.path.string() + " /T5"), 0) << h.World().errorOutput;
  const std::string dir = h.board.path.string();
  EXPECT_EQ(recorder.replaced, (std::vector<std::string>{dir + "/KELVBANK.ANS", dir + "/KELVBANK.ASC"}));
  for (const std::string& name : recorder.opened) EXPECT_EQ(name.find("KELVBANK.ANS"), std::string::npos) << name;
  for (const std::string& name : recorder.opened) EXPECT_EQ(name.find("KELVBANK.ASC"), std::string::npos) << name;

  const std::string ansi = h.ReadFile(h.BoardFile("KELVBANK.ANS"));
  Screen screen;
  ConsoleWrite(screen, ansi);
  EXPECT_LE(screen.row, 23) << "the bulletin scrolled a 24-line screen";
  EXPECT_EQ(screen.column, 0);
  EXPECT_EQ(RowText(screen, 0).substr(0, 40), "\xC9\xCD Kelvorin Time Bank, 2026-12-23 \xCD\xCD\xCD\xCD\xCD\xCD");
  for (int row = 0; row < screen.row; ++row) EXPECT_EQ(RowText(screen, row)[79], ' ') << "row " << row;
  EXPECT_EQ(RowText(screen, 3).substr(0, 58), "\xBA    1  MARY JONES                              15 minutes");
  EXPECT_EQ(TrimRight(RowText(screen, 5)).substr(5, 10), "3  ALAN BR");
  const std::string all = [&] {
    std::string rows;
    for (int row = 0; row < 24; ++row) rows += RowText(screen, row) + "\n";
    return rows;
  }();
  EXPECT_NE(all.find("The lottery now: 1 ticket sold, a pot of 5 minutes"), std::string::npos) << all;
  EXPECT_NE(all.find("2026-12-23  JOHN SMITH                              10 minutes"), std::string::npos) << all;
  EXPECT_EQ(CellAt(screen, 3, 8).attribute, 0x0F);  // a name: bright white

  const std::string plain = h.ReadFile(h.BoardFile("KELVBANK.ASC"));
  EXPECT_TRUE(
      std::all_of(plain.begin(), plain.end(), [](char c) { return c == '\r' || c == '\n' || (c >= ' ' && c <= '~'); }));
  std::size_t lines = 0;
  for (std::size_t at = 0, end; (end = plain.find("\r\n", at)) != std::string::npos; at = end + 2, ++lines)
    EXPECT_LE(end - at, 79u);
  EXPECT_LE(lines, 23u);
  EXPECT_NE(plain.find("    1  MARY JONES                              15 minutes\r\n"), std::string::npos) << plain;
}

TEST(BankReportTest, ADamagedFileIsSaidWithItsRecordAndByte) {
  DoorHarness h;
  h.Accounts(RecordBytes("MARY JONES", 120) + "partial");
  EXPECT_NE(h.RunTail("REPORT"), 0);
  EXPECT_EQ(h.World().output, "");
  EXPECT_NE(h.World().errorOutput.find("Kelvorin.DAT is damaged at record 2, byte 44"), std::string::npos)
      << h.World().errorOutput;
}

TEST(BankReportTest, ABankWithNoAccountsYet) {
  DoorHarness h;
  EXPECT_EQ(h.RunTail("REPORT"), 0);
  EXPECT_NE(h.World().output.find("Accounts           0, 0 of them used today\n"), std::string::npos)
      << h.World().output;
  EXPECT_NE(h.World().output.find("Last draw          none in the history\n"), std::string::npos);
  EXPECT_FALSE(h.Exists(h.WorkFile("Kelvorin.DAT")));
}

// KELVORIN_BULLETIN: the bulletin after each call that changed the bank,
// and none after a call that changed nothing.
TEST(BulletinTest, TheSettingWritesItAfterACallThatCommitted) {
  for (const bool deposit : {true, false}) {
    SCOPED_TRACE(deposit ? "a deposit" : "a look around");
    DoorHarness h;
    h.Accounts(RecordBytes("JOHN SMITH", 20));
    h.World().settings[kBulletinSetting] = h.board.path.string();
    h.WriteQuickbbs();
    h.Type(deposit ? "\rD10\rYQ" : "\rQ");
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Exists(h.BoardFile("KELVBANK.ANS")), deposit);
    EXPECT_EQ(h.Exists(h.BoardFile("KELVBANK.ASC")), deposit);
    if (deposit) {
      EXPECT_NE(h.ReadFile(h.BoardFile("KELVBANK.ASC")).find("JOHN SMITH                              30 minutes"),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace kelvorin::testing
