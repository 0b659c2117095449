#include "platform/posix_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/cp437.h"

namespace kelvorin {

namespace {

// The characters of the sysop's locale (LC_CTYPE alone: numbers and dates
// keep their one form): UTF-8, or ASCII look-alikes where it is not.
bool LocaleIsUtf8() {
  static const bool utf8 = [] {
    setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }();
  return utf8;
}

short CursesColour(short pc) {
  static const short base[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return static_cast<short>(base[pc & 7] + ((pc & 8) ? 8 : 0));
}

// What the sysop sees changes only when the model did: the cells, the
// cursor and its shape.
bool SameView(const Screen& a, const Screen& b) {
  return std::memcmp(a.cells.data(), b.cells.data(), sizeof a.cells) == 0 && a.row == b.row && a.column == b.column &&
         a.cursorTop == b.cursorTop && a.cursorVisible == b.cursorVisible;
}

// The terminal's row for row `r` of the screen. The bottom status row is
// always the terminal's last; a terminal with fewer than 25 rows leaves
// out the rows at the top. -1: not shown.
int RowOnTerminal(int r) {
  const int rows = std::min(LINES, kScreenRows);
  if (r == kScreenRows - 1) return rows - 1;
  const int at = r - (kScreenRows - rows);
  return at >= 0 ? at : -1;
}

std::string Extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

class PosixKeyboard final : public Keyboard {
 public:
  explicit PosixKeyboard(PosixTerminal& t) : terminal_(t) {}
  std::string Poll() override { return terminal_.Poll(); }

 private:
  PosixTerminal& terminal_;
};

}  // namespace

std::string TextForTheLocale(std::string_view text) {
  std::string out;
  const bool utf8 = LocaleIsUtf8();
  for (char c : text) {
    if (c == '\n')
      out += c;  // a line end, not the glyph of byte 10
    else if (utf8)
      AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    else
      out += Cp437ToAscii(static_cast<std::uint8_t>(c));
  }
  return out;
}

void WriteAll(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;  // nothing more can be shown
    done += static_cast<std::size_t>(n);
  }
}

bool PosixTerminal::Ready() {
  if (active_ && callerOnStdio_) Stop();
  if (!tried_ && wanted_ && !callerOnStdio_) {
    tried_ = true;
    Start();
  }
  return active_;
}

void PosixTerminal::Start() {
  setenv("ESCDELAY", "25", 0);
  LocaleIsUtf8();  // ncurses takes its characters from the locale set before it starts
  // newterm, unlike initscr, gives NULL for a TERM that is unset or unknown
  // instead of ending the program: the door then goes on without a screen.
  // The screen is raw, so no key stops the door: ncurses need not catch
  // SIGTSTP, which it would otherwise block and unblock around each draw.
  if (const auto previous = std::signal(SIGTSTP, SIG_IGN); previous != SIG_DFL) std::signal(SIGTSTP, previous);
  terminal_ = newterm(nullptr, stdout, stdin);
  if (terminal_ == nullptr) return;
  set_term(terminal_);
  active_ = true;
  raw();
  noecho();
  nonl();
  typeahead(-1);  // a draw goes out whole: it does not look for keys midway
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  if (has_colors()) {
    start_color();
    sixteenColours_ = COLORS >= 16 && COLOR_PAIRS >= 257;
    const int colours = sixteenColours_ ? 16 : 8;
    for (int bg = 0; bg < colours; ++bg)
      for (int fg = 0; fg < colours; ++fg)
        init_pair(static_cast<short>(bg * 16 + fg + 1), CursesColour(static_cast<short>(fg)),
                  CursesColour(static_cast<short>(bg)));
  }
  // Until its screen has been left and entered once, ncurses writes out
  // what it has at every move of the cursor, as for a program that moves
  // the cursor itself: once so, a draw goes out in one write.
  endwin();
  refresh();
}

void PosixTerminal::DrawCell(const Cell& cell, int row, int column) {
  auto fg = static_cast<short>(cell.attribute & 0x0F);
  // The attribute's top bit is shown as a bright background (the
  // editor's background 9), or as the plain colour where there is none.
  auto bg = static_cast<short>((cell.attribute >> 4) & (sixteenColours_ ? 0x0F : 0x07));
  attr_t attrs = 0;
  if (!sixteenColours_ && (fg & 8)) {
    attrs |= A_BOLD;
    fg &= 7;
  }
  // The sysop's locale says what the terminal shows; one that is not
  // UTF-8 gets ASCII look-alikes of the frames and the block letters.
  wchar_t text[2] = {
      LocaleIsUtf8() ? static_cast<wchar_t>(Cp437ToUnicode(cell.byte)) : static_cast<wchar_t>(Cp437ToAscii(cell.byte)),
      0};
  cchar_t ch;
  setcchar(&ch, text, attrs, has_colors() ? static_cast<short>(bg * 16 + fg + 1) : short{0}, nullptr);
  if (row == LINES - 1 && column == COLS - 1)
    mvins_wch(row, column, &ch);  // the last cell, without scrolling
  else if (column < COLS)
    mvadd_wch(row, column, &ch);
}

void PosixTerminal::Show(const Screen& screen) {
  if (!Ready() || (everShown_ && SameView(screen, shown_))) return;
  for (int r = 0; r < kScreenRows; ++r) {
    const int row = RowOnTerminal(r);
    if (row < 0) continue;
    for (int c = 0; c < kScreenColumns; ++c) {
      const Cell& cell = CellAt(screen, r, c);
      const Cell& before = CellAt(shown_, r, c);
      if (!everShown_ || cell.byte != before.byte || cell.attribute != before.attribute) DrawCell(cell, row, c);
    }
  }
  shown_ = screen;
  everShown_ = true;
  curs_set(screen.cursorVisible ? (screen.cursorTop <= 3 ? 2 : 1) : 0);
  move(std::max(RowOnTerminal(screen.row), 0), std::min<int>(screen.column, COLS - 1));
  refresh();
}

std::string PosixTerminal::Poll() {
  if (!Ready()) return "";
  // A caller's key ended the wait, which saw nothing from the sysop: the
  // echo goes out without a look at the terminal first.
  if (std::exchange(seenEmpty_, false) && !MayHoldKeys()) return "";
  keyWaiting_ = false;
  int ch = getch();
  mayHoldKeys_ = ch != ERR;
  switch (ch) {
    case ERR: return "";
    case KEY_PPAGE: return Extended(73);
    case KEY_NPAGE: return Extended(81);
    case KEY_UP: return Extended(72);
    case KEY_DOWN: return Extended(80);
    case KEY_LEFT: return Extended(75);
    case KEY_RIGHT: return Extended(77);
    case KEY_HOME: return Extended(71);
    case KEY_END: return Extended(79);
    case KEY_IC: return Extended(82);
    case KEY_DC: return Extended(83);
    case KEY_BACKSPACE:
    case 127: return "\b";
    case KEY_ENTER: return "\r";
    case KEY_RESIZE:
      everShown_ = false;  // drawn whole again
      clear();
      return "";
    default: break;
  }
  if (ch >= KEY_F(1) && ch <= KEY_F(10)) return Extended(59 + ch - KEY_F(1));
  if (ch < 0 || ch > 255) return "";
  return std::string(1, static_cast<char>(ch));
}

bool PosixTerminal::Pending() {
  if (!Ready()) return false;
  if (keyWaiting_) return true;
  seenEmpty_ = false;
  int ch = getch();
  mayHoldKeys_ = ch != ERR;
  if (ch == ERR) return false;
  ungetch(ch);
  keyWaiting_ = true;
  return true;
}

void PosixTerminal::Stop() {
  if (!active_) return;
  endwin();
  delscreen(terminal_);
  terminal_ = nullptr;
  active_ = false;
}

std::unique_ptr<Keyboard> MakePosixKeyboard(PosixTerminal& terminal) {
  return std::make_unique<PosixKeyboard>(terminal);
}

}  // namespace kelvorin
