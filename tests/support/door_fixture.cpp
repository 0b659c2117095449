/*
 * Builds drop files and account records as bytes, runs the program in-process on them, and reads
 * back the files, the log, the screen and the wire. The harness's file calls go to the fake
 * platform's in-memory files when it has them and to the disk otherwise, so a test sees the same
 * store as the door. A test writes its files and scripts its input first, then calls Run, then
 * inspects the results.
 */
#include "support/door_fixture.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "call/start_up.h"
#include "door/text.h"
#include "store/ledger.h"

namespace kelvorin::testing {

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so it needs a writable string of our own rather than a
  // literal.
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvorin-XXXXXX").string();
  path = mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  // With an error_code a failed removal does not throw, which in a destructor would end the
  // program.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string TrimRight(std::string_view text) {
  std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? "" : std::string(text.substr(0, last + 1));
}

// A file that cannot be opened reads as "", the same answer the harness gives for one absent from
// memory.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool JournalToFinish(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return false;
  const std::string bytes = ReadFile(path);
  return CommitsToFinish(BytesOf(bytes));
}

std::string Dorinfo::Text() const {
  std::string lines[] = {board,      sysopFirst,  sysopLast, port,  speed,       "0", callerFirst,
                         callerLast, "Somewhere", graphics,  "100", minutesLeft, "-1"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string RemoteAccessExitinfo(const std::string& name, std::int16_t elapsed, const std::string& login,
                                 std::int16_t limit, const std::string& handle) {
  std::string bytes(2363, '\0');
  // The pattern (3, 10, 17, ...) makes a field read from a wrong offset yield junk instead of
  // harmless zeros.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  // A string here is a length byte followed by its text. The bytes after a short name keep the
  // pattern, so a reader has to respect the length.
  bytes[241] = static_cast<char>(name.size());
  bytes.replace(242, name.size(), name);
  bytes[507] = static_cast<char>(handle.size());
  bytes.replace(508, handle.size(), handle);
  PutInt16(&bytes[721], elapsed);
  bytes[1278] = 5;
  // The login must be exactly five characters, like "14:00"; another length would change the
  // record's 2363 bytes.
  bytes.replace(1279, 5, login);
  PutInt16(&bytes[1293], limit);
  return bytes;
}

std::string PcboardSys::Bytes() const {
  std::string sys(length, ' ');
  sys[11] = graphics;
  // The word at 142 takes bytes 142 and 143, so 144 is the shortest length that holds it.
  if (length >= 144) {
    sys[128] = graphics == 'Y' ? '\x01' : '\x00';
    PutInt16(&sys[142], 3);
  }
  // Padding each value to its slot keeps a short one from shifting the fields behind it: the
  // name's 25 bytes from 84 end just before the minutes at 109.
  sys.replace(13, 5, PadTo(speed, 5));
  sys.replace(18, 5, PadTo(connect, 5));
  sys.replace(84, 25, PadTo(callerName, 25));
  PutInt16(&sys[109], minutesLeft);
  sys[125] = comPort;
  return sys;
}

std::string PcboardDat(const std::string& boardName, const std::string& sysopName) {
  std::string dat;
  for (int line = 1; line <= 105; ++line) dat += (line == 94 ? boardName : line == 105 ? sysopName : "x") + "\r\n";
  return dat;
}

std::string Exitinfo(std::int16_t minutesUsed, const std::string& loginTime, std::int16_t timeLimit,
                     std::size_t length) {
  // The fields are written into at least 453 bytes and the result is cut afterwards, so a short
  // length gives a truncated file: 400 keeps the minutes at 387 but loses the login time at 421.
  std::string bytes(std::max<std::size_t>(length, 453), '\0');
  PutInt16(&bytes[387], minutesUsed);
  bytes.replace(421, 5, loginTime.substr(0, 5));
  PutInt16(&bytes[435], timeLimit);
  bytes.resize(length);
  return bytes;
}

std::string RecordBytes(const std::string& name, std::int16_t balance, std::int16_t held, std::int16_t sold,
                        std::int16_t winnings) {
  AccountRecord record{name, balance, held, sold, winnings};
  auto encoded = EncodeRecord(record);
  return std::string(encoded.begin(), encoded.end());
}

std::vector<AccountRecord> Records(const std::string& bytes) {
  std::vector<AccountRecord> records;
  // A tail shorter than one record is left out.
  for (std::size_t at = 0; at + kRecordLength <= bytes.size(); at += kRecordLength)
    records.push_back(DecodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + at)));
  return records;
}

// The work directory is declared before fake, so its path exists by now. The board's directory is
// so far only on the disk and must be made in memory too.
DoorHarness::DoorHarness(FakeFiles files) : fake(MakeFakePlatform(work.path.string(), files)) {
  door.platform = fake->platform;
  testStart = fake->world.now;
  if (fake->memory) fake->memory->MakeDirectories(board.path.string());
}

std::string DoorHarness::ReadFile(const std::filesystem::path& path) const {
  if (fake->memory) return fake->memory->Get(path.string()).value_or("");
  return testing::ReadFile(path);
}

void DoorHarness::WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  if (fake->memory) return fake->memory->Put(path.string(), bytes);
  testing::WriteFile(path, bytes);
}

bool DoorHarness::Exists(const std::filesystem::path& path) const {
  if (fake->memory) return fake->memory->Has(path.string());
  // symlink_status looks at the link itself, so a link whose target is missing still counts as
  // existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path));
}

void DoorHarness::Remove(const std::filesystem::path& path) {
  if (fake->memory) return fake->memory->Erase(path.string());
  std::filesystem::remove(path);
}

std::vector<std::string> DoorHarness::Names(const std::filesystem::path& directory) const {
  if (fake->memory) return fake->memory->Names(directory.string());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  // A directory iterator promises no order.
  std::sort(names.begin(), names.end());
  return names;
}

bool DoorHarness::JournalToFinish(const std::filesystem::path& path) const {
  if (!Exists(path)) return false;
  return CommitsToFinish(BytesOf(ReadFile(path)));
}

void DoorHarness::WriteQuickbbs(const Dorinfo& dorinfo, const std::string& exitinfo) {
  WriteFile(BoardFile("DORINFO1.DEF"), dorinfo.Text());
  WriteFile(BoardFile("EXITINFO.BBS"), exitinfo);
}

int DoorHarness::Run(const std::string& switches) {
  return RunTail(board.path.string() + (switches.empty() ? "" : " " + switches));
}

int DoorHarness::RunTail(const std::string& tail) {
  std::string dos = tail;
  // Only the path before the first blank gets backslashes: "/tmp/b /x" becomes "\tmp\b /x".
  // Without a blank, end is npos and the min below covers the whole tail.
  std::size_t end = dos.find(' ');
  for (std::size_t i = 0; i < std::min(end, dos.size()); ++i)
    if (dos[i] == '/') dos[i] = '\\';
  return RunProgram(door, dos);
}

std::filesystem::path DoorHarness::WorkFile(const std::string& name) const {
  for (const std::string& entry : Names(work.path))
    if (strcasecmp(entry.c_str(), name.c_str()) == 0) return work.path / entry;
  // With no match the name is returned as given, so reading it yields "" and Exists says false.
  return work.path / name;
}

std::vector<std::string> DoorHarness::LogLines() const {
  std::string text = ReadFile(WorkFile("Kelvorin.LOG"));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    // A last line without its CRLF is still kept; start then passes the end and stops the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string DoorHarness::Row(int row) const { return RowText(fake->world.screen, row - 1); }

std::string DoorHarness::ScreenText() const {
  std::string text;
  for (int r = 1; r <= 25; ++r) {
    std::string row = Row(r);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
    row.erase(row.find_last_not_of(' ') + 1);
    text += row + "\n";
  }
  return text;
}

std::string DoorHarness::PlainWire() const {
  std::string plain;
  const std::string& w = fake->world.wire;
  for (std::size_t i = 0; i < w.size(); ++i) {
    // Skips from ESC [ to the first letter, which the loop's own ++i then steps over:
    // "\x1b[1;33mHi" leaves "Hi". An ESC without a bracket is kept.
    if (w[i] == '\x1b' && i + 1 < w.size() && w[i + 1] == '[') {
      i += 2;
      while (i < w.size() && !((w[i] >= 'A' && w[i] <= 'Z') || (w[i] >= 'a' && w[i] <= 'z'))) ++i;
      continue;
    }
    plain.push_back(w[i]);
  }
  return plain;
}

}  // namespace kelvorin::testing
