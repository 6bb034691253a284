// Texture loading: formats, option suffixes, cache keys, masks, size limits
// and damaged files.
#include <zlib.h>

#include "app/settings.h"
#include "gfx/image_codec.h"
#include "gfx/texture.h"
#include "gfx_fixture.h"
#include "res/asset_loader.h"
#include "res/asset_manager.h"
#include "res/asset_map.h"

namespace {

// Each test starts with a 64 × 48 display open. PixelOf reads the texture's device surface, so
// checks see texels as stored after decoding, padding and any mask merge.
class TextureTest : public GfxFixture {
 protected:
  void SetUp() override {
    GfxFixture::SetUp();
    OpenDisplay(64, 48);
  }
  static uint32_t PixelOf(const std::shared_ptr<TTexture>& t, int x, int y) {
    return t->DeviceSurface()->Row(y)[x];
  }
};

// An opaque gradient: red is 8x, green is 8y, blue is 0x80.
auto Gradient = [](int x, int y) { return 0xFF000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x80; };

// A 20 × 12 image lands on a 32 × 16 canvas, the next power of two on each side. GetWidth and
// GetHeight still report the image size. Each case's tolerance allows for lossy JPEG.
TEST_F(TextureTest, DecodesEachFormatIntoAPowerOfTwoCanvas) {
  auto img = Pixels(20, 12, Gradient);
  auto translucent = Pixels(20, 12, [](int x, int) { return uint32_t(x * 12) << 24 | 0x00FF00u; });
  WriteAsset("a.png", MakePng(img, 20, 12, false));
  WriteAsset("t.png", MakePng(translucent, 20, 12, true));
  WriteAsset("b.jpg", MakeJpeg(img, 20, 12));
  WriteAsset("c.jp2", MakeJp2(translucent, 20, 12, 4));
  WriteAsset("g.jp2", MakeJp2(img, 20, 12, 1));
  WriteAsset("Upper.PNG", MakePng(translucent, 20, 12, true));
  WriteAsset("Upper.JPG", MakeJpeg(img, 20, 12));
  WriteAsset("Upper.Jp2", MakeJp2(img, 20, 12, 3));
  struct Case {
    const char* name;
    bool alpha;
    uint32_t pixel;  // at (3, 2)
    int tolerance;
  } cases[] = {
      {"a.png", false, img[2 * 20 + 3], 0},
      {"t.png", true, translucent[2 * 20 + 3], 0},
      {"b.jpg", false, img[2 * 20 + 3], 8},
      {"c.jp2", true, translucent[2 * 20 + 3], 0},
      {"g.jp2", false, 0xFF181818u, 0},  // grey from the red channel
      // The type is told by the extension in any case.
      {"Upper.PNG", true, translucent[2 * 20 + 3], 0},
      {"Upper.JPG", false, img[2 * 20 + 3], 8},
      {"Upper.Jp2", false, img[2 * 20 + 3], 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = TTexture::Get(c.name);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetWidth(), 20u);
    EXPECT_EQ(t->GetHeight(), 12u);
    unsigned sw, sh;
    t->GetTextureSize(sw, sh);
    EXPECT_EQ(sw, 32u);
    EXPECT_EQ(sh, 16u);  // the software device does not need square textures
    EXPECT_EQ(t->HasAlpha(), c.alpha);
    uint32_t p = PixelOf(t, 3, 2);
    // The four channels are compared byte by byte, at shifts 0, 8, 16 and 24.
    for (int s = 0; s < 32; s += 8)
      EXPECT_NEAR(int((p >> s) & 0xFF), int((c.pixel >> s) & 0xFF), c.tolerance) << "shift " << s;
  }
}

// The 5 × 3 image sits on an 8 × 8 canvas. Index 7 is in row 0, past the width, and index 63 is
// the far corner. PNG padding stays zero, while JP2 copies the edge colour into it.
TEST_F(TextureTest, PaddingIsZeroForPngAndRepeatsEdgesForJp2) {
  auto img = Pixels(5, 3, [](int, int) { return 0xFF204060u; });
  WriteAsset("p.png", MakePng(img, 5, 3, false));
  WriteAsset("p2.jp2", MakeJp2(img, 5, 3, 3));
  TDecodedImage d;
  std::string bytes = MakePng(img, 5, 3, false);
  ASSERT_TRUE(DecodePng(bytes, d));
  EXPECT_EQ(d.side, 8u);
  EXPECT_EQ(d.canvas[7], 0u);
  EXPECT_EQ(d.canvas[7 * 8 + 7], 0u);
  ASSERT_TRUE(DecodeJp2(MakeJp2(img, 5, 3, 3), d));
  EXPECT_EQ(d.canvas[7], 0xFF204060u);
  EXPECT_EQ(d.canvas[7 * 8 + 7], 0xFF204060u);
}

// The bare name "pic" finds pic.jp2 and is cached as "pic:tex". Flags 2 | 1 give a separate entry,
// "pic:a:m:tex", with alpha. Once the last strong reference goes, the weak pointer expires, so the
// cache does not keep the texture alive.
TEST_F(TextureTest, ProbesExtensionsAndKeepsTheCacheKey) {
  WriteAsset("pic.jp2", MakeJp2(Pixels(4, 4, Gradient), 4, 4, 3));
  auto t = TTexture::Get("pic");
  ASSERT_TRUE(t);
  EXPECT_EQ(assets_.Find("pic:tex"), t);
  EXPECT_EQ(TTexture::Get("pic"), t);  // shared while alive
  auto a = TTexture::Get("pic", 2 | 1);
  ASSERT_TRUE(a);
  EXPECT_NE(a, t);
  EXPECT_EQ(assets_.Find("pic:a:m:tex"), a);
  EXPECT_TRUE(a->HasAlpha());
  std::weak_ptr<TTexture> weak = t;
  t.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(TTexture::Get("nothing"));
  EXPECT_FALSE(Logged("nothing"));  // missing files are the caller's to report
}

// "?alpha" forces alpha and stays part of the file name, GetSimple is cached under ":s:tex", and
// "?mipmap" sets mipLevels to -1.
TEST_F(TextureTest, OptionQuery) {
  WriteAsset("q.png", MakePng(Pixels(4, 4, Gradient), 4, 4, false));
  auto alpha = TTexture::Get("q.png?alpha");
  ASSERT_TRUE(alpha);
  EXPECT_TRUE(alpha->HasAlpha());
  EXPECT_EQ(alpha->Data()->fileName, "q.png?alpha");
  auto simple = TTexture::GetSimple("q.png");
  ASSERT_TRUE(simple);
  EXPECT_TRUE(simple->IsSimple());
  EXPECT_EQ(assets_.Find("q.png:s:tex"), simple);
  auto mip = TTexture::Get("q.png?mipmap");
  ASSERT_TRUE(mip);
  EXPECT_EQ(mip->Data()->mipLevels, -1);
}

// The asset map's "m?simple" probes the extension and yields the same object as
// TTexture::Get("m.png?simple"). A plain "m.png" is cached apart from it. The loaders are
// unregistered at the end.
TEST_F(TextureTest, AssetMapsCacheTexturesUnderTheLoadersOwnKeys) {
  WriteAsset("m.png", MakePng(Pixels(4, 4, Gradient), 4, 4, false));
  TTexture::RegisterLoaders();
  TAssetMap map;
  map.AddAsset("m?simple");
  auto simple = map.GetTexture<TTexture>("m?simple");
  ASSERT_TRUE(simple);
  EXPECT_TRUE(simple->IsSimple());
  EXPECT_EQ(TTexture::Get("m.png?simple"), simple);
  // A plain request gets a texture that draws, not the simple surface.
  auto plain = TTexture::Get("m.png");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->IsSimple());
  map.AddAsset("m.png");
  EXPECT_EQ(map.GetTexture<TTexture>("m.png"), plain);
  UnregisterAssetLoader("png jpg jp2");
}

// The side limit is inclusive, so 1024 loads and 1025 is refused and logged. "?slow" still loads
// it, but only as a simple surface, and drawing that leaves the black pixel at (32, 24).
TEST_F(TextureTest, SizeLimits) {
  WriteAsset("wide.png", MakePng(Pixels(1025, 10, Gradient), 1025, 10, false));
  WriteAsset("edge.png", MakePng(Pixels(1024, 2, Gradient), 1024, 2, false));
  EXPECT_FALSE(TTexture::Get("wide.png"));
  EXPECT_TRUE(Logged("Cannot load image wide.png: 1025x10 pixels is over 1024 on a side"));
  auto slow = TTexture::Get("wide.png?slow");
  ASSERT_TRUE(slow);
  EXPECT_TRUE(slow->IsSimple());
  EXPECT_TRUE(TTexture::Get("edge.png"));
  // A simple surface is never drawn.
  TRenderer& r = TRenderer::Get();
  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin2d());
  slow->DrawAt(32, 24, 1.0f, 0.05f);
  r.End2d();
  r.EndDraw(false);
  EXPECT_EQ(Back().Row(24)[32], 0xFF000000u);
}

// The mask's red becomes the texture's alpha, and its colour is kept: at x = 5, red is 5 * 30 =
// 150. A mask of another canvas size is ignored, while a damaged mask fails the whole merge.
TEST_F(TextureTest, MasksAndTheirFallbacks) {
  auto img = Pixels(8, 8, [](int, int) { return 0xFF3366CCu; });
  auto mask = Pixels(8, 8, [](int x, int) { return 0xFF000000u | uint32_t(x * 30) << 16; });
  WriteAsset("a.png", MakePng(img, 8, 8, false));
  WriteAsset("a_mask.png", MakePng(mask, 8, 8, false));
  WriteAsset("tiny_mask.png", MakePng(Pixels(2, 2, [](int, int) { return 0xFF000000u; }), 2, 2, false));
  WriteAsset("bad_mask.png", "\x89PNG\r\n\x1a\nnot really");
  auto merged = TTexture::GetMerged("a.png", "a_mask");  // only a_mask.png exists
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->Data()->maskFileName, "a_mask.png");
  EXPECT_EQ(PixelOf(merged, 5, 1) >> 24, 150u);
  EXPECT_EQ(PixelOf(merged, 5, 1) & 0xFFFFFF, 0x3366CCu);
  auto unmerged = TTexture::GetMerged("a.png", "tiny_mask.png");  // other canvas size: ignored
  ASSERT_TRUE(unmerged);
  EXPECT_EQ(PixelOf(unmerged, 5, 1), 0xFF3366CCu);
  EXPECT_FALSE(TTexture::GetMerged("a.png", "bad_mask.png"));
  EXPECT_TRUE(Logged("Cannot load mask bad_mask.png: not a valid PNG file"));
  // Only b_mask.jpg exists: the ".jpg" attempt merges and is the answer.
  WriteAsset("b_mask.jpg", MakeJpeg(Pixels(8, 8, [](int, int) { return 0xFF969696u; }), 8, 8));
  // The JPEG mask's grey 0x96 is 150, and lossy coding allows a difference of 3.
  auto fromJpeg = TTexture::GetMerged("a.png", "b_mask");
  ASSERT_TRUE(fromJpeg);
  EXPECT_EQ(fromJpeg->Data()->maskFileName, "b_mask.jpg");
  EXPECT_NEAR(int(PixelOf(fromJpeg, 5, 1) >> 24), 150, 3);
}

// The bg.mask.png beside bg.jpg is applied only with automergemask on. The plain texture is
// released first, because a live cached texture would be returned again unchanged. The mask is
// white for x < 4 and black beyond, giving alpha 255 at x = 1 and 0 at x = 6.
TEST_F(TextureTest, AutomergeGivesJpegsTheirMask) {
  auto img = Pixels(8, 8, [](int, int) { return 0xFF808080u; });
  auto mask = Pixels(8, 8, [](int x, int) { return x < 4 ? 0xFFFFFFFFu : 0xFF000000u; });
  WriteAsset("bg.jpg", MakeJpeg(img, 8, 8));
  WriteAsset("bg.mask.png", MakePng(mask, 8, 8, false));
  auto plain = TTexture::Get("bg.jpg");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->HasAlpha());
  plain.reset();
  SetSetting("automergemask", "1");
  auto masked = TTexture::Get("bg.jpg");
  ASSERT_TRUE(masked);
  EXPECT_TRUE(masked->HasAlpha());
  EXPECT_EQ(PixelOf(masked, 1, 1) >> 24, 255u);
  EXPECT_EQ(PixelOf(masked, 6, 1) >> 24, 0u);
}

TEST_F(TextureTest, DamagedAndHostileImagesAreRefused) {
  std::string png = MakePng(Pixels(16, 16, Gradient), 16, 16, false);
  std::string jpg = MakeJpeg(Pixels(16, 16, Gradient), 16, 16);
  std::string jp2 = MakeJp2(Pixels(16, 16, Gradient), 16, 16, 3);
  // A PNG header claiming 100000 × 100000 pixels (CRC fixed up).
  std::string huge = png;
  // Offsets 16 and 20 hold the big-endian width and height of the PNG's IHDR chunk.
  for (int i : {16, 20}) {
    huge[i] = 0, huge[i + 1] = 0x01, huge[i + 2] = char(0x86), huge[i + 3] = char(0xA0);
  }
  // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is stored
  // big-endian at offset 29.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
  for (int i = 0; i < 4; ++i) huge[29 + i] = char(crc >> (24 - 8 * i));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"trunc.png", png.substr(0, png.size() / 2)},
      {"header.png", png.substr(0, 20)},
      {"huge.png", huge},
      {"trunc.jpg", jpg.substr(0, jpg.size() / 3)},
      {"junk.jpg", std::string(200, 'x')},
      {"trunc.jp2", jp2.substr(0, jp2.size() / 2)},
      {"sig.jp2", jp2.substr(0, 40)},
      {"empty.png", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAsset(c.name, c.bytes);
    // The log is cleared for each case, so the count of one applies to this file alone.
    log_.clear();
    EXPECT_FALSE(TTexture::Get(c.name));
    // A file that is there but refused is named in the log with the reason.
    EXPECT_EQ(CountLogged(std::string("Cannot load image ") + c.name + ": not a valid "), 1);
  }
  TDecodedImage d;
  // A refused decode leaves the canvas empty.
  EXPECT_FALSE(DecodePng(huge, d));
  EXPECT_TRUE(d.canvas.empty());
}

// With filtering off, edge texels are not blended. Mirroring swaps the halves, so blue shows at x
// = 4 and red at x = 11. The source rectangle with centre (0, 0) puts the blue half's top-left at
// (24, 4), so x = 28 lies beyond the 4-pixel width.
TEST_F(TextureTest, DrawMirrorsAndUsesTheSourceRectangle) {
  // Left half red, right half blue.
  auto img = Pixels(8, 4, [](int x, int) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; });
  WriteAsset("h.png", MakePng(img, 8, 4, false));
  auto t = TTexture::Get("h.png");
  ASSERT_TRUE(t);
  TRenderer& r = TRenderer::Get();
  r.SetFiltering(0);
  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin2d());
  t->DrawAt(8, 4, 1.0f, 1.0f, 0.0f, kDrawMirrorX);  // covers x 4..11
  TDrawParams p(24, 4, 1.0f);
  p.flags = kDrawSourceRect | kDrawCenter;
  p.sourceRect = {4, 0, 8, 4};  // the blue half only
  p.center = {0, 0};
  t->Draw(p);  // covers x 24..27
  r.End2d();
  r.EndDraw(false);
  EXPECT_EQ(Back().Row(4)[4], 0xFF0000FFu);
  EXPECT_EQ(Back().Row(4)[11], 0xFFFF0000u);
  EXPECT_EQ(Back().Row(5)[24], 0xFF0000FFu);
  EXPECT_EQ(Back().Row(5)[28], 0xFF000000u);
}

// With software culling on, the quad at (40, 40) falls outside the 20 × 20 clip and is skipped,
// while the one at (10, 10) is drawn.
TEST_F(TextureTest, SoftwareCullingSkipsQuadsOutsideTheClip) {
  WriteAsset("w.png", MakePng(Pixels(4, 4, [](int, int) { return 0xFFFFFFFFu; }), 4, 4, false));
  auto t = TTexture::Get("w.png");
  ASSERT_TRUE(t);
  SetSetting("softwaretextureculling", "1");
  TRenderer& r = TRenderer::Get();
  r.PushClipRect({0, 0, 20, 20});
  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin2d());
  t->DrawAt(10, 10);
  t->DrawAt(40, 40);
  r.End2d();
  r.EndDraw(false);
  EXPECT_EQ(Back().Row(10)[10], 0xFFFFFFFFu);
  EXPECT_EQ(Back().Row(40)[40], 0xFF000000u);
}

TEST_F(TextureTest, CopyPixelsIsRefusedInsideAFrame) {
  WriteAsset("c.png", MakePng(Pixels(4, 4, [](int, int) { return 0xFF00FF00u; }), 4, 4, false));
  auto t = TTexture::Get("c.png");
  ASSERT_TRUE(t);
  TRenderer& r = TRenderer::Get();
  ASSERT_TRUE(r.BeginDraw(true));
  // Inside a frame, the copy is refused and the back buffer stays black.
  t->CopyPixels(0, 0, nullptr, nullptr);
  EXPECT_EQ(Back().Row(1)[1], 0xFF000000u);
  r.EndDraw(false);
  TRect src{-5, -5, 100, 2};  // clamped to the image
  // The clamped source is two rows high: (13, 11) is green, while (10, 12) stays black.
  t->CopyPixels(10, 10, &src, nullptr);
  EXPECT_EQ(Back().Row(11)[13], 0xFF00FF00u);
  EXPECT_EQ(Back().Row(12)[10], 0xFF000000u);
}

// A 64 × 64 blank texture adds 4 bytes per pixel to the counter, and releasing it subtracts
// exactly that. The maximum is never below the current figure, and an empty key finds no asset.
TEST_F(TextureTest, MemoryCountersFollowSurfaces) {
  auto a = TTexture::CreateBlank(64, 64, true);
  ASSERT_TRUE(a);
  long with = std::atol(GetSetting("texture_ram_allocated").c_str());
  EXPECT_GE(with, 64 * 64 * 4);
  a.reset();
  long without = std::atol(GetSetting("texture_ram_allocated").c_str());
  EXPECT_EQ(with - without, 64 * 64 * 4);
  EXPECT_GE(std::atol(GetSetting("max_texture_ram_allocated").c_str()), with);
  EXPECT_FALSE(assets_.Find(""));
}

}  // namespace
