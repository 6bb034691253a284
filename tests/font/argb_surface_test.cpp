#include "gfx/text/argb_surface.h"

#include <gtest/gtest.h>

#include "gfx/text/glyph_rasterizer.h"

namespace {

TEST(ArgbSurfaceTest, WriteModes) {
  // One pixel at half coverage, colour red at full alpha.
  TCoverageImage mask;
  mask.width = mask.height = 1;
  mask.coverage = {128};
  struct Case {
    TTextWriteMode mode;
    uint32_t before, after;
  } cases[] = {
      {TTextWriteMode::kBlendOpaque, 0xFF0000FF, 0xFF80007F},  // mixed by coverage, alpha kept
      {TTextWriteMode::kComposite, 0x00000000, 0x80FF0000},    // over transparent: colour, alpha = coverage
      {TTextWriteMode::kComposite, 0x800000FF, 0xC0AA0055},    // alpha accumulates
      {TTextWriteMode::kCopy, 0xFF00FF00, 0x80FF0000},         // written as is
  };
  for (const Case& c : cases) {
    TArgbSurface s(1, 1, c.before);
    s.SetMode(c.mode);
    s.BlendCoverage(0, 0, mask, 0xFFFF0000);
    EXPECT_EQ(s.Pixel(0, 0), c.after) << static_cast<int>(c.mode) << " from " << std::hex << c.before;
  }
}

TEST(ArgbSurfaceTest, ClipsToItsBounds) {
  TCoverageImage mask;
  mask.left = -1;
  mask.top = -1;
  mask.width = mask.height = 3;
  mask.coverage.assign(9, 255);
  TArgbSurface s(2, 2, 0xFF000000);
  s.BlendCoverage(0, 0, mask, 0xFFFFFFFF);    // hangs off the top-left
  s.BlendCoverage(5, -7, mask, 0xFFFFFFFF);   // entirely outside
  EXPECT_EQ(s.Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(s.Pixel(1, 1), 0xFFFFFFFFu);
  TArgbSurface partial(3, 3, 0xFF000000);
  partial.BlendCoverage(2, 2, mask, 0xFFFFFFFF);
  EXPECT_EQ(partial.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(partial.Pixel(1, 1), 0xFFFFFFFFu);
}

}  // namespace
