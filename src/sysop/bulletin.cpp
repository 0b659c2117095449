#include "sysop/bulletin.h"

#include "door/numbers.h"
#include "door/report.h"
#include "door/text.h"
#include "errors/error_text.h"
#include "errors/errors.h"
#include "platform/cp437.h"
#include "store/account_file.h"
#include "store/ledger.h"

namespace kelvorin {

namespace {

// The colours of the bulletin's parts, as ANSI's SGR sets them.
constexpr const char* kFrameColour = "\x1b[0;36m";
constexpr const char* kTitleColour = "\x1b[1;33m";
constexpr const char* kHeadingColour = "\x1b[1;32m";
constexpr const char* kNameColour = "\x1b[1;37m";
constexpr const char* kFigureColour = "\x1b[1;33m";
constexpr const char* kPlainColour = "\x1b[0;37m";
constexpr const char* kResetColour = "\x1b[0m";

// Inside the frame: the columns between its two sides, less a blank each.
constexpr std::size_t kInside = kBulletinColumns - 4;

// A run of text in one colour.
struct Piece {
  const char* colour;
  std::string text;
};
using Row = std::vector<Piece>;

// A caller's name as the bulletin shows it: no control byte, 35 at most.
std::string NameShown(const std::string& name) {
  return PadTo(WithoutControlBytes(name).substr(0, kNameLength), kNameLength);
}

// A row of a list: what leads it, a caller's name, minutes.
Row NameAndMinutesRow(const std::string& lead, const std::string& name, std::int64_t minutes) {
  return {{kPlainColour, lead},
          {kNameColour, NameShown(name)},
          {kFigureColour, ShowNumberIn(minutes, 7)},
          {kPlainColour, minutes == 1 ? " minute" : " minutes"}};
}

// `count` rows of a list, the rows past its end blank, or the one line
// `none` where it is empty.
template <typename Item, typename RowOf>
void AddListRows(std::vector<Row>& rows, const std::vector<Item>& items, std::size_t count, const char* none,
                 RowOf rowOf) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i < items.size())
      rows.push_back(rowOf(i, items[i]));
    else
      rows.push_back(i == 0 ? Row{{kPlainColour, none}} : Row{});
  }
}

std::vector<Row> SaverRows(const BankFigures& bank) {
  std::vector<Row> rows{{{kHeadingColour, "The largest savers"}}};
  AddListRows(rows, bank.largest, kLargestShown, "      No savers yet: the first deposit leads the list.",
              [](std::size_t i, const Saver& saver) {
                return NameAndMinutesRow(ShowNumberIn(static_cast<std::int64_t>(i) + 1, 4) + "  ", saver.name,
                                         saver.balance);
              });
  return rows;
}

std::vector<Row> LotteryRows(const BankFigures& bank) {
  std::vector<Row> rows{{{kHeadingColour, "The lottery "},
                         {kPlainColour, "now: "},
                         {kFigureColour, ShowNumber(bank.ticketsSold)},
                         {kPlainColour, bank.ticketsSold == 1 ? " ticket sold, a pot of " : " tickets sold, a pot of "},
                         {kFigureColour, ShowMinutes(Pot(bank))}},
                        {},
                        {{kHeadingColour, "The last winners"}}};
  AddListRows(rows, bank.draws, kDrawsShown, "      None yet: the lottery's first draw is still to come.",
              [](std::size_t, const Draw& draw) {
                return NameAndMinutesRow("      " + draw.date + "  ", draw.winner, draw.prize);
              });
  return rows;
}

std::vector<Row> BodyRows(const BankFigures& bank) {
  std::vector<Row> rows{{}};
  for (Row& row : SaverRows(bank)) rows.push_back(std::move(row));
  rows.emplace_back();
  for (Row& row : LotteryRows(bank)) rows.push_back(std::move(row));
  return rows;
}

std::string TextOf(const Row& row) {
  std::string text;
  for (const Piece& piece : row) text += piece.text;
  return text.substr(0, kInside);
}

// The frame's double line across, `used` columns of it taken by a title.
std::string Across(std::size_t used) { return std::string(kBulletinColumns - 2 - used, '\xCD'); }

std::string AnsiRow(const Row& row) {
  std::string line = std::string(kFrameColour) + "\xBA ";
  std::size_t used = 0;
  for (const Piece& piece : row) {
    const std::string text = piece.text.substr(0, kInside - used);
    line += piece.colour + text;
    used += text.size();
  }
  return line + std::string(kInside - used, ' ') + kFrameColour + " \xBA\r\n";
}

std::string Title(const BankFigures& bank) { return " Kelvorin Time Bank, " + bank.date + " "; }

std::string AnsiBulletin(const BankFigures& bank, const std::vector<Row>& rows) {
  const std::string title = Title(bank);
  std::string text = std::string(kFrameColour) + "\xC9\xCD" + kTitleColour + title + kFrameColour +
                     Across(1 + title.size()) + "\xBB\r\n";
  for (const Row& row : rows) text += AnsiRow(row);
  return text + kFrameColour + "\xC8" + Across(0) + "\xBC" + kResetColour + "\r\n";
}

// Plain ASCII: a board that shows no ANSI may show no code page 437 either.
std::string PlainBulletin(const BankFigures& bank, const std::vector<Row>& rows) {
  std::string text = " " + Trim(Title(bank)) + "\r\n";
  for (const Row& row : rows) {
    std::string line = " " + TextOf(row);
    line.erase(line.find_last_not_of(' ') + 1);
    for (char& c : line) c = Cp437ToAscii(static_cast<std::uint8_t>(c));
    text += line + "\r\n";
  }
  return text;
}

// The bulletin's file `name` in `directory`, written new and renamed over
// the last. The temporary names are the bulletin's own: its writers hold
// the ledger while they write, one at a time.
void WriteBulletinFile(BankFiles store, const std::string& directory, const char* name, const std::string& bytes) {
  Files& files = *store.platform.files;
  const std::string path = directory + "/" + name;
  const std::string temporary = TemporaryBeside(path, std::string(name).substr(0, 11) + "$");
  WriteNewFile(files, temporary, BytesOf(bytes), store.durability,
               SetAsideReport(*store.platform.process, store.settings));
  try {
    files.Replace(temporary, path);
  } catch (const RunTimeError&) {
    files.Remove(temporary);
    throw;
  }
}

void WriteBulletin(BankFiles store, const std::string& directory, std::int16_t ticketCost) {
  const bool banked = store.platform.files->Size(kAccountFileName).has_value();
  std::optional<Ledger> ledger;
  if (banked) ledger.emplace(store);
  const Bulletin bulletin =
      BulletinOf(ledger ? ReadBankFigures(store, *ledger, ticketCost) : ReadBankFigures(store, ticketCost));
  WriteBulletinFile(store, directory, kBulletinAnsiName, bulletin.ansi);
  WriteBulletinFile(store, directory, kBulletinPlainName, bulletin.plain);
}

}  // namespace

Bulletin BulletinOf(const BankFigures& bank) {
  const std::vector<Row> rows = BodyRows(bank);
  return Bulletin{AnsiBulletin(bank, rows), PlainBulletin(bank, rows)};
}

int WriteBulletinMode(CallView door) {
  WriteBulletin(door, door.switches.bulletinDirectory, door.switches.ticketCost);
  door.platform.process->WriteOutput(std::string("Kelvorin: the bulletin is written: ") +
                                     door.switches.bulletinDirectory + "/" + kBulletinAnsiName + " and " +
                                     kBulletinPlainName + "\n");
  return 0;
}

void WriteBulletinAfterCall(CallView door) {
  if (door.switches.bulletinDirectory.empty() || door.account.commits == 0) return;
  try {
    WriteBulletin(door, door.switches.bulletinDirectory, door.switches.ticketCost);
  } catch (const RunTimeError& error) {
    ReportToSysop(*door.platform.process, door.switches.settings,
                  "Kelvorin: the bulletin in " + door.switches.bulletinDirectory + " is not written: " +
                      ErrorText(error.code) + (error.cause.empty() ? "" : " (" + error.cause + ")") + "\n");
  }
}

}  // namespace kelvorin
