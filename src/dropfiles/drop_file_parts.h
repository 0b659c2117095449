#pragma once
// What the files of the drop-file room share: the readers of each kind, the
// choice among them, and the writers of the caller's time.

#include <cstdint>
#include <string>
#include <vector>

#include "door/door.h"

namespace kelvorin {

// No board writes a drop file anywhere near this size; a larger one (or a
// link to something endless) is refused before it is read.
constexpr std::int64_t kLargestDropFile = 64 * 1024;

// Maximus's user record: 460 bytes, the name first (ended by a 0), the
// minutes left this call at 110. With Reread, Maximus adds to the call the
// change the door made there.
constexpr std::int64_t kMaximusRecordLength = 460;
constexpr int kMaximusTimeRemainingOffset = 110;

std::string TextAt(const std::uint8_t* bytes, int offset, int width);
// `path`, once it is known to be no larger than any drop file.
const std::string& CheckedDropFile(Door& door, const std::string& path);
std::vector<std::uint8_t> ReadWholeFile(Door& door, const std::string& path);
bool DropFileThere(Door& door, const std::string& name);

std::string BeforeBlank(const std::string& text);
// The word after the first blank, up to the next blank.
std::string SecondWord(const std::string& text);
// The caller's name as one text, and its first word and the rest.
void SetCallerName(CallState& call, const std::string& name);
// What a kind without the board's and the sysop's names takes from the settings.
void NamesFromSettings(Door& door);

void ReadQuickbbs(Door& door);
void ReadPcboard(Door& door);

}  // namespace kelvorin
