#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "platform/cp437.h"
#include "platform/posix.h"
#include "platform/posix_line.h"

namespace kelvorin {

namespace {

volatile std::sig_atomic_t endRequested = 0;
// The handler also writes a byte here, which it never takes back: every wait
// polls the pipe, so a signal that comes just before a wait still ends it.
int signalPipe[2] = {-1, -1};

extern "C" void OnEndSignal(int) {
  endRequested = 1;
  const char byte = 1;
  if (signalPipe[1] >= 0 && ::write(signalPipe[1], &byte, 1) < 0) {
    // The flag alone still ends the next wait.
  }
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The characters of the sysop's locale (LC_CTYPE alone: numbers and dates
// keep their one form): UTF-8, or ASCII look-alikes where it is not.
bool LocaleIsUtf8() {
  static const bool utf8 = [] {
    setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }();
  return utf8;
}

// Text in code page 437 as the sysop's terminal shows it.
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

// The sysop's terminal through ncurses: shows the screen model, reads keys.
struct Terminal {
  SCREEN* terminal = nullptr;
  bool active = false;
  Screen shown;  // as last drawn
  bool everShown = false;
  bool sixteenColours = false;
  bool wanted = false;  // standard input and output are a terminal that no setting gives the caller
  bool tried = false;
  const PosixLine* line = nullptr;
  bool callerToldOnStdio = false;  // the drop file said so before the line opened

  bool CallerOnStdio() const { return callerToldOnStdio || (line != nullptr && LineUsedStdio(*line)); }

  // The screen starts at its first use, by when the door knows where its
  // caller is: a board that hands the caller standard input and output
  // (DOOR32.SYS) leaves no room for the sysop's screen there.
  bool Ready() {
    const bool callerOnStdio = CallerOnStdio();
    if (active && callerOnStdio) Stop();
    if (!tried && wanted && !callerOnStdio) {
      tried = true;
      Start();
    }
    return active;
  }

  void Start() {
    setenv("ESCDELAY", "25", 0);
    LocaleIsUtf8();  // ncurses takes its characters from the locale set before it starts
    // newterm, unlike initscr, gives NULL for a TERM that is unset or unknown
    // instead of ending the program: the door then goes on without a screen.
    terminal = newterm(nullptr, stdout, stdin);
    if (terminal == nullptr) return;
    set_term(terminal);
    active = true;
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    if (has_colors()) {
      start_color();
      sixteenColours = COLORS >= 16 && COLOR_PAIRS >= 257;
      for (short bg = 0; bg < (sixteenColours ? 16 : 8); ++bg)
        for (short fg = 0; fg < (sixteenColours ? 16 : 8); ++fg)
          init_pair(static_cast<short>(bg * 16 + fg + 1), CursesColour(fg), CursesColour(bg));
    }
  }

  static short CursesColour(short pc) {
    static const short base[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    return static_cast<short>(base[pc & 7] + ((pc & 8) ? 8 : 0));
  }

  // What the sysop sees changes only when the model did: the cells, the
  // cursor and its shape.
  static bool SameView(const Screen& a, const Screen& b) {
    return std::memcmp(a.cells.data(), b.cells.data(), sizeof a.cells) == 0 && a.row == b.row && a.column == b.column &&
           a.cursorTop == b.cursorTop && a.cursorVisible == b.cursorVisible;
  }

  // The terminal's row for row `r` of the screen. The bottom status row is
  // always the terminal's last; a terminal with fewer than 25 rows leaves
  // out the rows at the top. -1: not shown.
  static int RowOnTerminal(int r) {
    const int rows = std::min(LINES, kScreenRows);
    if (r == kScreenRows - 1) return rows - 1;
    const int at = r - (kScreenRows - rows);
    return at >= 0 ? at : -1;
  }

  void Show(const Screen& screen) {
    if (!Ready() || (everShown && SameView(screen, shown))) return;
    for (int r = 0; r < kScreenRows; ++r) {
      const int row = RowOnTerminal(r);
      if (row < 0) continue;
      for (int c = 0; c < kScreenColumns; ++c) {
        const Cell& cell = CellAt(screen, r, c);
        const Cell& before = CellAt(shown, r, c);
        if (everShown && cell.byte == before.byte && cell.attribute == before.attribute) continue;
        short fg = cell.attribute & 0x0F;
        // The attribute's top bit is shown as a bright background (the
        // editor's background 9), or as the plain colour where there is none.
        short bg = static_cast<short>((cell.attribute >> 4) & (sixteenColours ? 0x0F : 0x07));
        attr_t attrs = 0;
        if (!sixteenColours && (fg & 8)) {
          attrs |= A_BOLD;
          fg &= 7;
        }
        // The sysop's locale says what the terminal shows; one that is not
        // UTF-8 gets ASCII look-alikes of the frames and the block letters.
        wchar_t text[2] = {LocaleIsUtf8() ? static_cast<wchar_t>(Cp437ToUnicode(cell.byte))
                                          : static_cast<wchar_t>(Cp437ToAscii(cell.byte)),
                           0};
        cchar_t ch;
        setcchar(&ch, text, attrs, has_colors() ? static_cast<short>(bg * 16 + fg + 1) : 0, nullptr);
        if (row == LINES - 1 && c == COLS - 1)
          mvins_wch(row, c, &ch);  // the last cell, without scrolling
        else if (c < COLS)
          mvadd_wch(row, c, &ch);
      }
    }
    shown = screen;
    everShown = true;
    curs_set(screen.cursorVisible ? (screen.cursorTop <= 3 ? 2 : 1) : 0);
    move(std::max(RowOnTerminal(screen.row), 0), std::min<int>(screen.column, COLS - 1));
    refresh();
  }

  std::string Poll() {
    if (!Ready()) return "";
    int ch = getch();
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
        everShown = false;  // drawn whole again
        clear();
        return "";
      default: break;
    }
    if (ch >= KEY_F(1) && ch <= KEY_F(10)) return Extended(59 + ch - KEY_F(1));
    if (ch < 0 || ch > 255) return "";
    return std::string(1, static_cast<char>(ch));
  }

  static std::string Extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

  bool Pending() {
    if (!Ready()) return false;
    int ch = getch();
    if (ch == ERR) return false;
    ungetch(ch);
    return true;
  }

  void Stop() {
    if (!active) return;
    endwin();
    delscreen(terminal);
    terminal = nullptr;
    active = false;
  }
};

class PosixKeyboard final : public Keyboard {
 public:
  explicit PosixKeyboard(Terminal& t) : terminal_(t) {}
  std::string Poll() override { return terminal_.Poll(); }

 private:
  Terminal& terminal_;
};

class PosixClock final : public Clock {
 public:
  std::string Date() override { return Format("%m-%d-%Y"); }
  std::string Time() override { return Format("%H:%M:%S"); }

  std::int32_t SecondsSinceMidnight() override {
    std::tm tm = Now();
    return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  }

  std::chrono::milliseconds Monotonic() override {
    using namespace std::chrono;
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
    char text[32];
    std::strftime(text, sizeof text, format, &tm);
    return text;
  }
};

class PosixWaiter final : public Waiter {
 public:
  PosixWaiter(Terminal& t, Screen& s, PosixLine& l) : terminal_(t), screen_(s), line_(l) {}

  void Wait(std::chrono::microseconds duration, Wake wake) override {
    FlushLine(line_);
    terminal_.Show(screen_);
    using namespace std::chrono;
    auto deadline = steady_clock::now() + duration;
    for (;;) {
      if (wake != Wake::Never && terminal_.Pending()) return;
      if (wake == Wake::OnKeyOrLine && LineOf(line_).Waiting() > 0) return;
      if (endRequested) return;
      auto left = duration_cast<microseconds>(deadline - steady_clock::now()).count();
      if (left <= 0) return;
      if (left < 1000) {  // shorter than poll can time: the casino's pace
        timespec ts{0, static_cast<long>(left * 1000)};
        nanosleep(&ts, nullptr);
        continue;
      }
      pollfd fds[3];
      nfds_t n = 0;
      fds[n++] = pollfd{signalPipe[0], POLLIN, 0};
      if (wake != Wake::Never && terminal_.active) fds[n++] = pollfd{0, POLLIN, 0};
      int lineFd = wake == Wake::OnKeyOrLine ? LineDescriptor(line_) : -1;
      if (lineFd >= 0) fds[n++] = pollfd{lineFd, POLLIN | POLLRDHUP, 0};
      // One sleep to the deadline: whatever ends the wait early wakes it.
      int ms = static_cast<int>(std::min<std::int64_t>((left + 999) / 1000, INT32_MAX));
      if (poll(fds, n, ms) > 0) {
        for (nfds_t i = 1; i < n; ++i)
          if (fds[i].revents & (POLLHUP | POLLRDHUP | POLLERR)) return;
      }
    }
  }

 private:
  Terminal& terminal_;
  Screen& screen_;
  PosixLine& line_;
};

class PosixRandom final : public Random {
 public:
  double Next() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
  // The door reseeds from the seconds since midnight, which a caller can
  // read off the log: a value from the system, drawn once, goes into every
  // seed, so no caller can foresee a roll or a draw.
  void Reseed(std::int32_t seed) override { engine_.seed(static_cast<std::uint32_t>(seed) ^ secret_); }

 private:
  std::uint32_t secret_ = std::random_device{}();
  std::mt19937 engine_{std::random_device{}()};
};

// True when standard error is the very file that standard input is: the
// terminal or socket of a board that hands its caller standard input and
// output (Synchronet forwards the door's standard error to the caller).
bool StandardErrorIsStandardInput() {
  struct stat in {};
  struct stat err {};
  return fstat(0, &in) == 0 && fstat(2, &err) == 0 && in.st_dev == err.st_dev && in.st_ino == err.st_ino;
}

// The report for the board's log: the file the setting names, else syslog.
void WriteToBoardLog(std::string_view text) {
  const char* path = std::getenv("KELVORIN_ERROR_LOG");
  if (path != nullptr && *path != '\0') {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      WriteAll(fd, text);
      ::close(fd);
      return;
    }
  }
  openlog("kelvorin", LOG_PID, LOG_USER);
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    if (end > from) syslog(LOG_ERR, "%.*s", static_cast<int>(end - from), text.data() + from);
    from = end + 1;
  }
  closelog();
}

class PosixProcess final : public Process {
 public:
  explicit PosixProcess(Terminal& t) : terminal_(t) {}
  bool EndRequested() override { return endRequested != 0; }
  bool ScreenShown() override { return terminal_.Ready(); }
  // Never to the caller: where standard error is the caller's own line,
  // the report goes to the board's log.
  void WriteError(std::string_view text) override {
    if ((terminal_.CallerOnStdio() || AnyLineUsesStdio()) && StandardErrorIsStandardInput())
      WriteToBoardLog(text);
    else
      WriteAll(2, text);
  }
  void CallerIsOnStandardIo() override { terminal_.callerToldOnStdio = true; }
  void WriteOutput(std::string_view text) override { WriteAll(1, TextForTheLocale(text)); }
  std::optional<std::string> Setting(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

 private:
  Terminal& terminal_;
};

}  // namespace

struct PosixPlatform {
  Terminal terminal;
  Screen screen;
  std::unique_ptr<Files> files = MakePosixFiles(".");
  PosixLinePtr line = MakePosixLine();
  PosixKeyboard keyboard{terminal};
  PosixClock clock;
  PosixWaiter waiter{terminal, screen, *line};
  std::unique_ptr<Random> random = MakePosixRandom();
  PosixProcess process{terminal};
  Platform platform;
};

void PosixPlatformDeleter::operator()(PosixPlatform* posix) const { delete posix; }

bool EndSignalArrived() { return endRequested != 0; }

std::unique_ptr<Random> MakePosixRandom() { return std::make_unique<PosixRandom>(); }

PosixPlatformPtr MakePosixPlatform() {
  std::signal(SIGPIPE, SIG_IGN);
  if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) signalPipe[0] = signalPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  PosixPlatformPtr posix(new PosixPlatform);
  posix->terminal.wanted = !AnyLineUsesStdio() && isatty(1) && isatty(0);
  posix->terminal.line = posix->line.get();
  posix->platform = Platform{posix->files.get(), &LineOf(*posix->line), &posix->screen,      &posix->keyboard,
                             &posix->clock,      &posix->waiter,        posix->random.get(), &posix->process};
  return posix;
}

Platform& PlatformOf(PosixPlatform& posix) { return posix.platform; }

namespace {

// What a DOS screen keeps after the program ends, for the shell's scrollback.
// A screen the program never wrote on keeps nothing.
std::string ScreenAsText(const Screen& screen) {
  std::string text;
  bool written = false;
  for (int r = 0; r <= screen.row; ++r) {
    std::string row = RowText(screen, r);
    row.erase(row.find_last_not_of(' ') + 1);
    written = written || !row.empty();
    text += TextForTheLocale(row) + "\n";
  }
  return written ? text : "";
}

}  // namespace

void ShutDown(PosixPlatform& posix, bool sysopMode) {
  bool shown = posix.terminal.active;
  if (shown) {
    posix.terminal.Show(posix.screen);
    posix.terminal.Stop();
  }
  if (shown || sysopMode) {
    std::string text = ScreenAsText(posix.screen);
    if (::write(1, text.data(), text.size()) < 0) {
      // Nothing more can be shown.
    }
  }
  RestoreLine(*posix.line);
}

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    if (i == 0)
      for (char& c : argument)
        if (c == '/') c = '\\';
    if (i > 0) tail += ' ';
    tail += argument;
  }
  return tail;
}

}  // namespace kelvorin
