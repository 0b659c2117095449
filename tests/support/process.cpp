/*
 * Starts the door in a child process and talks to it through pipes, a socket pair or a
 * pseudo-terminal. The child wires its standard streams and becomes the door in Exec; the parent
 * keeps the other ends, sends keys, gathers text with ReadAll and takes the exit code from Wait.
 * The Run and Call functions do all of this and close what they opened. The Start functions return
 * while the door runs, so their caller must close the descriptors and wait for the pid. Two
 * helpers read /proc for a process that is still there.
 */
#include "support/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>

namespace kelvorin::testing {

// The deadline covers the whole call, not each chunk. A timeout, a close and a read error all end
// it alike with the text so far; on Linux a pseudo-terminal's master reports the door's end as an
// error.
std::string ReadAll(int fd, int timeoutMs) {
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) break;
    char chunk[4096];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

// Looks every 10 ms, so 30'000 gives 3000 tries and a value below 10 kills at once. The pid is
// reaped here, so wait for it only once.
int Wait(pid_t pid, int timeoutMs) {
  int status = 0;
  for (int i = 0; i < timeoutMs / 10; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

[[noreturn]] void Exec(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::filesystem::path& cwd) {
  if (chdir(cwd.c_str()) != 0) _exit(120);
  // putenv keeps the pointer and not a copy, so `e` must refer to the caller's own string, which
  // lives until execv.
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv;
  std::string exe = KELVORIN_EXE;
  argv.push_back(exe.data());
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(exe.c_str(), argv.data());
  // _exit leaves the child without running the exit handlers or flushing the buffers it inherited
  // from the test.
  _exit(127);
}

Outcome RunHeadless(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                    const std::vector<std::string>& env) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    Exec(args, env, cwd);
  }
  // While the parent held a writing end, ReadAll would never see the pipe close and would wait out
  // its time.
  close(out[1]);
  close(err[1]);
  Outcome o;
  o.output = ReadAll(out[0], 10'000);
  o.errors = ReadAll(err[0], 1000);
  close(out[0]);
  close(err[0]);
  o.exitCode = Wait(pid);
  return o;
}

Outcome RunOnTerminal(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const std::vector<std::string>& keys, const std::vector<std::string>& env) {
  int master = -1;
  winsize size{25, 80, 0, 0};
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    // The test's own TERM must not leak in: `env` alone decides whether the door has one.
    unsetenv("TERM");
    Exec(args, env, cwd);
  }
  Outcome o;
  for (const std::string& key : keys) {
    // Unless the door ends, this takes the full 700 ms, so three keys cost about 2.1 seconds. What
    // the door shows meanwhile is kept.
    o.output += ReadAll(master, 700);
    EXPECT_EQ(write(master, key.data(), key.size()), static_cast<ssize_t>(key.size()));
  }
  o.output += ReadAll(master, 5000);
  // Hangs up on a door that is still running, so that Wait need not sit out its own limit if the
  // door heeds that.
  close(master);
  o.exitCode = Wait(pid);
  return o;
}

namespace {

// The door with one end of a socket pair as its standard input and output,
// and as its standard error too when `errorsToo` (else /dev/null).
SocketCall StartWithASocket(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                            const std::vector<std::string>& env, bool errorsToo) {
  int pair[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  pid_t pid = fork();
  if (pid == 0) {
    // If the door held the caller's end too, it would not notice the caller hanging up.
    close(pair[0]);
    dup2(pair[1], 0);
    dup2(pair[1], 1);
    dup2(errorsToo ? pair[1] : open("/dev/null", O_WRONLY), 2);
    close(pair[1]);
    Exec(args, env, cwd);
  }
  close(pair[1]);
  return SocketCall{pid, pair[0]};
}

// `keys` typed ahead, then what the caller reads until the door closes the
// line (or `closeAfterMs` passes, when above 0).
Outcome Finish(SocketCall call, const std::string& keys, int closeAfterMs) {
  EXPECT_EQ(write(call.line, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  Outcome o;
  // 500 stops reading after half a second and then hangs up; 0 allows the door 20 seconds to close
  // the line.
  o.output = ReadAll(call.line, closeAfterMs > 0 ? closeAfterMs : 20'000);
  close(call.line);
  o.exitCode = Wait(call.pid);
  return o;
}

}  // namespace

SocketCall StartOnSocket(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const std::vector<std::string>& env) {
  return StartWithASocket(args, cwd, env, false);
}

Outcome CallOnStandardIo(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const std::string& keys, const std::vector<std::string>& env) {
  return Finish(StartWithASocket(args, cwd, env, true), keys, 0);
}

Outcome CallOnSocket(const std::vector<std::string>& args, const std::filesystem::path& cwd, const std::string& keys,
                     const std::vector<std::string>& env, int closeAfterMs) {
  return Finish(StartOnSocket(args, cwd, env), keys, closeAfterMs);
}

PipedErrorsCall StartWithPipedErrors(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                                     const std::vector<std::string>& env) {
  int errors[2];
  EXPECT_EQ(pipe(errors), 0);
  PipedErrorsCall call;
  winsize size{25, 80, 0, 0};
  call.pid = forkpty(&call.caller, nullptr, nullptr, &size);
  if (call.pid == 0) {
    close(errors[0]);
    // forkpty has put all three streams on the terminal; only standard error is moved to the pipe.
    dup2(errors[1], 2);
    close(errors[1]);
    Exec(args, env, cwd);
  }
  close(errors[1]);
  call.errors = errors[0];
  return call;
}

std::vector<std::string> OpenPaths(pid_t pid) {
  std::vector<std::string> paths;
  std::error_code error;
  // A process that is gone gives an empty list, and a descriptor closed during the walk an empty
  // string. Sockets and pipes are listed too, under names that are not paths.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
    paths.push_back(std::filesystem::read_symlink(entry.path(), error).string());
  return paths;
}

long PeakMemoryKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word)
    if (word == "VmHWM:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  // The line was not found: the process is gone, or has ended and only waits to be reaped.
  return -1;
}

}  // namespace kelvorin::testing
