// Malformed drop files and old data files: the first byte chooses the file,
// the rest is its content. Nothing may crash; failures are numbered errors.
#include <cstdint>
#include <string>

#include "call/door.h"
#include "dropfiles/drop_files.h"
#include "errors/errors.h"
#include "store/account_file.h"
#include "store/old_data.h"
#include "support/fake_platform.h"

namespace {

// The board's directory, in the fake platform's memory: a new one for each input.
constexpr const char* kDirectory = "/fuzz/board";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvorin;
  if (size == 0) return 0;
  auto fake = MakeFakePlatform(kDirectory);
  auto Write = [&](const std::string& name, const std::uint8_t* bytes, std::size_t count) {
    fake->memory->Put(std::string(kDirectory) + "/" + name, std::string(reinterpret_cast<const char*>(bytes), count));
  };
  Door door;
  door.platform = fake->platform;
  door.board.dataPath = std::string(kDirectory) + "/";
  const std::uint8_t choice = data[0] % 7;
  ++data, --size;
  static const std::uint8_t dorinfo[] = "B\r\nS\r\nS\r\nCOM1\r\n2400\r\n\r\nA\r\nB\r\n\r\n1\r\n\r\n45\r\n";
  static std::uint8_t exitinfo[453] = {};
  try {
    switch (choice) {
      case 0:  // DORINFO1.DEF
        Write("DORINFO1.DEF", data, size);
        Write("EXITINFO.BBS", exitinfo, sizeof exitinfo);
        ReadDropFiles(door);
        WriteBackBoardTime(door);
        break;
      case 1:  // EXITINFO.BBS
        Write("DORINFO1.DEF", dorinfo, sizeof dorinfo - 1);
        Write("EXITINFO.BBS", data, size);
        ReadDropFiles(door);
        WriteBackBoardTime(door);
        break;
      case 2:  // PCBOARD.SYS
      case 3:  // PCBOARD.DAT
        door.switches.pcBoardMode = true;
        if (choice == 2) {
          Write("PCBOARD.SYS", data, size);
          std::string dat(105 * 3, 'x');
          for (std::size_t i = 1; i < dat.size(); i += 3) dat[i] = '\r', dat[i + 1] = '\n';
          Write("PCBOARD.DAT", reinterpret_cast<const std::uint8_t*>(dat.data()), dat.size());
        } else {
          std::string sys(128, ' ');
          Write("PCBOARD.SYS", reinterpret_cast<const std::uint8_t*>(sys.data()), sys.size());
          Write("PCBOARD.DAT", data, size);
        }
        ReadDropFiles(door);
        WriteBackBoardTime(door);
        break;
      case 5:  // DOOR32.SYS
      case 6:  // DOOR.SYS
        Write(choice == 5 ? "DOOR32.SYS" : "DOOR.SYS", data, size);
        ReadDropFiles(door);
        WriteBackBoardTime(door);
        break;
      case 4:  // ZEPTORA.DAT onto an account file that already holds records
        Write("ZEPTORA.DAT", data, size);
        Write("KELVORIN.DAT", data, size - size % kRecordLength);
        ConvertOldData(door);
        FindClient(door, "A");
        break;
    }
  } catch (const RunTimeError&) {
  }
  return 0;
}
