/*
 * Tests the markup helpers on their own: reading one character from UTF-8 or single-byte text,
 * normalizing the text of a tag, finding quoted attributes in it, and parsing colours in two
 * formats. Each test runs a table of cases and tags any failure with the input that caused it.
 */
#include "gfx/text/text_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ReadTextChar decodes the character at pos and moves pos past it. The cases show a truncated
// sequence stopping at the end of the text, and a stray continuation byte read as one character.
TEST(TextMarkupTest, ReadsUtf8OrSingleBytes) {
  struct Case {
    std::string text;
    bool utf8;
    std::vector<uint32_t> codes;
  } cases[] = {
      {"a\xC3\xA9z", true, {'a', 0xE9, 'z'}},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", true, {0x20AC, 0x1F600}},
      {"\xC2\xAD", true, {0xAD}},
      {"a\xC3\xA9", false, {'a', 0xC3, 0xA9}},
      {"\xE2\x82", true, {0x82 | (0x2 << 6)}},  // cut short: ends at the text's end
      {"\x80x", true, {0x80, 'x'}},              // a stray continuation byte is one character
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> got;
    size_t pos = 0;
    while (pos < c.text.size()) got.push_back(ReadTextChar(c.text, pos, c.utf8));
    EXPECT_EQ(got, c.codes) << c.text;
  }
}

// Outside quotes, spaces are dropped and letters lowercased; inside quotes, the spaces stay, as
// the face case shows.
TEST(TextMarkupTest, NormalizesTags) {
  struct Case {
    const char* raw;
    const char* tag;
  } cases[] = {
      {"B", "b"},
      {"Font Size = '20' Color='FFaa00'", "fontsize='20'color='FFaa00'"},
      {"font face='Fonts/My Big.mvec'", "fontface='Fonts/My big.mvec'"},
      {"A ID=\"7\"", "aid=\"7\""},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeTag(c.raw), c.tag) << c.raw;
  // A 300-character tag is cut down to kMaxTagLength.
  EXPECT_EQ(NormalizeTag(std::string(300, 'x')).size(), kMaxTagLength);
}

TEST(TextMarkupTest, FindsQuotedAttributes) {
  // Single and double quotes both delimit a value; face=plain has no quotes and so is not found.
  std::string tag = NormalizeTag("font size='20' color=\"FF0000\" face=plain");
  std::string value;
  ASSERT_TRUE(FindTagAttribute(tag, "size", value));
  EXPECT_EQ(value, "20");
  ASSERT_TRUE(FindTagAttribute(tag, "color", value));
  EXPECT_EQ(value, "FF0000");
  EXPECT_FALSE(FindTagAttribute(tag, "face", value));  // not quoted
  EXPECT_FALSE(FindTagAttribute(tag, "pad", value));
  // A value with no closing quote counts as not found.
  EXPECT_FALSE(FindTagAttribute("size='20", "size", value));  // no closing quote
}

// Both parsers accept an optional '#'. ParseFontColor takes RRGGBB, which is made opaque, or
// RRGGBBAA, which is reordered: "#12345678" becomes 0x78123456. ParseRgbColor takes only six
// digits. Three digits, non-hex characters, empty text and a bare '#' are refused by both.
TEST(TextMarkupTest, ReadsColours) {
  struct Case {
    const char* text;
    bool font, rgb;
    uint32_t argb;
  } cases[] = {
      {"FF0000", true, true, 0xFFFF0000},   {"#00ff80", true, true, 0xFF00FF80},
      {"FF000080", true, false, 0x80FF0000}, {"#12345678", true, false, 0x78123456},
      {"FFF", false, false, 0},             {"GG0000", false, false, 0},
      {"", false, false, 0},                {"#", false, false, 0},
  };
  for (const Case& c : cases) {
    uint32_t v = 0;
    EXPECT_EQ(ParseFontColor(c.text, v), c.font) << c.text;
    if (c.font) EXPECT_EQ(v, c.argb) << c.text;
    // v is reset so that a value left by the first parser cannot pass for the second parser's
    // result.
    v = 0;
    EXPECT_EQ(ParseRgbColor(c.text, v), c.rgb) << c.text;
    if (c.rgb) EXPECT_EQ(v, c.argb) << c.text;
  }
}

}  // namespace
