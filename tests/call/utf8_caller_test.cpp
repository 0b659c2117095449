// A caller on a UTF-8 terminal: the door's code page 437 goes to the line
// as the characters that page shows, and the rest of the bytes as they are.
#include <gtest/gtest.h>

#include "door/settings.h"
#include "platform/cp437.h"
#include "support/door_fixture.h"

namespace kelvorin::testing {
namespace {

// The code points of `utf8`; nullopt at the first byte that is no UTF-8.
std::optional<std::u32string> Decoded(const std::string& utf8) {
  std::u32string text;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    const int more = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : -1;
    if (more < 0 || i + static_cast<std::size_t>(more) >= utf8.size() + (more == 0 ? 1 : 0)) return std::nullopt;
    char32_t c = more == 0 ? lead : more == 1 ? lead & 0x1F : lead & 0x0F;
    for (int k = 1; k <= more; ++k) {
      const auto next = static_cast<std::uint8_t>(utf8[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    text += c;
    i += static_cast<std::size_t>(more) + 1;
  }
  return text;
}

TEST(Utf8CallerTest, TheBannerArrivesAsUnicodeCharactersWithNoReplacement) {
  std::string pages[2];
  for (const bool utf8 : {false, true}) {
    DoorHarness h;
    h.WriteQuickbbs();
    h.Accounts(RecordBytes("JOHN SMITH", 20));
    if (utf8) h.World().settings[kCharsetSetting] = "utf-8";
    h.Type("\rQ");
    ASSERT_EQ(h.Run(), 0);
    pages[utf8 ? 1 : 0] = h.WireText();
  }
  const std::string& cp437 = pages[0];
  ASSERT_TRUE(std::any_of(cp437.begin(), cp437.end(), [](char c) { return static_cast<std::uint8_t>(c) >= 0x80; }))
      << "the banner holds code page 437's frame";
  const std::optional<std::u32string> text = Decoded(pages[1]);
  ASSERT_TRUE(text) << "the UTF-8 caller's bytes are no UTF-8";
  EXPECT_EQ(text->find(U'\uFFFD'), std::u32string::npos);
  // Character for character what code page 437 shows for the bytes the
  // caller of a DOS terminal gets.
  ASSERT_EQ(text->size(), cp437.size());
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(cp437[i]);
    EXPECT_EQ((*text)[i], byte < 0x80 ? char32_t{byte} : Cp437ToUnicode(byte)) << "at " << i;
  }
}

}  // namespace
}  // namespace kelvorin::testing
