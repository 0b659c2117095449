/*
 * Bounds, reads and checks drop files for the readers of each kind, and turns their bytes and
 * lines into names, minutes and times. Text files go through ReadLines and binary ones through
 * ReadWholeFile, both of which refuse a file above kLargestDropFile before reading its contents. A
 * file or figure that fails a check leaves as a RunTimeError. Nothing is kept between calls.
 */
#include "dropfiles/reading.h"

#include <algorithm>
#include <optional>

#include "door/little_endian.h"
#include "door/numbers.h"
#include "door/settings.h"
#include "door/text.h"
#include "errors/errors.h"
#include "platform/open_file.h"

namespace kelvorin {

// Takes exactly width bytes, zeros and padding included; the caller must make sure that offset +
// width lies within the buffer.
std::string TextAt(const std::uint8_t* bytes, int offset, int width) {
  return std::string(reinterpret_cast<const char*>(bytes + offset), static_cast<std::size_t>(width));
}

// Returns its own argument, so a temporary path lasts only to the end of the expression that
// passes it. A path whose size is not known passes too.
const std::string& CheckedDropFile(BoardFiles drop, const std::string& path) {
  std::optional<std::int64_t> size = drop.platform.files->Size(path);
  if (size && *size > kLargestDropFile) Raise(kPathFileAccessError);
  return path;
}

std::vector<std::uint8_t> ReadWholeFile(BoardFiles drop, const std::string& path,
                                        const std::optional<FileIdentity>& expected) {
  OpenFile file(*drop.platform.files, path, FileAccess::Read);
  const std::int64_t length = file.Length();
  if (length > kLargestDropFile) Raise(kPathFileAccessError);
  // Asked of the open handle, not of the path, so the file compared is the one the bytes come
  // from.
  if (expected && drop.platform.files->Identity(file.handle) != *expected) Raise(kDropFilesDisagree);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  bytes.resize(file.files->ReadAt(file.handle, 0, bytes));
  return bytes;
}

std::string NameForTheBank(BoardFiles drop, const std::string& realName, const std::string& alias) {
  const bool byAlias = UpperCase(Trim(drop.switches.settings.Get(kCallerNameSetting).value_or(""))) == "ALIAS";
  const std::string& chosen = byAlias ? alias : realName;
  return Trim(chosen).empty() ? Trim(byAlias ? realName : alias) : Trim(chosen);
}

// Stored names are trimmed and lose their control bytes, but the caller's name is only
// upper-cased, so it must come in trimmed. A blank stored name matches nobody, not even an empty
// caller.
bool NamesTheCaller(const std::string& caller, std::initializer_list<std::string> stored) {
  const std::string wanted = UpperCase(caller);
  return std::any_of(stored.begin(), stored.end(), [&](const std::string& name) {
    const std::string upper = UpperCase(WithoutControlBytes(Trim(name)));
    return !upper.empty() && upper == wanted;
  });
}

void CheckCallerNamed(const BoardFiles& drop, std::initializer_list<std::string> stored) {
  if (!NamesTheCaller(drop.board.callerName, stored)) Raise(kDropFilesDisagree);
}

void RaiseMissing(BoardFiles drop, const std::string& path) {
  Raise(kFileNotFound, drop.platform.files->WhyMissing(path));
}

namespace {

bool IsDigitAt(std::string_view text, std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; }

[[noreturn]] void RaiseFigure(const std::string& where, std::string_view text, const char* what) {
  Raise(kDropFileFigure, where + " holds \"" + WithoutControlBytes(text) + "\", " + what);
}

}  // namespace

std::int16_t MinutesFigure(std::string_view text, const std::string& where, int perMinute) {
  std::size_t at = std::min(text.find_first_not_of(' '), text.size());
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  if (at < text.size() && text[at] == '.') ++at;
  // A digit must follow the blanks, one sign and one point; without it, -1 sends the text to the
  // same error as a negative value.
  const std::int64_t value = IsDigitAt(text, at) ? NumberValue(text) : -1;
  if (value < 0) RaiseFigure(where, text, "no number of minutes");
  // Whole minutes, rounded down: 119 seconds with perMinute 60 give 1.
  return ToInt16(value / perMinute);
}

void CheckMinutes(std::int16_t minutes, const std::string& where) {
  if (minutes < 0) RaiseFigure(where, std::to_string(minutes), "fewer minutes than none");
}

void CheckTimeOfDay(const std::string& text, const std::string& where) {
  // The length is tested first, which keeps text[2] in range. "7:05" fails here, one character
  // short; "24:00" fails only at the hour below.
  const bool shaped = text.size() == 5 && text[2] == ':' && IsDigitAt(text, 0) && IsDigitAt(text, 1) &&
                      IsDigitAt(text, 3) && IsDigitAt(text, 4);
  if (!shaped || NumberValue(text.substr(0, 2)) > 23 || NumberValue(text.substr(3, 2)) > 59)
    RaiseFigure(where, text, "no time of day");
}

bool DropFileThere(BoardFiles drop, const std::string& name) {
  return FileOfTwoBytesOrMore(*drop.platform.files, drop.board.dataPath + name);
}

std::vector<std::string> ReadLines(BoardFiles drop, const std::string& name, std::size_t count) {
  return ReadLines(drop, name, count, count);
}

std::vector<std::string> ReadLines(BoardFiles drop, const std::string& name, std::size_t count, std::size_t most) {
  TextReader reader(*drop.platform.files, CheckedDropFile(drop, drop.board.dataPath + name));
  std::vector<std::string> lines(std::max(count, most));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only lines past count may be missing: with count 3 and most 5, a file of four lines stops at
    // i = 4 and still gives five strings, the last empty.
    if (i >= count && AtEnd(reader)) break;
    lines[i] = ReadLine(reader);
  }
  return lines;
}

std::string BeforeBlank(const std::string& text) { return text.substr(0, text.find(' ')); }

std::string SecondWord(const std::string& text) {
  std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return "";
  return BeforeBlank(text.substr(blank + 1));
}

// The last name is everything behind the first blank, where SecondWord would stop at the next:
// "Mary Ann Lee" gives "Mary" and "Ann Lee".
void SetCallerName(DropFileData& data, const std::string& name) {
  data.callerName = name;
  data.callerFirstName = BeforeBlank(name);
  const std::size_t blank = name.find(' ');
  data.callerLastName = blank == std::string::npos ? "" : Trim(name.substr(blank + 1));
}

void NamesFromSettings(BoardFiles drop, DropFileData& data) {
  data.boardName = drop.switches.settings.Get(kBoardNameSetting).value_or("The BBS");
  const std::string sysop = Trim(drop.switches.settings.Get(kSysopNameSetting).value_or("Sysop"));
  data.sysopFirstName = BeforeBlank(sysop);
  data.sysopLastName = SecondWord(sysop);
}

void PutInt16At(std::vector<std::uint8_t>& bytes, int offset, std::int16_t value) {
  const std::size_t end = static_cast<std::size_t>(offset) + 2;
  // Grown before the address is taken, since resize may move the bytes; offset 435 needs 437 of
  // them.
  if (bytes.size() < end) bytes.resize(end, 0);
  PutInt16(&bytes[static_cast<std::size_t>(offset)], value);
}

}  // namespace kelvorin
