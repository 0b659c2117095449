#include "platform/posix_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>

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

class PosixWaiter final : public Waiter {
 public:
  PosixWaiter(PosixTerminal& t, const Screen& s, PosixLine& l) : terminal_(t), screen_(s), line_(l) {}

  void Wait(std::chrono::microseconds duration, Wake wake) override {
    FlushLine(line_);
    terminal_.Show(screen_);
    using namespace std::chrono;
    auto deadline = steady_clock::now() + duration;
    // The sysop's keys are read at the start where ncurses may hold some
    // already, and then only when the terminal has more.
    bool lookAtTheKeyboard = terminal_.MayHoldKeys();
    for (;;) {
      if (Woken(wake, lookAtTheKeyboard)) return;
      lookAtTheKeyboard = false;
      auto left = duration_cast<microseconds>(deadline - steady_clock::now()).count();
      if (left <= 0) return;
      if (left < 1000) {  // shorter than poll can time: the casino's pace
        timespec ts{0, static_cast<long>(left * 1000)};
        nanosleep(&ts, nullptr);
        continue;
      }
      if (SleepAtMost(left, wake, lookAtTheKeyboard)) return;
    }
  }

 private:
  // A key, a byte from the caller or the board's signal, as `wake` lets
  // them end the wait; the keyboard is read only when `lookAtTheKeyboard`.
  bool Woken(Wake wake, bool lookAtTheKeyboard) {
    if (wake != Wake::Never && (lookAtTheKeyboard ? terminal_.Pending() : terminal_.KnownPending())) return true;
    if (wake == Wake::OnKeyOrLine && BufferedKeys(line_) > 0) return true;
    return endRequested != 0;
  }

  // One sleep of `left` microseconds at most: whatever ends the wait early
  // wakes it. True when a descriptor it watched hung up or failed; sets
  // `lookAtTheKeyboard` when the terminal has something to read.
  bool SleepAtMost(std::int64_t left, Wake wake, bool& lookAtTheKeyboard) {
    pollfd fds[3];
    nfds_t n = 0;
    fds[n++] = pollfd{signalPipe[0], POLLIN, 0};
    const nfds_t keyboard = n;
    const bool keysToo = wake != Wake::Never && terminal_.Active();
    if (keysToo) fds[n++] = pollfd{0, POLLIN, 0};
    int lineFd = wake == Wake::OnKeyOrLine ? LineDescriptor(line_) : -1;
    if (lineFd >= 0) fds[n++] = pollfd{lineFd, POLLIN | POLLRDHUP, 0};
    int ms = static_cast<int>(std::min<std::int64_t>((left + 999) / 1000, INT32_MAX));
    const int ready = poll(fds, n, ms);
    // A signal other than the ends' may be the terminal's new size, which
    // ncurses gives as a key: the screen is drawn again at once.
    if (ready < 0 && errno == EINTR) lookAtTheKeyboard = true;
    if (ready >= 0 && keysToo) {
      const bool keys = fds[keyboard].revents & POLLIN;
      terminal_.Polled(keys);
      if (keys) lookAtTheKeyboard = true;
    }
    if (ready <= 0) return false;
    for (nfds_t i = 1; i < n; ++i)
      if (fds[i].revents & (POLLHUP | POLLRDHUP | POLLERR)) return true;
    // The line's bytes are taken at once: the poll said they are there.
    if (lineFd >= 0 && (fds[n - 1].revents & POLLIN)) TakeWhatArrived(line_);
    return false;
  }

  PosixTerminal& terminal_;
  const Screen& screen_;
  PosixLine& line_;
};

}  // namespace

void CatchEndSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) signalPipe[0] = signalPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool EndSignalArrived() { return endRequested != 0; }

std::unique_ptr<Waiter> MakePosixWaiter(PosixTerminal& terminal, const Screen& screen, PosixLine& line) {
  return std::make_unique<PosixWaiter>(terminal, screen, line);
}

}  // namespace kelvorin
