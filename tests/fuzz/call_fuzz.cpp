// A whole call on the fake platform with the caller's bytes from the input:
// random keys from the line, a random hang-up, a random sysop key.
#include <cstdint>
#include <string>

#include "call/start_up.h"
#include "door/text.h"
#include "store/account_file.h"
#include "store/ledger.h"
#include "support/fake_platform.h"

namespace {

// The node's directory, in the fake platform's memory: a new one for each input.
constexpr const char* kDirectory = "/fuzz/node";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvorin;
  if (size < 3) return 0;
  auto fake = MakeFakePlatform(kDirectory);
  MemoryFiles& files = *fake->memory;
  const std::string directory = kDirectory;
  auto Write = [&](const std::string& name, const std::string& bytes) { files.Put(directory + "/" + name, bytes); };
  Write("DORINFO1.DEF", "BOARD\r\nSAM\r\nSYSOP\r\nCOM1\r\n2400 BAUD\r\n0\r\nJOHN\r\nSMITH\r\nX\r\n1\r\n0\r\n30\r\n");
  std::string exitinfo(453, '\0');
  exitinfo.replace(421, 5, "14:00");
  exitinfo[435] = 30;
  Write("EXITINFO.BBS", exitinfo);
  std::string accounts;
  for (const char* name : {"JOHN SMITH", "MARY JONES", "ALAN"}) {
    auto bytes = EncodeRecord(AccountRecord{PadTo(name, 35), 500, 1, 3, 0});
    accounts.append(bytes.begin(), bytes.end());
  }
  Write("KELVORIN.DAT", accounts);

  FakeWorld& world = fake->world;
  world.screenShown = false;
  world.randomValue = data[0] / 256.0;
  if (data[1] & 1) world.hangUpAt = world.now + (data[1] >> 1) * 200'000;
  if (data[2] & 1) SysopPresses(world, std::string(1, static_cast<char>(data[2] >> 1)), world.now + 1'000'000);
  CallerTypes(world, std::string(reinterpret_cast<const char*>(data + 3), size - 3));
  Door door;
  door.platform = fake->platform;
  std::string path = directory;
  for (char& c : path)
    if (c == '/') c = '\\';
  int exitCode = RunProgram(door, path + " /G50 /L4 /T5");
  if (exitCode != 0 && exitCode != 1) __builtin_trap();
  if (files.Get(directory + "/KELVORIN.DAT").value_or("").size() % kRecordLength != 0) __builtin_trap();
  // The door writes its own files (the month's history among them), the
  // board's drop file and the call's result beside it, nothing else; its
  // journal stays, with nothing to finish.
  for (const std::string& name : files.Names(directory)) {
    if (name == "KELVORIN.JNL" && CommitsToFinish(BytesOf(*files.Get(directory + "/" + name)))) __builtin_trap();
    if (name != "DORINFO1.DEF" && name != "EXITINFO.BBS" && name != "KELVORIN.DAT" && name != "Kelvorin.LOG" &&
        name != "KELVORIN.RES" && name != "KELVORIN.JNL" && name != "Kelvorin-2026-12.LOG" && name != "Kelvorin.BAK")
      __builtin_trap();
  }
  return 0;
}
