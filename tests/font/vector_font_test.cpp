#include "gfx/text/vector_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gfx/text/builtin_font.h"
#include "tests/font/font_fixture.h"

namespace {

std::string Builtin() {
  return std::string(reinterpret_cast<const char*>(BuiltinFontImage()), BuiltinFontImageSize());
}

// 'W' reaches 10 px up; 'g' 3 px down; '_' 5 px down (ignored for the
// descent); a non-ASCII glyph 8 px down (ignored too).
std::vector<TestGlyph> SmallFont() {
  return {RectGlyph('W', 0, -1280, 1024, 0, 1152), RectGlyph('_', 0, 0, 1024, 640, 1024),
          RectGlyph('g', 0, -640, 768, 384, 896), RectGlyph(0x100, 0, -640, 768, 1024, 896)};
}

TEST(VectorFontTest, BuiltinImageHas468SortedGlyphs) {
  auto font = TVectorFont::Parse(Builtin());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GlyphCount(), 468u);
  for (uint32_t code : {32u, 65u, 126u, 0xE9u, 0x17Fu, 0x3A9u, 0x44Fu, 0x20ACu, 0x2193u})
    EXPECT_GE(font->FindGlyph(code), 0) << code;
  for (uint32_t code : {0u, 31u, 127u, 0x9Fu, 0x3A2u, 0x10FFFFu}) EXPECT_EQ(font->FindGlyph(code), -1) << code;
  // Every record is found again by the search.
  for (size_t i = 0; i < font->GlyphCount(); ++i)
    EXPECT_EQ(font->FindGlyph(font->Glyph(static_cast<int>(i)).code), static_cast<int>(i));
}

TEST(VectorFontTest, AscentDescentAndShrink) {
  auto font = TVectorFont::Parse(BuildFontImage(SmallFont()));
  ASSERT_NE(font, nullptr);
  EXPECT_FLOAT_EQ(font->Ascent(), 10.0f);
  EXPECT_FLOAT_EQ(font->Descent(), 3.0f);
  EXPECT_FLOAT_EQ(font->LineHeight(), 13.0f / 0.8f);
  EXPECT_FLOAT_EQ(font->LayoutScale(20), 0.8f * 20 * 4 / 13.0f);
  // Below the baseline there is room for 3 + 0.05 · 16.25 px; the 8 px deep
  // glyph is shrunk to fit, the others keep their size.
  EXPECT_FLOAT_EQ(font->Shrink(font->FindGlyph('W')), 1.0f);
  EXPECT_FLOAT_EQ(font->Shrink(font->FindGlyph('g')), 1.0f);
  EXPECT_NEAR(font->Shrink(font->FindGlyph(0x100)), (3.0f + 0.05f * 13.0f / 0.8f) / 8.0f, 1e-5f);
}

TEST(VectorFontTest, GlyphBelowTheBaselineGivesNoNegativeAscent) {
  // 'W' hangs 1 to 2 px below the baseline; ';' reaches 6 px up.
  auto font = TVectorFont::Parse(
      BuildFontImage({RectGlyph(';', 0, -768, 128, 0, 256), RectGlyph('W', 0, 128, 1024, 256, 1152)}));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Ascent(), 0.0f);
  EXPECT_FLOAT_EQ(font->Descent(), 2.0f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_GT(font->Shrink(i), 0.0f) << i;
    EXPECT_LE(font->Shrink(i), 1.0f) << i;
  }
}

TEST(VectorFontTest, DamagedImagesAreRefused) {
  std::string good = BuildFontImage(SmallFont());
  std::string unsorted = BuildFontImage({RectGlyph('b', 0, -10, 10, 0, 10), RectGlyph('a', 0, -10, 10, 0, 10)});
  std::string duplicate = BuildFontImage({RectGlyph('a', 0, -10, 10, 0, 10), RectGlyph('a', 0, -10, 10, 0, 10)});
  std::string flat = BuildFontImage({RectGlyph('a', 0, 0, 10, 0, 10)});
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"empty", "", "not an MVC4 image"},
      {"short header", "MVC4\x01", "not an MVC4 image"},
      {"other magic", "MVC3" + good.substr(4), "not an MVC4 image"},
      {"no glyphs", std::string("MVC4\0\0\0\0\0\0\0\0", 12), "no glyphs"},
      {"records cut", good.substr(0, 12 + 18 * 3 + 5), "glyph records run past the end"},
      {"unsorted", unsorted, "glyph records not sorted"},
      {"duplicate code", duplicate, "glyph records not sorted"},
      {"no height", flat, "glyphs have no height"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(TVectorFont::Parse(c.bytes, &why), nullptr) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
}

std::string Le16(int v) { return {static_cast<char>(v & 255), static_cast<char>(v >> 8 & 255)}; }

TEST(VectorFontTest, OutlineCommandsDecodeToEdges) {
  // A quadratic from (0, 0) via (128, 256) to (256, 0), filled on its left;
  // then a line filled on both sides (no edge) and one on neither side
  // after a new shape (no edge); a fill colour and an unknown byte are
  // skipped.
  std::string cmd;
  cmd += std::string{1, 2, 1, 4} + Le16(0) + Le16(0);
  cmd += std::string{6} + Le16(128) + Le16(256) + Le16(256) + Le16(0);
  cmd += std::string{3, 1, 5} + Le16(0) + Le16(0);
  cmd += std::string{7, 10, 20, 30, 99, 1, 5} + Le16(128) + Le16(128);
  cmd += std::string{8};
  auto font = TVectorFont::Parse(BuildFontImage({{'W', 0, 256, -256, 0, 300, cmd}}));
  ASSERT_NE(font, nullptr);
  std::vector<TGlyphEdge> edges;
  ASSERT_TRUE(font->DecodeOutline(0, edges));
  ASSERT_EQ(edges.size(), 3u);
  // Points of the curve at t = 1/3, 2/3, 1, in font pixels (1/128 units).
  const float expect[3][2] = {{2.0f / 3, 8.0f / 9}, {4.0f / 3, 8.0f / 9}, {2, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(edges[i].x1, expect[i][0], 1e-5f) << i;
    EXPECT_NEAR(edges[i].y1, expect[i][1], 1e-5f) << i;
    EXPECT_EQ(edges[i].winding, -1);  // ink on the left
  }
  EXPECT_FLOAT_EQ(edges[1].x0, edges[0].x1);
}

TEST(VectorFontTest, DamagedOutlinesStopSafely) {
  std::string square = RectCommands(0, -256, 256, 0);
  struct Case {
    const char* what;
    std::string commands;
    uint32_t offset;  // 0: the glyph's own data
    size_t edges;
  } cases[] = {
      {"end command missing", square.substr(0, square.size() - 1), 0, 4},
      {"operands cut", square.substr(0, 15), 0, 1},
      {"fill byte cut", std::string{1, 3}, 0, 0},
      {"offset past the end", square, 0xFFFFFFF0u, 0},
  };
  for (const Case& c : cases) {
    std::string image = BuildFontImage({{'W', 0, 256, -256, 0, 300, c.commands}});
    if (c.offset) {
      for (int i = 0; i < 4; ++i) image[12 + 14 + i] = static_cast<char>(c.offset >> (8 * i));
    }
    auto font = TVectorFont::Parse(image);
    ASSERT_NE(font, nullptr) << c.what;
    std::vector<TGlyphEdge> edges;
    EXPECT_FALSE(font->DecodeOutline(0, edges)) << c.what;
    EXPECT_EQ(edges.size(), c.edges) << c.what;
  }
}

TEST(VectorFontTest, EndlessOutlineIsCutAtTheEdgeLimit) {
  std::string cmd = {1, 3, 1};
  for (size_t i = 0; i < TVectorFont::kMaxEdges + 10; ++i) cmd += std::string{5} + Le16(i % 2 ? 256 : 0) + Le16(0);
  cmd += std::string{8};
  auto font = TVectorFont::Parse(BuildFontImage({{'W', 0, 256, -256, 0, 300, cmd}}));
  ASSERT_NE(font, nullptr);
  std::vector<TGlyphEdge> edges;
  EXPECT_FALSE(font->DecodeOutline(0, edges));
  EXPECT_LE(edges.size(), TVectorFont::kMaxEdges + 1);
}

}  // namespace
