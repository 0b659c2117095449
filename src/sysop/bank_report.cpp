/*
 * Turns one BankFigures into the sysop's report, as aligned text or as JSON, and writes it to
 * standard output. ShowBankReport reads the figures once and hands them to one of two builders,
 * which only format what they are given. Names and kinds of moves take a different path in each:
 * the text drops their control bytes, which would upset the columns, and the JSON turns them from
 * code page 437 into UTF-8.
 */
#include "sysop/bank_report.h"

#include <nlohmann/json.hpp>

#include "door/numbers.h"
#include "door/text.h"
#include "door/version.h"
#include "platform/cp437.h"
#include "store/daily_log.h"

namespace kelvorin {

namespace {

// A label in its column, then the text.
std::string LabelledLine(const std::string& label, const std::string& text) { return PadTo(label, 19) + text + "\n"; }

// `net` is from the house's side, so -30 reads as 30 minutes paid out; zero counts as won.
std::string CasinoText(std::int64_t net) {
  return net >= 0 ? "the house won " + ShowMinutes(net) : "the house paid out " + ShowMinutes(-net);
}

std::string LotteryText(const BankFigures& bank) {
  return ShowNumber(bank.ticketsSold) + (bank.ticketsSold == 1 ? " ticket" : " tickets") + " sold, a pot of " +
         ShowMinutes(Pot(bank)) + " at " + ShowNumber(bank.ticketCost) + " a ticket";
}

// Two lines: a winner's name may take 35 columns.
std::string DrawText(const Draw& draw) {
  // The caller has already put the label before this line; the empty label on the next one indents
  // the date to the same column.
  return WithoutControlBytes(draw.winner) + " won " + ShowMinutes(draw.prize) + "\n" +
         LabelledLine("", "on " + draw.date + " at " + draw.time);
}

// Today's figures are matched to the month's by index, not by kind, so both lists must keep one
// order; where today's is shorter, the row shows an empty entry.
std::string MovesTable(const BankFigures& bank) {
  // The headings follow the widths used below: 19, 5 and three times 11 end the columns at 24, 35,
  // 46 and 57.
  std::string text = PadTo("", 19) + "Today" + std::string(17, ' ') + "This month\n";
  text += PadTo("Moves", 19) + "lines    minutes      lines    minutes\n";
  for (std::size_t i = 0; i < bank.thisMonth.size(); ++i) {
    const MovesOfAKind& month = bank.thisMonth[i];
    const MovesOfAKind today = i < bank.today.size() ? bank.today[i] : MovesOfAKind{};
    // Cut to 18 in a column of 19, so a long kind never touches its count.
    text += PadTo(WithoutControlBytes(month.kind).substr(0, 18), 19) + ShowNumberIn(today.count, 5) +
            ShowNumberIn(today.minutes, 11) + ShowNumberIn(month.count, 11) + ShowNumberIn(month.minutes, 11) + "\n";
  }
  return text;
}

// The rank is just the place in the list, which must come sorted.
std::string LargestTable(const BankFigures& bank) {
  std::string text = "Largest balances\n";
  for (std::size_t i = 0; i < bank.largest.size(); ++i)
    text += ShowNumberIn(static_cast<std::int64_t>(i) + 1, 3) + "  " +
            PadTo(WithoutControlBytes(bank.largest[i].name), 35) + ShowNumberIn(bank.largest[i].balance, 7) + "\n";
  if (bank.largest.empty()) text += "  (no accounts yet)\n";
  return text;
}

// Starts as an object so that no moves print as {} and not null.
nlohmann::ordered_json MovesJson(const std::vector<MovesOfAKind>& moves) {
  nlohmann::ordered_json kinds = nlohmann::ordered_json::object();
  for (const MovesOfAKind& m : moves) kinds[Cp437TextInUtf8(m.kind)] = {{"lines", m.count}, {"minutes", m.minutes}};
  return kinds;
}

// Likewise an explicit array: no draws print as [].
nlohmann::ordered_json DrawsJson(const std::vector<Draw>& draws) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Draw& d : draws)
    list.push_back({{"date", d.date}, {"time", d.time}, {"winner", Cp437TextInUtf8(d.winner)}, {"prize", d.prize}});
  return list;
}

// An array, not an object keyed by name, keeps the ranking and any equal names.
nlohmann::ordered_json LargestJson(const std::vector<Saver>& largest) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Saver& s : largest) list.push_back({{"name", Cp437TextInUtf8(s.name)}, {"balance", s.balance}});
  return list;
}

}  // namespace

std::string BankReportText(const BankFigures& bank) {
  std::string text = std::string(kVersionText) + ": the bank on " + bank.date + " at " + bank.time + "\n\n";
  text +=
      LabelledLine("Accounts", ShowNumber(bank.accounts) + ", " + ShowNumber(bank.usedToday) + " of them used today");
  text += LabelledLine("In the accounts", ShowMinutes(bank.minutesHeld));
  text += LabelledLine("Lent", ShowMinutes(MinutesOf(bank.today, Trim(kLendWord))) + " today, " +
                                   ShowNumber(MinutesOf(bank.thisMonth, Trim(kLendWord))) + " this month");
  text += LabelledLine("Owed", ShowMinutes(bank.prizesUnclaimed) + " of lottery prizes, not yet claimed");
  text += LabelledLine("Lottery", LotteryText(bank));
  // The front is shown as the last draw, so the list must be newest first.
  text += bank.draws.empty() ? LabelledLine("Last draw", "none in the history")
                             : std::string(PadTo("Last draw", 19)) + DrawText(bank.draws.front());
  text += LabelledLine(
      "Casino", CasinoText(CasinoNet(bank.today)) + " today, " + ShowNumber(CasinoNet(bank.thisMonth)) + " this month");
  return text + "\n" + MovesTable(bank) + "\n" + LargestTable(bank);
}

std::string BankReportJson(const BankFigures& bank) {
  const nlohmann::ordered_json report = {
      {"version", kVersionNumber},
      {"date", bank.date},
      {"time", bank.time},
      {"accounts", {{"count", bank.accounts}, {"usedToday", bank.usedToday}}},
      {"minutes",
       {{"held", bank.minutesHeld},
        {"lentToday", MinutesOf(bank.today, Trim(kLendWord))},
        {"lentThisMonth", MinutesOf(bank.thisMonth, Trim(kLendWord))},
        {"owedInPrizes", bank.prizesUnclaimed}}},
      {"lottery",
       {{"ticketsSold", bank.ticketsSold},
        {"ticketCost", bank.ticketCost},
        {"pot", Pot(bank)},
        {"lastDraws", DrawsJson(bank.draws)}}},
      {"casino", {{"netToday", CasinoNet(bank.today)}, {"netThisMonth", CasinoNet(bank.thisMonth)}}},
      {"moves", {{"today", MovesJson(bank.today)}, {"thisMonth", MovesJson(bank.thisMonth)}}},
      {"largestBalances", LargestJson(bank.largest)},
  };
  // The true escapes whatever is not ASCII. dump throws on a string that is not valid UTF-8, so
  // text from the board's code page must be converted before it gets here.
  return report.dump(2, ' ', true) + "\n";
}

// The report is built whole before the write: an exception while reading leaves no partial output.
int ShowBankReport(CallView door, ReportForm form) {
  const BankFigures bank = ReadBankFigures(door, door.switches.ticketCost);
  door.platform.process->WriteOutput(form == ReportForm::Json ? BankReportJson(bank) : BankReportText(bank));
  return 0;
}

}  // namespace kelvorin
