#include "gfx/text/glyph_rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

// A rectangle as four edges, clockwise on screen (ink on their right).
std::vector<TGlyphEdge> Rect(float x0, float y0, float x1, float y1, int winding = 1) {
  return {{x0, y0, x1, y0, winding}, {x1, y0, x1, y1, winding}, {x1, y1, x0, y1, winding}, {x0, y1, x0, y0, winding}};
}

// Coverage at target pixel (x, y) (0 outside the image).
int CoverageAt(const TCoverageImage& image, int x, int y) {
  int ix = x - image.left, iy = y - image.top;
  if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) return 0;
  return image.At(ix, iy);
}

double InkArea(const TCoverageImage& image) {
  return std::accumulate(image.coverage.begin(), image.coverage.end(), 0.0) / 255.0;
}

TEST(GlyphRasterizerTest, PixelAlignedSquareIsSolid) {
  TCoverageImage image = RasterizeEdges(Rect(2, 3, 6, 5), {}, 0, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;
      EXPECT_EQ(CoverageAt(image, x, y), inside ? 255 : 0) << x << "," << y;
    }
}

TEST(GlyphRasterizerTest, QuarterPixelOffsetsGivePartialEdges) {
  // Moved by a quarter pixel right and down, the first column and row are
  // three quarters covered and one more column and row get a quarter.
  TCoverageImage image = RasterizeEdges(Rect(2, 2, 4, 4), {}, 0.25f, 0.25f);
  EXPECT_EQ(CoverageAt(image, 2, 3), 191);
  EXPECT_EQ(CoverageAt(image, 3, 3), 255);
  EXPECT_EQ(CoverageAt(image, 4, 3), 64);
  EXPECT_EQ(CoverageAt(image, 2, 2), 143);  // 0.75 × 0.75
  EXPECT_EQ(CoverageAt(image, 4, 4), 16);   // 0.25 × 0.25
  EXPECT_NEAR(InkArea(image), 4.0, 0.02);
}

TEST(GlyphRasterizerTest, SlopedEdgesCoverTheirExactArea) {
  // A triangle of area 12 and a diamond of area 18 at an odd offset.
  std::vector<TGlyphEdge> triangle = {{1, 1, 7, 5, 1}, {7, 5, 1, 5, 1}, {1, 5, 1, 1, 1}};
  EXPECT_NEAR(InkArea(RasterizeEdges(triangle, {}, 0.3f, 0.6f)), 12.0, 0.02);
  std::vector<TGlyphEdge> diamond = {{4, 1, 7, 4, 1}, {7, 4, 4, 7, 1}, {4, 7, 1, 4, 1}, {1, 4, 4, 1, 1}};
  EXPECT_NEAR(InkArea(RasterizeEdges(diamond, {}, 0.1f, 0.7f)), 18.0, 0.02);
}

TEST(GlyphRasterizerTest, NonzeroWindingWithHolesAndEitherOrientation) {
  // An outer square with an inner square of opposite winding: a ring.
  std::vector<TGlyphEdge> ring = Rect(0, 0, 6, 6);
  for (const TGlyphEdge& e : Rect(2, 2, 4, 4, -1)) ring.push_back(e);
  TCoverageImage image = RasterizeEdges(ring, {}, 0, 0);
  EXPECT_EQ(CoverageAt(image, 1, 1), 255);
  EXPECT_EQ(CoverageAt(image, 3, 3), 0);
  EXPECT_NEAR(InkArea(image), 32.0, 0.02);
  // Ink on the left everywhere (winding −1) fills the same pixels; two
  // overlapping squares of the same winding fill their union once.
  EXPECT_EQ(RasterizeEdges(Rect(0, 0, 6, 6, -1), {}, 0, 0).coverage, RasterizeEdges(Rect(0, 0, 6, 6), {}, 0, 0).coverage);
  std::vector<TGlyphEdge> overlap = Rect(0, 0, 4, 4);
  for (const TGlyphEdge& e : Rect(2, 0, 6, 4)) overlap.push_back(e);
  EXPECT_NEAR(InkArea(RasterizeEdges(overlap, {}, 0, 0)), 24.0, 0.02);
}

TEST(GlyphRasterizerTest, TransformScalesShearsAndRotates) {
  TGlyphTransform scale{3, 0, 0, 2};
  TCoverageImage scaled = RasterizeEdges(Rect(0, -2, 2, 0), scale, 0, 0);
  EXPECT_EQ(scaled.top, -4);
  EXPECT_EQ(scaled.left, 0);
  EXPECT_NEAR(InkArea(scaled), 24.0, 0.02);
  // A quarter turn (x → y, y → −x) keeps the area and moves the ink.
  TGlyphTransform turn{0, 1, -1, 0};
  TCoverageImage turned = RasterizeEdges(Rect(0, -2, 4, 0), turn, 0, 0);
  EXPECT_NEAR(InkArea(turned), 8.0, 0.02);
  EXPECT_EQ(CoverageAt(turned, 1, 1), 255);
  EXPECT_EQ(CoverageAt(turned, -1, 1), 0);
}

TEST(GlyphRasterizerTest, HugeOutlinesAreClippedToTheSizeLimit) {
  TCoverageImage image = RasterizeEdges(Rect(0, 0, 5000, 3000), {}, 0, 0);
  EXPECT_EQ(image.width, kMaxCoverageSize);
  EXPECT_EQ(image.height, kMaxCoverageSize);
  EXPECT_EQ(image.At(kMaxCoverageSize - 1, kMaxCoverageSize - 1), 255);
  EXPECT_TRUE(RasterizeEdges({}, {}, 0, 0).Empty());
  TGlyphTransform broken{NAN, 0, 0, 1};
  EXPECT_TRUE(RasterizeEdges(Rect(0, 0, 2, 2), broken, 0, 0).Empty());
}

TEST(GlyphRasterizerTest, GrowingThickensEveryWay) {
  std::vector<TGlyphEdge> square = Rect(4, 4, 8, 8);
  TCoverageImage grown = RasterizeEdges(GrowEdges(square, 2), {}, 0, 0);
  // Straight sides move out by the radius; corners are rounded.
  EXPECT_EQ(CoverageAt(grown, 2, 6), 255);
  EXPECT_EQ(CoverageAt(grown, 9, 6), 255);
  EXPECT_EQ(CoverageAt(grown, 6, 1), 0);
  EXPECT_EQ(CoverageAt(grown, 6, 10), 0);
  EXPECT_LT(CoverageAt(grown, 2, 2), 128);
  EXPECT_NEAR(InkArea(grown), 16 + 4 * 4 * 2 + 3.14159 * 4, 0.6);
  // A fraction of a pixel gives the rim pixel partial coverage and stops
  // there.
  TCoverageImage thin = RasterizeEdges(GrowEdges(square, 0.25f), {}, 0, 0);
  EXPECT_GT(CoverageAt(thin, 3, 6), 32);
  EXPECT_LT(CoverageAt(thin, 3, 6), 224);
  EXPECT_EQ(CoverageAt(thin, 2, 6), 0);
  EXPECT_EQ(CoverageAt(thin, 4, 6), 255);
  EXPECT_EQ(GrowEdges(square, 0).size(), square.size());
}

}  // namespace
