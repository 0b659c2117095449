#pragma once
// The real executable run as a process, as a board or a sysop runs it.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kelvorin::testing {

struct Outcome {
  int exitCode = -1;
  std::string output;  // standard output, or what the terminal showed
  std::string errors;  // standard error
};

// What arrives on `fd` until it closes or `timeoutMs` passes.
std::string ReadAll(int fd, int timeoutMs);

// The exit code of `pid` (128 + the signal when one ended it); kills it and
// gives -2 when it has not ended within `timeoutMs`.
int Wait(pid_t pid, int timeoutMs = 30'000);

// In a child: runs the door with `args` in `cwd`, `env` added to the environment.
[[noreturn]] void Exec(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::filesystem::path& cwd);

// Headless: standard input from /dev/null, output and errors to pipes.
Outcome RunHeadless(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                    const std::vector<std::string>& env = {});

// On a pseudo-terminal, as the sysop at the prompt; `keys` are typed after a
// moment. `env` defaults to TERM=xterm.
Outcome RunOnTerminal(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const std::vector<std::string>& keys = {}, const std::vector<std::string>& env = {"TERM=xterm"});

// A door whose caller's line is a socket on its standard input and output;
// the test holds the other end.
struct SocketCall {
  pid_t pid = -1;
  int line = -1;
};
SocketCall StartOnSocket(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const std::vector<std::string>& env = {"KELVORIN_COM1=stdio"});

// A whole call on a socket line: `keys` typed ahead, what the caller reads
// until the door closes the line (or `closeAfterMs` passes, when above 0).
Outcome CallOnSocket(const std::vector<std::string>& args, const std::filesystem::path& cwd, const std::string& keys,
                     const std::vector<std::string>& env = {"KELVORIN_COM1=stdio"}, int closeAfterMs = 0);

// A whole call on a board's standard I/O: one socket is the door's standard
// input, output and error; what the caller reads until the door ends.
Outcome CallOnStandardIo(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const std::string& keys, const std::vector<std::string>& env = {});

// A door on a board's standard I/O as Synchronet runs it: a pseudo-terminal
// for the caller on standard input and output, standard error a pipe of its
// own that the board logs line by line.
struct PipedErrorsCall {
  pid_t pid = -1;
  int caller = -1;  // the pseudo-terminal's master
  int errors = -1;  // the pipe's reading end
};
PipedErrorsCall StartWithPipedErrors(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                                     const std::vector<std::string>& env);

// The paths the process holds open now (/proc/PID/fd).
std::vector<std::string> OpenPaths(pid_t pid);

// The most memory the process has used so far, in KiB (VmHWM).
long PeakMemoryKib(pid_t pid);

}  // namespace kelvorin::testing
