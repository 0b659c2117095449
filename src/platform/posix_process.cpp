/*
 * Gives the door access to its own process: the end signal, the standard descriptors, environment
 * settings, error and log output, and scratch directories. What it answers about the screen and
 * the caller rests on the shared PosixTerminal, whose state also decides whether an error is
 * written at once or held until ShutDown prints it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "errors/errors.h"
#include "platform/posix.h"
#include "platform/posix_signals.h"
#include "platform/posix_terminal.h"

namespace kelvorin {

namespace {

// True when standard error is the very file that standard input is: the
// terminal or socket of a board that hands its caller standard input and
// output (Synchronet forwards the door's standard error to the caller).
bool StandardErrorIsStandardInput() {
  struct stat in {};
  struct stat err {};
  return fstat(0, &in) == 0 && fstat(2, &err) == 0 && in.st_dev == err.st_dev && in.st_ino == err.st_ino;
}

void WriteToSystemLog(std::string_view text) {
  openlog("kelvorin", LOG_PID, LOG_USER);
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    // The text is passed as an argument, so a % in it is not read as a format, and its length is
    // given because a view need not end in NUL.
    if (end > from) syslog(LOG_ERR, "%.*s", static_cast<int>(end - from), text.data() + from);
    from = end + 1;
  }
  closelog();
}

class PosixProcess final : public Process {
 public:
  explicit PosixProcess(PosixTerminal& t) : terminal_(t) {}
  bool EndRequested() override { return EndSignalArrived(); }
  // Ready may start ncurses on its first call, so asking this can put up the screen; WriteError
  // uses Active, which cannot.
  bool ScreenShown() override { return terminal_.Ready(); }
  void WriteError(std::string_view text) override {
    if (terminal_.Active())
      terminal_.HoldForStandardError(text);
    else
      WriteAll(2, text);
  }
  bool ErrorsReachTheCaller() override { return terminal_.CallerOnStdio() && StandardErrorIsStandardInput(); }
  void WriteToLog(std::string_view text, const std::string& path) override {
    if (!path.empty()) {
      // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, and the
      // entry then goes to the system log.
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (fd >= 0) {
        WriteAll(fd, text);
        ::close(fd);
        return;
      }
    }
    WriteToSystemLog(text);
  }
  void CallerIsOnStandardIo() override { terminal_.CallerIsOnStdio(); }
  bool StandardInputIsSocketOrPipe() override {
    struct stat st {};
    return fstat(0, &st) == 0 && (S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode));
  }
  DescriptorKind KindOfDescriptor(int descriptor) override {
    struct stat st {};
    if (descriptor < 0 || fstat(descriptor, &st) != 0) return DescriptorKind::Closed;
    if (S_ISSOCK(st.st_mode)) return DescriptorKind::Socket;
    if (isatty(descriptor)) return DescriptorKind::Terminal;
    return DescriptorKind::Other;
  }
  void WriteOutput(std::string_view text) override { WriteAll(1, TextForTheLocale(text)); }
  std::optional<std::string> Setting(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    // A variable that is set but empty gives an empty string, not nullopt.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }
  std::string MakeScratchDirectory() override {
    std::string path = (std::filesystem::temp_directory_path() / "kelvorin-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so path holds the real name afterwards.
    if (mkdtemp(path.data()) == nullptr) Raise(FileErrorCode(errno), "cannot make a directory in " + path);
    return path;
  }
  void RemoveScratchDirectory(const std::string& path) override {
    // With an error code passed in, a failed removal is reported there instead of thrown, and it
    // is ignored.
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }

 private:
  PosixTerminal& terminal_;
};

}  // namespace

std::unique_ptr<Process> MakePosixProcess(PosixTerminal& terminal) { return std::make_unique<PosixProcess>(terminal); }

}  // namespace kelvorin
