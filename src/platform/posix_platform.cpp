// The POSIX services brought together for one run of the door.
#include <unistd.h>

#include "platform/posix.h"
#include "platform/posix_line.h"
#include "platform/posix_signals.h"
#include "platform/posix_terminal.h"
#include "platform/posix_watch.h"

namespace kelvorin {

// Members are built in the order declared and destroyed in reverse: terminal, screen and line must
// stand before the waiter that takes them, and platform last, since it holds bare pointers to the
// rest.
struct PosixPlatform {
  PosixTerminal terminal{isatty(1) && isatty(0)};
  Screen screen;
  std::unique_ptr<Files> files = MakePosixFiles(".");
  PosixLinePtr line = MakePosixLine();
  std::unique_ptr<Keyboard> keyboard = MakePosixKeyboard(terminal);
  std::unique_ptr<Clock> clock = MakePosixClock();
  std::unique_ptr<Waiter> waiter = MakePosixWaiter(terminal, screen, *line);
  std::unique_ptr<Random> random = MakePosixRandom();
  std::unique_ptr<Process> process = MakePosixProcess(terminal);
  std::unique_ptr<DirectoryWatch> watch = MakePosixDirectoryWatch(".");
  Platform platform{files.get(),  &LineOf(*line), &screen,       keyboard.get(), clock.get(),
                    waiter.get(), random.get(),   process.get(), watch.get()};
};

void PosixPlatformDeleter::operator()(PosixPlatform* posix) const { delete posix; }

PosixPlatformPtr MakePosixPlatform() {
  // Comes first so that the signal pipe is there before any wait polls it.
  CatchEndSignals();
  return PosixPlatformPtr(new PosixPlatform);
}

Platform& PlatformOf(PosixPlatform& posix) { return posix.platform; }

namespace {

// What a DOS screen keeps after the program ends, for the shell's scrollback.
// A screen the program never wrote on keeps nothing.
std::string ScreenAsText(const Screen& screen) {
  std::string text;
  bool written = false;
  // Rows below the cursor are left out.
  for (int r = 0; r <= screen.row; ++r) {
    std::string row = RowText(screen, r);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
    written = written || !row.empty();
    text += TextForTheLocale(row) + "\n";
  }
  return written ? text : "";
}

}  // namespace

void ShutDown(PosixPlatform& posix, bool sysopMode) {
  // Kept now because Stop clears Active.
  bool shown = posix.terminal.Active();
  if (shown) {
    // The last changes are drawn before ncurses leaves; the plain text must follow Stop, or it
    // would land on the ncurses screen.
    posix.terminal.Show(posix.screen);
    posix.terminal.Stop();
  }
  if (shown || sysopMode) {
    std::string text = ScreenAsText(posix.screen);
    if (::write(1, text.data(), text.size()) < 0) {
      // Nothing more can be shown.
    }
  }
  // Held until the screen is gone, since both share the terminal.
  WriteAll(2, posix.terminal.TakeHeldErrors());
  RestoreLine(*posix.line);
}

std::string CommandTail(const std::vector<std::string>& arguments) {
  std::string tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    // Only the first argument has its slashes turned: "a/b" and "/x" give "a\b /x".
    if (i == 0)
      for (char& c : argument)
        if (c == '/') c = '\\';
    if (i > 0) tail += ' ';
    tail += argument;
  }
  return tail;
}

}  // namespace kelvorin
