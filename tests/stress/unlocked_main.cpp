// kelvorin_unlocked: the door on files whose locks do nothing. The stress
// test runs it to show that, without the locks, several nodes lose minutes.

#include <string>
#include <vector>

#include "call/door.h"
#include "call/start_up.h"
#include "platform/posix.h"
#include "support/forwarding_files.h"

namespace kelvorin {
namespace {

class UnlockedFiles final : public testing::ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  void Lock(int, std::int64_t, std::int64_t, bool) override {}
  void Unlock(int, std::int64_t, std::int64_t) override {}
};

}  // namespace
}  // namespace kelvorin

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  auto posix = kelvorin::MakePosixPlatform();
  kelvorin::Door door;
  door.platform = kelvorin::PlatformOf(*posix);
  kelvorin::UnlockedFiles unlocked(*door.platform.files);
  door.platform.files = &unlocked;
  int exitCode = kelvorin::RunProgram(door, kelvorin::CommandTail(arguments));
  kelvorin::ShutDown(*posix, door.sysopMode);
  return exitCode;
}
