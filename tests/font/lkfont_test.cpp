// Runs the lkfont tool on a font from fonts-dejavu-core.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gfx/text/vector_font.h"
#include "tests/font/font_fixture.h"

namespace {

// The test that converts this font skips when the file is absent.
const char kSerif[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// Tool output is discarded. The result is the exit code, or -1 when the tool did not exit
// normally, for example when it was stopped by a signal.
int RunLkfont(const std::string& args) {
  std::string command = std::string(LK_BIN_DIR) + "/lkfont " + args + " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LkfontTest : public FontFixture {};

TEST_F(LkfontTest, ConvertsTheChosenCodePoints) {
  if (!std::filesystem::exists(kSerif)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const std::string out = (root_ / "out.mvec").string();
  // The range 41-43 gives A, B and C, and with E9 and 2660 that makes the five glyphs checked
  // below.
  ASSERT_EQ(RunLkfont(std::string(kSerif) + " " + out + " --ranges=41-43,E9,2660"), 0);
  auto font = TVectorFont::Parse(ReadFileBytes(out));
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->GlyphCount(), 5u);
  int a = font->FindGlyph('A');
  ASSERT_GE(a, 0);
  EXPECT_GE(font->FindGlyph(0x2660), 0);
  // At 32 font pixels per em, 'A' stands about 23 pixels tall on the
  // baseline and its outline decodes completely.
  const TGlyphRecord& g = font->Glyph(a);
  // Metrics are in 1/128 pixel with y negative above the baseline, so a yMin of about -2982 means
  // about 23.3 pixels of height.
  EXPECT_NEAR(-g.yMin / 128.0, 23.3, 1.0);
  EXPECT_EQ(g.yMax, 0);
  EXPECT_GT(g.advance, g.xMax - g.xMin - 128);
  std::vector<TGlyphEdge> edges;
  EXPECT_TRUE(font->DecodeOutline(a, edges));
  EXPECT_GT(edges.size(), 10u);
  // --max keeps the first glyphs in code point order.
  ASSERT_EQ(RunLkfont(std::string(kSerif) + " " + out + " --ranges=41-5A --max=4"), 0);
  font = TVectorFont::Parse(ReadFileBytes(out));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GlyphCount(), 4u);
  EXPECT_EQ(font->Glyph(3).code, uint32_t('D'));
}

TEST_F(LkfontTest, RefusesBadArgumentsAndInputs) {
  const std::string out = (root_ / "out.mvec").string();
  Write("notafont.ttf", "plain text");
  // Usage errors exit with 2 and unreadable or non-font inputs with 1, and no output file is left
  // behind.
  EXPECT_EQ(RunLkfont(""), 2);
  EXPECT_EQ(RunLkfont(std::string(kSerif) + " " + out + " --ranges=ZZ"), 2);
  EXPECT_EQ(RunLkfont(std::string(kSerif) + " " + out + " --colour"), 2);
  EXPECT_EQ(RunLkfont((root_ / "notafont.ttf").string() + " " + out), 1);
  EXPECT_EQ(RunLkfont((root_ / "missing.ttf").string() + " " + out), 1);
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
