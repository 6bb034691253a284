/*
 * Checks how GetFont resolves asset paths. A font file is parsed once, and the same object is
 * returned for any spelling of its name. A missing file falls back to the default font file. With
 * no font files, or with a file that fails to parse, the built-in font is returned. Each refused
 * name logs one line, and later lookups of that name reuse the cached result without logging
 * again.
 */
#include "gfx/text/font_cache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/font/font_fixture.h"

namespace {

using FontCacheTest = FontFixture;

TEST_F(FontCacheTest, LoadsOnceByCaseInsensitiveName) {
  auto serif = GetFont("fonts/serif.mvec");
  ASSERT_NE(serif, nullptr);
  EXPECT_EQ(serif->Image(), RepoFont("serif.mvec"));
  EXPECT_EQ(GetFont("Fonts/SERIF.mvec"), serif);
  // Deleting the file after the first load shows that the later lookup never goes back to the
  // disk.
  std::filesystem::remove(root_ / "assets/fonts/serif.mvec");
  EXPECT_EQ(GetFont("fonts/serif.mvec"), serif);  // kept for the program's lifetime
}

TEST_F(FontCacheTest, MissingFileLoadsTheDefaultFileUnderItsName) {
  // The default file here is the serif font, to tell it from the built-in.
  Write("assets/fonts/default.mvec", RepoFont("serif.mvec"));
  Reindex();
  auto font = GetFont("fonts/nothere.mvec");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Image(), RepoFont("serif.mvec"));
  EXPECT_NE(font, BuiltinFont());
  EXPECT_TRUE(log_.empty());
}

TEST_F(FontCacheTest, WithoutAnyFileTheBuiltinFontServes) {
  std::filesystem::remove_all(root_ / "assets/fonts");
  Reindex();
  EXPECT_EQ(GetFont("fonts/nothere.mvec"), BuiltinFont());
  EXPECT_EQ(GetFont(kBuiltinFontName), BuiltinFont());
  EXPECT_TRUE(log_.empty());
  ASSERT_NE(BuiltinFont(), nullptr);
  EXPECT_EQ(BuiltinFont()->GlyphCount(), 468u);
}

TEST_F(FontCacheTest, DamagedFileIsRefusedAndTheBuiltinFontTakesItsPlace) {
  std::string damaged = RepoFont("serif.mvec");
  // The 12-byte header plus five 18-byte glyph records puts this index on the low byte of the
  // sixth glyph's code.
  damaged[12 + 18 * 5] = 0x7F;  // code points out of order
  Write("assets/fonts/broken.mvec", damaged);
  Write("assets/fonts/text.mvec", "not a font at all");
  Reindex();
  EXPECT_EQ(GetFont("fonts/broken.mvec"), BuiltinFont());
  EXPECT_EQ(GetFont("fonts/text.mvec"), BuiltinFont());
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0], "Font not found: fonts/broken.mvec");
  EXPECT_EQ(log_[1], "Font not found: fonts/text.mvec");
  GetFont("fonts/broken.mvec");
  EXPECT_EQ(log_.size(), 2u);  // refused once, then cached
}

}  // namespace
