#include "platform/posix_line.h"

#include <fcntl.h>
#include <libtelnet.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <map>

#include "errors/errors.h"
#include "platform/posix_signals.h"

namespace kelvorin {

namespace {

speed_t SpeedConstant(std::int32_t baud) {
  static const std::map<std::int32_t, speed_t> speeds = {
      {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},        {200, B200},
      {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},     {2400, B2400},      {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},  {230400, B230400},
      {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
  auto it = speeds.find(baud);
  if (it == speeds.end()) Raise(kDeviceUnavailable);
  return it->second;
}

// The door's side of a telnet session: it echoes and suppresses go-ahead,
// and asks for binary both ways so that code page 437 passes unchanged.
// How long a write to the caller may make no progress before the caller
// counts as gone.
constexpr std::chrono::seconds kStalledWrite{30};
// Keys typed ahead that wait to be read; more are dropped.
constexpr std::size_t kTypeahead = 4096;
constexpr int kReadsPerPump = 4;
// Bytes gathered for the caller beyond which they go out without waiting.
constexpr std::size_t kGathered = std::size_t{16} * 1024;

const telnet_telopt_t kTelnetOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

class PosixLine final : public Line {
 public:
  ~PosixLine() override {
    Close();
    if (telnet_) telnet_free(telnet_);
  }

  void Open(const LineChoice& setting) override {
    switch (setting.kind) {
      case LineChoice::Kind::Stdio: in_ = 0, out_ = 1; break;
      case LineChoice::Kind::Descriptor:
        if (fcntl(setting.descriptor, F_GETFD) < 0) Raise(kDeviceUnavailable);
        in_ = out_ = setting.descriptor;
        break;
      case LineChoice::Kind::Device:
        in_ = out_ = ::open(setting.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (in_ < 0) Raise(kDeviceUnavailable);
        device_ = true;
        break;
    }
    fcntl(in_, F_SETFD, FD_CLOEXEC);
    fcntl(out_, F_SETFD, FD_CLOEXEC);
    struct stat st {};
    socket_ = fstat(out_, &st) == 0 && S_ISSOCK(st.st_mode);
    inSocket_ = in_ == out_ ? socket_ : fstat(in_, &st) == 0 && S_ISSOCK(st.st_mode);
    outFlags_ = socket_ ? -1 : fcntl(out_, F_GETFL);
    if (!socket_) OpenAWriterOfItsOwn();
    if (setting.telnet) StartTelnet();
    if (isatty(in_) && tcgetattr(in_, &saved_) == 0) {
      termios raw = saved_;
      cfmakeraw(&raw);
      if (device_) {
        cfsetspeed(&raw, SpeedConstant(setting.baudRate));
        raw.c_cflag &= ~static_cast<tcflag_t>(HUPCL | CRTSCTS | PARENB | CSTOPB);
        raw.c_cflag |= CLOCAL | CREAD | CS8;
        if (setting.rtsCts) raw.c_cflag |= CRTSCTS;
      }
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      tcsetattr(in_, TCSANOW, &raw);
      terminal_ = true;
    }
    open_ = true;
  }

  // The caller's bytes are gathered and sent in one write when the door
  // next waits, reads or closes the line (or when many have gathered), so
  // a screen goes out whole instead of piece by piece.
  void Write(std::string_view bytes) override {
    if (!open_) return;
    if (telnet_) {
      telnet_send(telnet_, bytes.data(), bytes.size());  // doubles every 0xFF
      unsent_ += outgoing_;
      outgoing_.clear();
    } else {
      unsent_ += bytes;
    }
    if (unsent_.size() >= kGathered) Flush();
  }

  void Flush() {
    if (unsent_.empty() || !open_) return;
    std::string pending;
    pending.swap(unsent_);
    WriteRaw(pending);
  }

  // A caller who stops reading cannot hold the node: a write that makes no
  // progress for kStalledWrite is a hang-up, and so is a board's SIGHUP or
  // SIGTERM, seen between any two writes however far a long one has got.
  // No write waits: boards hand over lines that block.
  void WriteRaw(std::string_view bytes) {
    using std::chrono::steady_clock;
    std::size_t done = 0;
    auto progress = steady_clock::now();
    while (done < bytes.size()) {
      if (EndSignalArrived()) HungUpWhileWriting();
      ssize_t n = WriteWithoutWaiting(bytes.substr(done));
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        progress = steady_clock::now();
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        if (steady_clock::now() - progress > kStalledWrite) HungUpWhileWriting();
        pollfd p{out_, POLLOUT, 0};
        poll(&p, 1, 100);
      } else {
        HungUpWhileWriting();
      }
    }
  }

  [[noreturn]] void HungUpWhileWriting() {
    gone_ = true;
    Raise(kDeviceIoError);
  }

  // A terminal the board hands over blocking (its pseudo-terminal, its
  // serial port) is opened again for the door's writes: an open file of the
  // door's own, which no write can block and whose flags a kill leaves
  // nowhere else. A device the board holds exclusively stays as it is.
  void OpenAWriterOfItsOwn() {
    struct stat st {};
    if (outFlags_ < 0 || (outFlags_ & O_NONBLOCK) != 0 || isatty(out_) == 0 || fstat(out_, &st) != 0) return;
    const std::string path = "/proc/self/fd/" + std::to_string(out_);
    const int writer = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0) return;
    struct stat opened {};
    if (fstat(writer, &opened) != 0 || opened.st_rdev != st.st_rdev) {
      ::close(writer);
      return;
    }
    writer_ = writer;
  }

  // A socket is written without waiting by the call itself, a terminal
  // through the door's own open file; any other line is made non-blocking
  // for the one write, since its open file may be the board's own, which
  // must find it as it left it (its flags, read when the line opened: the
  // board waits for the door meanwhile).
  ssize_t WriteWithoutWaiting(std::string_view bytes) {
    if (socket_) return ::send(out_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (writer_ >= 0) return ::write(writer_, bytes.data(), bytes.size());
    const bool blocking = outFlags_ >= 0 && (outFlags_ & O_NONBLOCK) == 0;
    if (blocking) fcntl(out_, F_SETFL, outFlags_ | O_NONBLOCK);
    const ssize_t n = ::write(out_, bytes.data(), bytes.size());
    const int error = errno;
    if (blocking) fcntl(out_, F_SETFL, outFlags_);
    errno = error;
    return n;
  }

  // What has arrived is looked for only once the bytes taken are read, and
  // at most once a millisecond (a wait's poll sees what comes between): a
  // key costs one read, not a look per question.
  int Waiting() override {
    if (buffer_.empty()) PumpNowAndThen();
    return static_cast<int>(buffer_.size());
  }

  std::uint8_t Read() override {
    Flush();
    if (buffer_.empty()) Pump();
    if (buffer_.empty()) Raise(kDeviceIoError);
    std::uint8_t byte = buffer_.front();
    buffer_.pop_front();
    return byte;
  }

  std::uint8_t ModemStatus() override {
    PumpNowAndThen();
    int lines = 0;
    if (device_ && modemLines_ && ioctl(in_, TIOCMGET, &lines) == 0) {
      return static_cast<std::uint8_t>(((lines & TIOCM_CD) ? 0x80 : 0) | ((lines & TIOCM_RI) ? 0x40 : 0) |
                                       ((lines & TIOCM_DSR) ? 0x20 : 0) | ((lines & TIOCM_CTS) ? 0x10 : 0));
    }
    // A device without modem lines (a pseudo-terminal) is not asked again.
    if (device_ && modemLines_ && (errno == ENOTTY || errno == EINVAL)) modemLines_ = false;
    return gone_ ? 0x30 : 0xB0;
  }

  bool Gone() override {
    PumpNowAndThen();
    return gone_;
  }

  void Close() override {
    if (!open_) return;
    try {
      Flush();
    } catch (const RunTimeError&) {
      // The caller is gone; the line closes all the same.
    }
    if (terminal_) {
      tcdrain(out_);
      tcsetattr(in_, TCSANOW, &saved_);
      terminal_ = false;
    }
    if (device_) ::close(in_);
    if (writer_ >= 0) ::close(writer_);
    writer_ = -1;
    open_ = false;
  }

  int Descriptor() const { return open_ ? in_ : -1; }

  std::size_t Buffered() const { return buffer_.size(); }

  // After a wait that found the line ready: a read, with no look first.
  void TakeWhatArrived() { Pump(true); }

 private:
  // The carrier checks run at every line the door sends: looking at the
  // line once a millisecond finds a hang-up as soon, without a system call
  // per line of a long list.
  void PumpNowAndThen() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPump_ < std::chrono::milliseconds(1)) return;
    Pump();
  }

  // Takes what has arrived into the buffer and notices a closed other end.
  // A few reads at most: a line that is always ready (a flood, /dev/zero)
  // still lets the door go on, and typeahead past kTypeahead is dropped.
  // A socket is read without waiting by the call itself, and so is a
  // device (opened non-blocking); any other line is looked at first, since
  // a read of it would wait, unless a wait has just found it ready.
  void Pump(bool knownReady = false) {
    if (!open_ || gone_) return;
    lastPump_ = std::chrono::steady_clock::now();
    for (int reads = 0; reads < kReadsPerPump; ++reads) {
      if (!inSocket_ && !device_ && !(knownReady && reads == 0)) {
        pollfd p{in_, POLLIN | POLLRDHUP, 0};
        int ready = poll(&p, 1, 0);
        if (ready <= 0) return;
        if (!(p.revents & POLLIN)) {
          if (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) gone_ = true;
          return;
        }
      }
      if (!ReadOnce()) return;
    }
  }

  // One read of what has arrived; true when it filled the chunk, so that
  // more may be waiting.
  bool ReadOnce() {
    char chunk[4096];
    const ssize_t n = inSocket_ ? ::recv(in_, chunk, sizeof chunk, MSG_DONTWAIT) : ::read(in_, chunk, sizeof chunk);
    if (n > 0) {
      Received(chunk, static_cast<std::size_t>(n));
      return static_cast<std::size_t>(n) == sizeof chunk;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
    gone_ = true;  // end of file, or EIO from a terminal whose other end closed
    return false;
  }

  void Received(const char* bytes, std::size_t size) {
    if (!telnet_) {
      Keep(bytes, size);
      return;
    }
    telnet_recv(telnet_, bytes, size);
    try {
      FlushTelnet();  // the answers to the caller's negotiation
    } catch (const RunTimeError&) {
      gone_ = true;
    }
  }

  void StartTelnet() {
    telnet_ = telnet_init(kTelnetOptions, &PosixLine::OnTelnet, 0, this);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    FlushTelnet();
  }

  // libtelnet hands over what to send and what was typed; errors are thrown
  // only after it has returned, never through its frames.
  static void OnTelnet(telnet_t*, telnet_event_t* event, void* self) {
    auto* line = static_cast<PosixLine*>(self);
    switch (event->type) {
      case TELNET_EV_SEND: line->outgoing_.append(event->data.buffer, event->data.size); break;
      case TELNET_EV_DATA: line->Typed(event->data.buffer, event->data.size); break;
      case TELNET_EV_ERROR: line->gone_ = true; break;
      default: break;  // every other command is dropped from the key stream
    }
  }

  // CR NUL and CR LF from the caller are one CR.
  void Typed(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      char c = bytes[i];
      bool follows = afterCr_ && (c == '\0' || c == '\n');
      afterCr_ = c == '\r';
      if (!follows) Keep(&c, 1);
    }
  }

  void Keep(const char* bytes, std::size_t size) {
    const std::size_t room = kTypeahead - std::min(kTypeahead, buffer_.size());
    buffer_.insert(buffer_.end(), bytes, bytes + std::min(size, room));
  }

  // The answers to the caller's negotiation go out at once, behind what the
  // door has gathered.
  void FlushTelnet() {
    unsent_ += outgoing_;
    outgoing_.clear();
    Flush();
  }

  telnet_t* telnet_ = nullptr;
  std::string outgoing_;
  std::string unsent_;
  std::chrono::steady_clock::time_point lastPump_{};
  bool afterCr_ = false;
  int in_ = -1;
  int out_ = -1;
  int writer_ = -1;  // the door's own open file of a terminal `out_` names, written without waiting
  bool open_ = false;
  bool device_ = false;
  bool modemLines_ = true;  // false once the device says it has none
  bool socket_ = false;     // the caller's output
  bool inSocket_ = false;   // the caller's input
  int outFlags_ = -1;       // the output's file status flags, as the board left them
  bool terminal_ = false;
  bool gone_ = false;
  termios saved_{};
  std::deque<std::uint8_t> buffer_;
};

void PosixLineDeleter::operator()(PosixLine* line) const { delete line; }

PosixLinePtr MakePosixLine() { return PosixLinePtr(new PosixLine); }

Line& LineOf(PosixLine& line) { return line; }

int LineDescriptor(const PosixLine& line) { return line.Descriptor(); }

std::size_t BufferedKeys(const PosixLine& line) { return line.Buffered(); }

void TakeWhatArrived(PosixLine& line) { line.TakeWhatArrived(); }

void RestoreLine(PosixLine& line) { line.Close(); }

void FlushLine(PosixLine& line) { line.Flush(); }

}  // namespace kelvorin
