// A user's text spelled in the bytes of a code page: the bytes that the
// code page reads back as that text, or none when it cannot spell it.
#include "model/system/name_text.h"

#include <gtest/gtest.h>

#include <string>

#include "model/system/utf8_text.h"

namespace {

TEST(SpellNameText, GivesTheBytesThatReadBackAsTheText) {
  const struct {
    unsigned codePage;
    std::string text;  // UTF-8
    bool spelled;
    std::string bytes;
  } cases[] = {
      {1252, "caf\xC3\xA9.bin", true, "caf\xE9.bin"},
      {1252, "\xE2\x82\xAC", true, "\x80"},                                          // the euro sign
      {932, "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", true, "\x83\x51\x81\x5B\x83\x80"},  // ゲーム
      {1251, "\xD0\x96", true, "\xC6"},
      {1252, "\xE3\x82\xB2", false, ""},  // no such character in the code page
      {1252, "\xC3", false, ""},          // no UTF-8
      {65001, "a", false, ""},            // not a code page known here
      {kSystemCodePage, "caf\xC3\xA9", true, "caf\xC3\xA9"},  // names are bytes here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " in " + std::to_string(c.codePage));
    std::string bytes = "stale";
    ASSERT_EQ(SpellNameText(c.codePage, c.text.data(), c.text.size(), &bytes), c.spelled);
    if (!c.spelled) continue;
    EXPECT_EQ(bytes, c.bytes);
    if (c.codePage == kSystemCodePage) continue;
    std::u16string read;
    ASSERT_TRUE(ReadNameText(c.codePage, bytes.data(), bytes.size(), &read));
    std::string back(EncodeUtf8(read.data(), read.size(), nullptr), '\0');
    EncodeUtf8(read.data(), read.size(), &back[0]);
    EXPECT_EQ(back, c.text);
  }
}

}  // namespace
