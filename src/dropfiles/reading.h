#pragma once
// What the readers of every kind share: the drop file found and checked,
// and the pieces of text they take names from.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "dropfiles/board_call.h"
#include "dropfiles/kinds.h"

namespace kelvorin {

// No board writes a drop file anywhere near this size; a larger one (or a
// link to something endless) is refused before it is read.
constexpr std::int64_t kLargestDropFile = 64 * 1024;

std::string TextAt(const std::uint8_t* bytes, int offset, int width);
// `path`, once it is known to be no larger than any drop file.
const std::string& CheckedDropFile(BoardFiles drop, const std::string& path);
// The whole file; error 79 when it is not the file `expected` names, that
// is when the board has made it anew for another call.
std::vector<std::uint8_t> ReadWholeFile(BoardFiles drop, const std::string& path,
                                        const std::optional<FileIdentity>& expected = std::nullopt);
// The name the bank knows the caller by, of the two a drop file gives: the
// real name unless the setting chooses the alias; either when the other is
// blank.
std::string NameForTheBank(BoardFiles drop, const std::string& realName, const std::string& alias);

// Whether one of `stored`, the names a board's file keeps for its caller
// (a real name, a handle), is `caller`.
bool NamesTheCaller(const std::string& caller, std::initializer_list<std::string> stored);
// Error 79 unless it is.
void CheckCallerNamed(const BoardFiles& drop, std::initializer_list<std::string> stored);
// True when the data path holds `name`, 2 bytes or more (a shorter one is
// removed as a board's leftover).
bool DropFileThere(BoardFiles drop, const std::string& name);
// Error 53, saying to the sysop where the file was looked for or why its
// directory could not be read.
[[noreturn]] void RaiseMissing(BoardFiles drop, const std::string& path);
// The first `count` lines of the data path's file `name`.
std::vector<std::string> ReadLines(BoardFiles drop, const std::string& name, std::size_t count);
// Its first `count` lines, then up to `most` lines where the board wrote
// more; a line not there is empty.
std::vector<std::string> ReadLines(BoardFiles drop, const std::string& name, std::size_t count, std::size_t most);

// The minutes a drop file's line `text` gives (`perMinute` of its units to
// the minute), read as every number of a drop file is; error 80 for a line
// that holds no number, or fewer than none. `where` names the line.
std::int16_t MinutesFigure(std::string_view text, const std::string& where, int perMinute = 1);
// Error 80 for minutes fewer than none at `where`.
void CheckMinutes(std::int16_t minutes, const std::string& where);
// Error 80 unless `text` is a time of day, HH:MM.
void CheckTimeOfDay(const std::string& text, const std::string& where);

std::string BeforeBlank(const std::string& text);
// The word after the first blank, up to the next blank.
std::string SecondWord(const std::string& text);
// The caller's name as one text, and its first word and the rest.
void SetCallerName(DropFileData& data, const std::string& name);
// What a kind without the board's and the sysop's names takes from the settings.
void NamesFromSettings(BoardFiles drop, DropFileData& data);

// A file shorter than the field grows to hold it, with zeros between.
void PutInt16At(std::vector<std::uint8_t>& bytes, int offset, std::int16_t value);

}  // namespace kelvorin
