// Kelvorin: a time bank door for BBS callers.

#include <string>
#include <vector>

#include "call/door.h"
#include "call/start_up.h"
#include "platform/posix.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  auto posix = kelvorin::MakePosixPlatform();
  kelvorin::Door door;
  door.platform = kelvorin::PlatformOf(*posix);
  int exitCode = kelvorin::RunProgram(door, kelvorin::CommandTail(arguments));
  // The exit code is held while the platform shuts down, which comes after the run because it
  // takes sysopMode as the run left it.
  kelvorin::ShutDown(*posix, door.sysopMode);
  return exitCode;
}
