// kelvorin_unlocked: the door on files whose locks do nothing. The stress
// test runs it to show that, without the locks, several nodes lose minutes.

#include <span>
#include <string>
#include <vector>

#include "call/start_up.h"
#include "door/door.h"
#include "platform/posix.h"

namespace kelvorin {
namespace {

class UnlockedFiles final : public Files {
 public:
  explicit UnlockedFiles(Files& real) : real_(real) {}
  int Open(const std::string& name, FileAccess access) override { return real_.Open(name, access); }
  void Close(int handle) override { real_.Close(handle); }
  std::int64_t Length(int handle) override { return real_.Length(handle); }
  std::size_t ReadAt(int handle, std::int64_t offset, std::span<std::uint8_t> bytes) override {
    return real_.ReadAt(handle, offset, bytes);
  }
  void WriteAt(int handle, std::int64_t offset, std::span<const std::uint8_t> bytes) override {
    real_.WriteAt(handle, offset, bytes);
  }
  void Append(int handle, std::span<const std::uint8_t> bytes) override { real_.Append(handle, bytes); }
  void Resize(int handle, std::int64_t length) override { real_.Resize(handle, length); }
  void Lock(int, std::int64_t, std::int64_t, bool) override {}
  void Unlock(int, std::int64_t, std::int64_t) override {}
  std::optional<std::int64_t> Size(const std::string& name) override { return real_.Size(name); }
  void Remove(const std::string& name) override { real_.Remove(name); }
  void Replace(const std::string& from, const std::string& to) override { real_.Replace(from, to); }

 private:
  Files& real_;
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
