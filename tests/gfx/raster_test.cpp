// The rasterizer itself: fill convention, primitive kinds, 16-bit surfaces
// and hostile coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/raster_pipeline.h"
#include "platform/raster_surface.h"

namespace {

using platform::RasterVertex;

RasterVertex V(float x, float y, uint32_t c = 0xFFFFFFFFu) {
  RasterVertex v;
  v.x = x;
  v.y = y;
  v.diffuse = c;
  return v;
}

int Count(const platform::Surface& s, uint32_t value) {
  int n = 0;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) n += s.Row(y)[x] == value;
  return n;
}

platform::RasterState State(const platform::Surface& s, int blend = platform::kRasterBlendNormal) {
  platform::RasterState st;
  st.clip = s.Bounds();
  st.blend = blend;
  return st;
}

TEST(RasterTest, SharedEdgesAreDrawnOnce) {
  // Additive half-bright quads split along the diagonal: a pixel drawn twice
  // would come out brighter.
  platform::Surface s(16, 16, platform::PixelFormat::kARGB8888);
  RasterVertex q[4] = {V(2, 2, 0xFF808080u), V(14, 2, 0xFF808080u), V(14, 14, 0xFF808080u), V(2, 14, 0xFF808080u)};
  auto st = State(s, platform::kRasterBlendAdditive);
  // Through the general triangle path (a list) as well as the quad path (a fan).
  RasterVertex list[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
  platform::RasterPrimitives(s, st, platform::kRasterTriangleList, list, 6);
  EXPECT_EQ(Count(s, 0xFF808080u), 144);
  s.Fill(s.Bounds(), 0);
  platform::RasterPrimitives(s, st, platform::kRasterTriangleFan, q, 4);
  EXPECT_EQ(Count(s, 0xFF808080u), 144);
}

TEST(RasterTest, StripsFansAndLines) {
  platform::Surface s(16, 8, platform::PixelFormat::kARGB8888);
  auto st = State(s);
  RasterVertex strip[4] = {V(0, 0), V(0, 4), V(8, 0), V(8, 4)};
  platform::RasterPrimitives(s, st, platform::kRasterTriangleStrip, strip, 4);
  EXPECT_EQ(Count(s, 0xFFFFFFFFu), 32);
  RasterVertex line[2] = {V(0, 6, 0xFFFF0000u), V(10, 6, 0xFFFF0000u)};
  platform::RasterPrimitives(s, st, platform::kRasterLineList, line, 2);
  EXPECT_EQ(Count(s, 0xFFFF0000u), 10);  // the last pixel is left out
  // Index arrays pointing past the vertices are skipped.
  uint16_t bad[3] = {0, 1, 9};
  platform::RasterPrimitives(s, st, platform::kRasterTriangleList, strip, 4, bad, 3);
}

TEST(RasterTest, HostileCoordinatesDoNotEscapeTheTarget) {
  platform::Surface s(8, 8, platform::PixelFormat::kARGB8888), tex(4, 4, platform::PixelFormat::kARGB8888);
  tex.Fill(tex.Bounds(), 0xFF00FF00u);
  auto st = State(s);
  st.texture = &tex;
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  float cases[][6] = {
      {nan, 0, 4, 0, 4, 4},         {-1e30f, -1e30f, 1e30f, 0, 0, 1e30f}, {inf, 0, 0, inf, 4, 4},
      {-5e6f, -5e6f, 5e6f, -5e6f, 0, 5e6f}, {0, 0, 1e-30f, 0, 0, 1e-30f},
  };
  for (auto& c : cases) {
    RasterVertex t[3] = {V(c[0], c[1]), V(c[2], c[3]), V(c[4], c[5])};
    t[0].u = 1e9f, t[1].v = -1e9f, t[2].u = nan;
    platform::RasterPrimitives(s, st, platform::kRasterTriangleList, t, 3);
    platform::RasterPrimitives(s, st, platform::kRasterLineList, t, 2);
  }
  // Texture coordinates far outside the texture clamp to its edge.
  RasterVertex q[4] = {V(0, 0), V(8, 0), V(8, 8), V(0, 8)};
  q[1].u = q[2].u = 5000.0f;
  q[2].v = q[3].v = -7000.0f;
  platform::RasterPrimitives(s, st, platform::kRasterTriangleFan, q, 4);
  EXPECT_EQ(Count(s, 0xFF00FF00u), 64);
}

TEST(RasterTest, SixteenBitSurfacesKeepTheTopBits) {
  platform::Surface s(2, 1, platform::PixelFormat::kRGB565);
  s.Fill(s.Bounds(), 0x00FFFFFFu);
  EXPECT_EQ(s.Row(0)[0], 0xFFFFFFFFu);
  s.Fill(s.Bounds(), 0x12345678u);
  EXPECT_EQ(s.Row(0)[0], 0xFF31557Bu);  // 5, 6, 5 bits repeated downwards
  EXPECT_EQ(platform::QuantizePixel(0x8F10F0FFu, platform::PixelFormat::kARGB4444), 0x8811FFFFu);
  EXPECT_EQ(s.Bytes(), 4u);
}

}  // namespace
