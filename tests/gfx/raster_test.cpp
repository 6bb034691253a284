// The rasterizer itself: fill convention, primitive kinds, 16-bit surfaces,
// hostile coordinates, and the vector inner loops against the plain ones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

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

// An image whose pixels hold every (channel, alpha) pair: alpha runs along
// x, red along y, green against it, blue mixes both.
void FillAllPairs(platform::Surface& s) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      s.Row(y)[x] = uint32_t(x & 0xFF) << 24 | uint32_t(y & 0xFF) << 16 | uint32_t(255 - (y & 0xFF)) << 8 |
                    uint32_t((x * 3 + y) & 0xFF);
}

// A target with dark, mid and nearly saturated channels, so sums both stay
// below and clip at 255.
void FillTarget(platform::Surface& s) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      uint32_t k = uint32_t(x * 37 + y * 11);
      s.Row(y)[x] = (k * 13 & 0xFF) << 24 | (k & 0xFF) << 16 | (k * 7 & 0xFF) << 8 | (255 - (k & 0x3F));
    }
}

// The image a case draws: one with alpha, one without alpha whose stored
// alpha bytes are arbitrary (never quantized), and one without alpha that is
// quantized except for a sparse scatter of pixels with other alpha bytes.
enum TexKind { kTexAlpha, kTexNoAlphaRaw, kTexNoAlphaSparse };

struct SpanCase {
  std::string name;
  float x, y, w, h;        // quad in target pixels
  float u0, v0, u1, v1;    // texture rectangle, in texels of the 256 × 256 image
  float offset;            // added to every position (−0.5: pixel centres)
  uint32_t tint;
  bool bilinear;
  platform::RasterRect clip;  // empty: the whole target
  int blend = platform::kRasterBlendAdditive;
  float angle = 0;  // radians, about the quad's centre
  TexKind tex = kTexAlpha;
};

// Every vector form of the inner loops draws, through the axis-aligned quad
// path (a fan) and the general triangle path (a list), exactly the pixels the
// plain per-pixel loops draw for the list. Includes positions and scales that
// must not be treated as one texel per pixel, rotated images whose rows need
// clamped sampling only near the image's edges, images without alpha whose
// stored alpha bytes are not 255, and one-texel-per-pixel rows of every width
// from 1 to 21 (and a few wider) starting at every alignment.
TEST(RasterTest, VectorSpansMatchThePlainLoops) {
  platform::Surface alphaTex(256, 256, platform::PixelFormat::kARGB8888);
  FillAllPairs(alphaTex);
  platform::Surface rawTex(256, 256, platform::PixelFormat::kXRGB8888);
  FillAllPairs(rawTex);
  platform::Surface sparseTex(256, 256, platform::PixelFormat::kXRGB8888);
  FillAllPairs(sparseTex);
  sparseTex.Quantize();
  for (int y = 0; y < 256; ++y)
    for (int x = (y * 5) % 23; x < 256; x += 23) sparseTex.Row(y)[x] &= 0x80FFFFFFu;
  const platform::Surface* textures[] = {&alphaTex, &rawTex, &sparseTex};
  constexpr int kW = 300, kH = 270;
  constexpr int kNormal = platform::kRasterBlendNormal, kOpaque = platform::kRasterBlendOpaque,
                kAdd = platform::kRasterBlendAdditive;
  std::vector<SpanCase> cases = {
      {"every pair", 10, 7, 256, 256, 0, 0, 256, 256, -0.5f, 0xFFFFFFFFu, true, {}},
      {"right and bottom edges", kW - 37, kH - 9, 37, 9, 40, 3, 77, 12, -0.5f, 0xFFFFFFFFu, true, {}},
      {"off the left and top", -5, -3, 19, 11, 0, 0, 19, 11, -0.5f, 0xFFFFFFFFu, false, {}},
      {"clipped inside", 20, 20, 40, 30, 100, 100, 140, 130, -0.5f, 0xFFFFFFFFu, true, {23, 25, 54, 41}},
      {"width 1", 3, 3, 1, 5, 7, 7, 8, 12, -0.5f, 0xFFFFFFFFu, true, {}},
      {"width 3", 3, 3, 3, 5, 200, 7, 203, 12, -0.5f, 0xFFFFFFFFu, true, {}},
      {"width 7", 50, 3, 7, 5, 249, 0, 256, 5, -0.5f, 0xFFFFFFFFu, true, {}},
      {"past the image's edge", 50, 13, 7, 5, 250, 0, 257, 5, -0.5f, 0xFFFFFFFFu, true, {}},
      {"width 12", 3, 40, 12, 2, 0, 254, 12, 256, -0.5f, 0xFFFFFFFFu, true, {}},
      {"width 21", 3, 60, 21, 21, 128, 128, 149, 149, -0.5f, 0xFFFFFFFFu, true, {}},
      {"integer positions, no offset", 30, 30, 16, 16, 0, 0, 16, 16, 0.0f, 0xFFFFFFFFu, false, {}},
      {"tinted", 30, 30, 16, 16, 0, 0, 16, 16, -0.5f, 0x80FF8040u, true, {}},
      {"tinted, normal", 30, 30, 16, 16, 0, 0, 16, 16, -0.5f, 0x80FF8040u, true, {}, kNormal},
      {"before the image's left and top", 40, 40, 10, 6, -3, -2, 7, 4, -0.5f, 0xFFFFFFFFu, false, {}},
      {"quarter pixel, bilinear", 30.25f, 30, 16, 16, 0, 0, 16, 16, -0.5f, 0xFFFFFFFFu, true, {}},
      {"half pixel, bilinear", 30, 30.5f, 16, 16, 0, 0, 16, 16, -0.5f, 0xFFFFFFFFu, true, {}},
      {"half pixel, point", 30.5f, 30.5f, 16, 16, 0, 0, 16, 16, -0.5f, 0xFFFFFFFFu, false, {}},
      {"integer positions, bilinear", 30, 30, 16, 16, 0, 0, 16, 16, 0.0f, 0xFFFFFFFFu, true, {}},
      {"scaled 2x", 30, 30, 32, 32, 0, 0, 16, 16, -0.5f, 0xFFFFFFFFu, true, {}},
      {"mirrored", 30, 30, 16, 16, 16, 0, 0, 16, -0.5f, 0xFFFFFFFFu, false, {}},
      {"rotated, normal", 20, 10, 240, 230, 0, 0, 256, 256, -0.5f, 0xFFFFFFFFu, true, {}, kNormal, 0.35f},
      {"rotated, tinted, normal", 20, 10, 240, 230, 0, 0, 256, 256, -0.5f, 0x9080FF40u, true, {}, kNormal, -2.0f},
      {"rotated, clipped, normal", 20, 10, 240, 230, 0, 0, 256, 256, -0.5f, 0xFFFFFFFFu, true, {30, 40, 201, 93},
       kNormal, 1.0f},
      {"rotated sliver, normal", 20, 100, 250, 3, 3, 3, 253, 6, -0.5f, 0xFFFFFFFFu, true, {}, kNormal, 0.02f},
      {"scaled, normal", 10, 10, 283, 250, 0, 0, 256, 256, 0.0f, 0xFFFFFFFFu, true, {}, kNormal},
      {"mirrored, normal", 10, 10, 200, 250, 256, 0, 0, 256, 0.0f, 0xC0FFFFFFu, true, {}, kNormal},
      {"rotated, additive", 20, 10, 240, 230, 0, 0, 256, 256, -0.5f, 0xFFFFFFFFu, true, {}, 
       platform::kRasterBlendAdditive, 0.7f},
      {"no alpha, raw bytes, opaque", 10, 7, 256, 256, 0, 0, 256, 256, -0.5f, 0xFFFFFFFFu, true, {}, kOpaque, 0,
       kTexNoAlphaRaw},
      {"no alpha, raw bytes, normal", 10, 7, 256, 256, 0, 0, 256, 256, -0.5f, 0xFFFFFFFFu, true, {}, kNormal, 0,
       kTexNoAlphaRaw},
      {"no alpha, sparse bytes, normal", 10, 7, 256, 256, 0, 0, 256, 256, -0.5f, 0xFFFFFFFFu, true, {}, kNormal, 0,
       kTexNoAlphaSparse},
      {"no alpha, clipped, opaque", 20, 20, 90, 40, 100, 100, 190, 140, -0.5f, 0xFFFFFFFFu, true, {21, 25, 87, 41},
       kOpaque, 0, kTexNoAlphaRaw},
      {"no alpha, right edge, normal", kW - 45, kH - 5, 45, 5, 3, 3, 48, 8, -0.5f, 0xFFFFFFFFu, true, {}, kNormal, 0,
       kTexNoAlphaSparse},
      {"no alpha, tinted, normal", 30, 30, 40, 16, 0, 0, 40, 16, -0.5f, 0xC0FF8040u, true, {}, kNormal, 0,
       kTexNoAlphaSparse},
      {"with alpha, opaque", 30, 30, 40, 16, 0, 0, 40, 16, -0.5f, 0xFFFFFFFFu, true, {}, kOpaque},
  };
  // Rows of one texel per pixel, each width at a different alignment of the
  // target (its rows are 1200 bytes apart, so row starts alternate between
  // 32-byte alignments too), for each blend with a row function.
  const struct {
    const char* name;
    int blend;
    TexKind tex;
  } rowKinds[] = {{"additive", kAdd, kTexAlpha}, {"opaque", kOpaque, kTexNoAlphaRaw},
                  {"normal", kNormal, kTexNoAlphaSparse}};
  std::vector<int> widths;
  for (int w = 1; w <= 21; ++w) widths.push_back(w);
  for (int w : {31, 32, 33, 40, 47, 70}) widths.push_back(w);
  for (const auto& k : rowKinds)
    for (int w : widths) {
      float x = float(3 + w * 3 % 8), u = float(w * 7 % 50);
      cases.push_back({std::string(k.name) + " rows, width " + std::to_string(w), x, 2, float(w), 5, u, 40,
                       u + float(w), 45, -0.5f, 0xFFFFFFFFu, true, {}, k.blend, 0, k.tex});
    }
  std::vector<platform::RasterSimd> levels = {platform::RasterSimd::kNone};
  for (auto l : {platform::RasterSimd::kSse2, platform::RasterSimd::kAvx2})
    if (l <= platform::RasterSimdSupported()) levels.push_back(l);
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.name);
    RasterVertex q[4] = {V(c.x, c.y, c.tint), V(c.x + c.w, c.y, c.tint), V(c.x + c.w, c.y + c.h, c.tint),
                         V(c.x, c.y + c.h, c.tint)};
    if (c.angle != 0) {
      float cx = c.x + c.w / 2, cy = c.y + c.h / 2, cs = std::cos(c.angle), sn = std::sin(c.angle);
      for (RasterVertex& p : q) {
        float dx = p.x - cx, dy = p.y - cy;
        p.x = cx + dx * cs - dy * sn;
        p.y = cy + dx * sn + dy * cs;
      }
    }
    const float us[4] = {c.u0, c.u1, c.u1, c.u0}, vs[4] = {c.v0, c.v0, c.v1, c.v1};
    for (int i = 0; i < 4; ++i) q[i].u = us[i] / 256, q[i].v = vs[i] / 256;
    RasterVertex list[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    auto draw = [&](platform::RasterSimd level, bool fan) {
      EXPECT_EQ(platform::RasterUseSimd(level), level);
      auto s = std::make_unique<platform::Surface>(kW, kH, platform::PixelFormat::kARGB8888);
      FillTarget(*s);
      auto st = State(*s, c.blend);
      st.texture = textures[c.tex];
      st.bilinear = c.bilinear;
      st.offsetX = st.offsetY = c.offset;
      if (!c.clip.Empty()) st.clip = c.clip;
      if (fan)
        platform::RasterPrimitives(*s, st, platform::kRasterTriangleFan, q, 4);
      else
        platform::RasterPrimitives(*s, st, platform::kRasterTriangleList, list, 6);
      return s;
    };
    platform::Surface untouched(kW, kH, platform::PixelFormat::kARGB8888);
    FillTarget(untouched);
    // Pixels that differ, and the first of them as "x,y".
    auto diff = [&](const platform::Surface& a, const platform::Surface& b, std::string& first) {
      int n = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          if (a.Row(y)[x] != b.Row(y)[x] && n++ == 0) first = std::to_string(x) + "," + std::to_string(y);
      return n;
    };
    std::string first;
    auto plainList = draw(platform::RasterSimd::kNone, false), plainFan = draw(platform::RasterSimd::kNone, true);
    ASSERT_GT(diff(*plainList, untouched, first), 0) << "the case draws nothing";
    // One texel per pixel unrotated: the quad path must draw what the
    // triangles draw, whether or not it treats the quad as a straight copy.
    if (c.angle == 0 && std::fabs(c.u1 - c.u0) == c.w && std::fabs(c.v1 - c.v0) == c.h) {
      EXPECT_EQ(diff(*plainFan, *plainList, first), 0) << "fan against list, first at " << first;
    }
    for (auto level : levels)
      for (bool fan : {true, false}) {
        auto got = draw(level, fan);
        EXPECT_EQ(diff(*got, fan ? *plainFan : *plainList, first), 0)
            << "level " << int(level) << (fan ? " fan" : " list") << ", first at " << first;
      }
  }
  platform::RasterUseSimd(platform::RasterSimdSupported());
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
