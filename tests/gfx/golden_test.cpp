// Small scenes drawn through the renderer and compared with reference PNGs
// (tests/data/gfx/golden) within 3 levels per channel.
#include <cmath>

#include "app/settings.h"
#include "gfx/image_codec.h"
#include "gfx/texture.h"
#include "gfx_fixture.h"

namespace {

// Grey checkerboard of 8-pixel squares.
uint32_t CheckerAt(int x, int y) { return ((x / 8 + y / 8) & 1) ? 0xFFA0A0A0u : 0xFF606060u; }
void Checker(platform::Surface& s) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) s.Row(y)[x] = CheckerAt(x, y);
}

// An orange disc whose alpha falls off smoothly to 0 at its rim.
std::shared_ptr<TTexture> Disc(int size, uint32_t rgb = 0xFF8000u) {
  auto t = TTexture::CreateBlank(size, size, true);
  uint32_t* px = nullptr;
  int pitch = 0;
  if (!t || !t->Lock(px, pitch)) return nullptr;
  float c = size / 2.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float d = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;
      float a = std::clamp((1.0f - d) * 3.0f, 0.0f, 1.0f);
      px[y * pitch + x] = uint32_t(a * 255.0f + 0.5f) << 24 | rgb;
    }
  t->Unlock();
  return t;
}

// 4 × 4 cells of 2 × 2 pixels in four colours.
std::shared_ptr<TTexture> Tiles() {
  auto t = TTexture::CreateBlank(8, 8, false);
  uint32_t* px = nullptr;
  int pitch = 0;
  if (!t || !t->Lock(px, pitch)) return nullptr;
  const uint32_t colors[4] = {0xFFFF0000u, 0xFFFFFFFFu, 0xFF0000FFu, 0xFF00C000u};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) px[y * pitch + x] = colors[((x / 2) + (y / 2)) % 4];
  t->Unlock();
  return t;
}

class GoldenTest : public GfxFixture {};

TEST_F(GoldenTest, BlendModes) {
  OpenDisplay(160, 48);
  auto disc = Disc(32);
  ASSERT_TRUE(disc);
  TRenderer& r = TRenderer::Get();
  ASSERT_TRUE(r.BeginDraw(false));
  Checker(Back());
  // Lower half blue, so that each mode shows on a colour as well.
  Back().Fill({0, 24, 160, 48}, 0xFF0080FFu);
  ASSERT_TRUE(r.Begin2d());
  for (int mode = 0; mode < 5; ++mode) {
    TDrawParams p(16.0f + 32 * mode, 24.0f, 1.0f);
    p.blendMode = mode;
    disc->Draw(p);
  }
  r.End2d();
  r.EndDraw(false);
  ExpectGolden("blend_modes");
  // Opaque left the transparent corners opaque; normal kept the background.
  EXPECT_EQ(Back().Row(9)[1], CheckerAt(1, 9));
  EXPECT_EQ(Back().Row(9)[33] & 0xFFFFFF, 0xFF8000u);
}

TEST_F(GoldenTest, ClipRectAndViewport) {
  OpenDisplay(128, 96);
  auto tiles = Tiles();
  ASSERT_TRUE(tiles);
  TRenderer& r = TRenderer::Get();
  ASSERT_TRUE(r.BeginDraw(false));
  Checker(Back());
  ASSERT_TRUE(r.Begin2d());
  r.PushClipRect({8, 8, 56, 88});
  tiles->DrawAt(32, 48, 1.0f, 12.0f, 0.5f);  // rotated, far larger than the clip
  r.PopClipRect();
  // A viewport in the right half: drawing at its (0, 0) lands at (72, 16).
  r.SetViewport({72, 16, 120, 80});
  r.FillRect({0, 0, 200, 200}, TColor{0.2f, 0.8f, 0.2f, 1});  // clipped to the viewport
  tiles->DrawAt(24, 32, 1.0f, 4.0f);
  r.PopViewport();
  r.End2d();
  r.EndDraw(false);
  ExpectGolden("clip_viewport");
  EXPECT_EQ(Back().Row(4)[4], CheckerAt(4, 4));   // outside the clip: untouched
  EXPECT_EQ(Back().Row(10)[70], CheckerAt(70, 10)); // left of the viewport
}

TEST_F(GoldenTest, RenderTargets) {
  OpenDisplay(128, 64);
  auto disc = Disc(48);
  auto opaque = TTexture::CreateBlank(64, 64, true);
  auto cover = TTexture::CreateBlank(64, 64, true);
  ASSERT_TRUE(disc && opaque && cover);
  TRenderer& r = TRenderer::Get();
  for (auto [target, mode] : {std::pair{opaque, 0}, std::pair{cover, 4}}) {
    ASSERT_TRUE(r.BeginRenderTarget(target, mode));
    ASSERT_TRUE(r.Begin2d());
    r.FillRect({0, 0, 64, 64}, TColor{0, 0, 0, 0});
    TDrawParams p(32, 32, 1.0f);
    p.blendMode = kBlendNormal;
    disc->Draw(p);
    r.End2d();
    r.EndRenderTarget();
  }
  ASSERT_TRUE(r.BeginDraw(false));
  Checker(Back());
  ASSERT_TRUE(r.Begin2d());
  r.SetBlendMode(kBlendNormal);
  opaque->DrawAt(32, 32);
  cover->DrawAt(96, 32);
  r.End2d();
  r.EndDraw(false);
  ExpectGolden("render_targets");
  uint32_t* px;
  int pitch;
  ASSERT_TRUE(cover->Lock(px, pitch));
  EXPECT_EQ(px[0] >> 24, 0u);            // corner: nothing drawn, transparent
  EXPECT_EQ(px[32 * pitch + 32], 0xFFFF8000u);  // centre: the disc, fully covered
  cover->Unlock();
  ASSERT_TRUE(opaque->Lock(px, pitch));
  EXPECT_EQ(px[0], 0xFF000000u);  // mode 0 ends opaque
  opaque->Unlock();
}

TEST_F(GoldenTest, MaskedImages) {
  auto image = Pixels(40, 40, [](int x, int y) { return 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 6) << 8 | 0x40; });
  auto mask = Pixels(40, 40, [](int x, int y) {
    uint32_t v = std::hypot(x - 19.5, y - 19.5) < 16 ? 255 : 0;
    return 0xFF000000u | v << 16 | v << 8 | v;
  });
  WriteAsset("face.png", MakePng(image, 40, 40, false));
  WriteAsset("face_mask.png", MakePng(mask, 40, 40, false));
  WriteAsset("room.jpg", MakeJpeg(image, 40, 40));
  auto stripes = Pixels(40, 40, [](int x, int) { return (x / 5) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
  WriteAsset("room.mask.png", MakePng(stripes, 40, 40, false));
  OpenDisplay(96, 48);
  SetSetting("automergemask", "1");
  auto merged = TTexture::GetMerged("face.png", "face_mask");
  auto room = TTexture::Get("room.jpg");
  ASSERT_TRUE(merged);
  ASSERT_TRUE(room);
  EXPECT_TRUE(merged->HasAlpha());
  EXPECT_TRUE(room->HasAlpha());
  TRenderer& r = TRenderer::Get();
  ASSERT_TRUE(r.BeginDraw(false));
  Checker(Back());
  ASSERT_TRUE(r.Begin2d());
  merged->DrawAt(24, 24);
  room->DrawAt(72, 24);
  r.End2d();
  r.EndDraw(false);
  ExpectGolden("masks", 6);  // the JPEG is lossy
}

TEST_F(GoldenTest, BilinearScalingAndRotation) {
  OpenDisplay(160, 64);
  auto tiles = Tiles();
  ASSERT_TRUE(tiles);
  TRenderer& r = TRenderer::Get();
  ASSERT_TRUE(r.BeginDraw(false));
  Back().Fill(Back().Bounds(), 0xFF202020u);
  ASSERT_TRUE(r.Begin2d());
  r.SetFiltering(0);
  tiles->DrawAt(28, 32, 1.0f, 6.0f);
  r.SetFiltering(1);
  tiles->DrawAt(80, 32, 1.0f, 6.0f);
  tiles->DrawAt(132, 32, 0.75f, 4.0f, float(M_PI / 6));
  r.End2d();
  r.EndDraw(false);
  ExpectGolden("scale_rotate");
  // Point sampling keeps hard edges: each 2 × 2 texel cell is 12 pixels wide.
  EXPECT_EQ(Back().Row(10)[4], 0xFFFF0000u);
  EXPECT_EQ(Back().Row(10)[15], 0xFFFF0000u);
  EXPECT_EQ(Back().Row(10)[16], 0xFFFFFFFFu);
}

}  // namespace
