/*
 * Tests text drawn into the renderer's back buffer: TTextBox output through TRendererTextTarget
 * against the same box drawn into an in-memory surface, and the debug overlay's text and its
 * drawing. GfxFixture supplies the display and the Back() buffer. TearDown destroys the renderer
 * and empties the font and glyph caches, so one test's fonts and glyphs do not carry over into the
 * next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/settings.h"
#include "gfx/renderer.h"
#include "gfx/text/argb_surface.h"
#include "gfx/text/font_cache.h"
#include "gfx/text/glyph_cache.h"
#include "gfx/text/screen/debug_overlay.h"
#include "gfx/text/screen/renderer_text_target.h"
#include "gfx/text/text_box.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

class ScreenTextTest : public GfxFixture {
 protected:
  void TearDown() override {
    TRenderer::Destroy();
    ResetFontCache();
    GlyphCache().Clear();
    GfxFixture::TearDown();
  }
  // Fills the back buffer with `argb` inside a frame.
  void Clear(TRenderer& r, uint32_t argb) {
    // Turns packed ARGB into float channels for FillRect, with alpha always 1.
    TColor c{((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f, 1};
    r.FillRect({0, 0, Back().Width(), Back().Height()}, c);
  }
  // Gives the 8-bit channel at shift: 16 for red, 8 for green and 0 for blue.
  static int Channel(uint32_t p, int shift) { return static_cast<int>(p >> shift & 255); }
};

TEST_F(ScreenTextTest, SpansMatchTheInMemoryDrawingWithinAQuarter) {
  OpenDisplay(200, 48);
  TRenderer& r = TRenderer::Get();
  r.SetDisplay(display_.get());
  TTextBox box;
  box.SetFont(kBuiltinFontName, 24, 0xFFFFFFFF);
  box.SetText("Hello <b>world</b>");
  // The 6.25 x position adds a quarter-pixel offset, so placement below whole pixels is part of
  // the comparison.
  TTextDrawParams at{6.25f, 8};

  ASSERT_TRUE(r.BeginDraw(false));
  Clear(r, 0xFF000000);
  ASSERT_TRUE(r.Begin2d());
  {
    // The target lives in its own block so that it is destroyed before End2d ends the 2D pass.
    TRendererTextTarget target(r);
    box.Draw(target, at);
  }
  r.End2d();
  r.EndDraw(false);

  // The reference is drawn on the same black background, so every channel can be compared
  // directly.
  TArgbSurface reference(200, 48, 0xFF000000);
  box.Draw(reference, at);
  int lit = 0, worst = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 200; ++x) {
      uint32_t want = reference.Pixel(x, y), got = Back().Row(y)[x];
      for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(want, shift) - Channel(got, shift)));
      // Counts pixels with strong red; since the text is white, this checks that real ink was
      // compared.
      if (Channel(got, 16) > 128) ++lit;
    }
  // Coverage is sent in quarters, so a pixel may be off by an eighth of the
  // range (plus rounding).
  EXPECT_LE(worst, 255 / 8 + 2);
  // At least 150 lit pixels, so a match with an empty buffer cannot pass.
  EXPECT_GT(lit, 150);
}

TEST_F(ScreenTextTest, OverlayTextFollowsTheSettings) {
  // The overlay reads these settings: 5120 and 10240 are shown as 5kB and 10kB, and the frame rate
  // is printed with six decimals.
  SetSetting("current_sprite_count", "12");
  SetSetting("texture_ram_allocated", "5120");
  SetSetting("max_texture_ram_allocated", "10240");
  EXPECT_EQ(DebugOverlayText(59.5),
            "Lanternkit Version 4.0.23.1<br>59.500000 FPS<tab pos='150'>Sprites: 12<br>Mem: 0kB<tab "
            "pos='150'>TexMem: 5kB<br>MaxMem: 0kB<tab pos='150'>MaxTexMem: 10kB<br>");
}

TEST_F(ScreenTextTest, OverlayDrawsRedTextInItsBlackBox) {
  OpenDisplay(400, 120);
  TRenderer& r = TRenderer::Get();
  r.SetDisplay(display_.get());
  // Installs the overlay on the renderer and turns it on; ToggleOverlay reports that it is on.
  InstallDebugOverlay(r);
  ASSERT_TRUE(r.ToggleOverlay());
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(r.BeginDraw(false));
    Clear(r, 0xFFFFFFFF);
    r.EndDraw(false);
  }
  int red = 0, other = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 400; ++x) {
      uint32_t p = Back().Row(y)[x] & 0xFFFFFF;
      // The overlay's black box covers x below 300 and y below 64; everything outside it must stay
      // the cleared white.
      bool inBox = x < 300 && y < 64;
      if (!inBox) {
        if (p != 0xFFFFFF) ++other;
      } else if (Channel(p, 16) > 160 && Channel(p, 8) < 40 && Channel(p, 0) < 40) {
        ++red;
      } else if (Channel(p, 8) != 0 || Channel(p, 0) != 0) {
        ++other;  // inside the box only black and shades of red
      }
    }
  EXPECT_GT(red, 300);
  EXPECT_EQ(other, 0);
  // The box's top-left and bottom-right pixels are black, which pins down the box's extent.
  EXPECT_EQ(Back().Row(0)[0] & 0xFFFFFF, 0u);
  EXPECT_EQ(Back().Row(63)[299] & 0xFFFFFF, 0u);
}

}  // namespace
