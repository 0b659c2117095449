#pragma once
// The sysop's terminal through ncurses: shows the screen model and reads the
// sysop's keys, when standard input and output are a terminal that the
// caller is not on.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "platform/screen.h"

struct screen;  // ncurses' SCREEN

namespace kelvorin {

class PosixTerminal {
 public:
  // wanted: standard input and output are a terminal.
  explicit PosixTerminal(bool wanted) : wanted_(wanted) {}
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // The screen starts at its first use, by when the door knows where its
  // caller is: a board that hands the caller standard input and output
  // leaves no room for the sysop's screen there. True while it is shown.
  bool Ready();
  bool Active() const { return active_; }
  void CallerIsOnStdio() { callerOnStdio_ = true; }
  bool CallerOnStdio() const { return callerOnStdio_; }
  // Standard error shares the sysop's terminal with the screen: what is
  // written there while the screen is shown waits until it is gone.
  void HoldForStandardError(std::string_view text) { heldErrors_ += text; }
  std::string TakeHeldErrors() { return std::exchange(heldErrors_, {}); }

  void Show(const Screen& screen);
  // "" (nothing), one byte, or NUL + a PC scan code. Reads the terminal
  // unless the wait that just ended saw nothing there.
  std::string Poll();
  // Whether the sysop has typed a key not yet taken; it reads the terminal.
  bool Pending();
  // Whether a key is known to wait, with no read: one Pending found.
  bool KnownPending() const { return keyWaiting_; }
  // Whether ncurses may hold keys it has read and not given (a key put
  // back, what followed an ESC): a wait takes those before it sleeps, and
  // otherwise leaves the terminal to its poll.
  bool MayHoldKeys() const { return keyWaiting_ || mayHoldKeys_; }
  // What a wait's poll found on the terminal, just now.
  void Polled(bool somethingToRead) { seenEmpty_ = !somethingToRead; }
  void Stop();

 private:
  void Start();
  // One cell of the screen model at `row` of the terminal.
  void DrawCell(const Cell& cell, int row, int column);

  ::screen* terminal_ = nullptr;
  bool active_ = false;
  Screen shown_;  // as last drawn
  bool everShown_ = false;
  bool keyWaiting_ = false;  // a key Pending put back for Poll
  bool mayHoldKeys_ = true;  // until a read finds nothing
  bool seenEmpty_ = false;   // by a wait's poll, with no read since
  bool sixteenColours_ = false;
  bool wanted_ = false;
  bool tried_ = false;
  bool callerOnStdio_ = false;
  std::string heldErrors_;
};

std::unique_ptr<Keyboard> MakePosixKeyboard(PosixTerminal& terminal);

// Text in code page 437 as the sysop's terminal shows it: UTF-8, or ASCII
// look-alikes where the locale is not UTF-8.
std::string TextForTheLocale(std::string_view text);

// Writes the whole text, as far as the descriptor takes it.
void WriteAll(int fd, std::string_view text);

}  // namespace kelvorin
