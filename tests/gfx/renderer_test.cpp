// The renderer's state rules, clip stack, options, identity indices and
// frame rate.
#include "app/settings.h"
#include "gfx/texture.h"
#include "gfx_fixture.h"
#include "platform/time.h"

namespace {

class RendererTest : public GfxFixture {
 protected:
  void SetUp() override {
    GfxFixture::SetUp();
    OpenDisplay(64, 48);
  }
  // A white 4 × 4 quad at (x, y) in the current state.
  void Quad(float x, float y, uint32_t color = 0xFFFFFFFFu) {
    TVertex v[4];
    float xs[4] = {x, x + 4, x + 4, x}, ys[4] = {y, y, y + 4, y + 4};
    for (int i = 0; i < 4; ++i) v[i].x = xs[i], v[i].y = ys[i], v[i].diffuse = color;
    TRenderer::Get().DrawVertices(kPrimTriangleFan, {1, v, 4});
  }
};

// Each refused call only logs and returns false or does nothing; the renderer's state is left as
// it was, so a later valid sequence still works.
TEST_F(RendererTest, StateViolationsAreLoggedAndIgnored) {
  TRenderer& r = TRenderer::Get();
  // No frame is open yet, so 2D cannot start.
  EXPECT_FALSE(r.Begin2d());
  EXPECT_TRUE(Logged("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!"));
  Quad(0, 0);
  EXPECT_TRUE(Logged("DrawVertices called when not in Begin2d or Begin3d state"));
  uint16_t idx[3] = {0, 1, 2};
  // The state message is expected even though the vertex argument is empty.
  r.DrawIndexedVertices(kPrimTriangleList, {}, idx, 3);
  EXPECT_TRUE(Logged("DrawIndexedVertices called when not in Begin2d or Begin3d state"));
  r.End2d();
  EXPECT_TRUE(Logged("End2d called when not in Begin2d state"));
  r.End3d();
  EXPECT_TRUE(Logged("End3d called when not in Begin3d state"));

  // Inside a frame, a second Begin2d or a Begin3d while 2D is active is refused.
  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin2d());
  EXPECT_FALSE(r.Begin2d());
  EXPECT_TRUE(Logged("Begin2d called when already in Begin2d state"));
  EXPECT_FALSE(r.Begin3d());
  EXPECT_TRUE(Logged("Begin3d called when already in Begin2d state"));
  EXPECT_TRUE(r.In2d());  // the refused calls changed nothing
  r.EndDraw(false);
  // EndDraw has already closed the frame; End2d still leaves 2D state, as In2d shows.
  r.End2d();  // after EndDraw: logged, and 2D ends anyway
  EXPECT_TRUE(Logged("ERROR: Calling End2d after EndDraw or EndRenderTarget!"));
  EXPECT_FALSE(r.In2d());

  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin3d());
  EXPECT_FALSE(r.Begin2d());
  EXPECT_TRUE(Logged("Begin2d called when already in Begin3d state"));
  EXPECT_FALSE(r.Begin3d());
  EXPECT_TRUE(Logged("Begin3d called when already in Begin3d state"));
  r.EndDraw(false);
  r.End3d();
  EXPECT_TRUE(Logged("Calling End3d after EndDraw or EndRenderTarget!"));
  // EndDraw closed the frame, so a new Begin3d counts as outside any block.
  EXPECT_FALSE(r.Begin3d());
  EXPECT_TRUE(Logged("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!"));
}

// BeginRenderTarget is refused in three cases: while a frame is open, for a simple texture, and
// while a target block is already open. Refusing inside a frame leaves the frame open and no
// target started.
TEST_F(RendererTest, RenderTargetRefusedInsideAFrameAndForSimpleSurfaces) {
  TRenderer& r = TRenderer::Get();
  auto target = TTexture::CreateBlank(16, 16, true);
  ASSERT_TRUE(target);
  ASSERT_TRUE(r.BeginDraw(true));
  EXPECT_FALSE(r.BeginRenderTarget(target, 0));
  EXPECT_TRUE(r.InDraw());
  EXPECT_FALSE(r.InRenderTarget());
  r.EndDraw(false);
  // A 4 × 4 white PNG, loaded below through GetSimple so the texture is simple.
  WriteAsset("c.png", MakePng(Pixels(4, 4, [](int, int) { return 0xFFFFFFFFu; }), 4, 4, false));
  auto simple = TTexture::GetSimple("c.png");
  ASSERT_TRUE(simple);
  EXPECT_FALSE(r.BeginRenderTarget(simple, 0));
  // With no frame open and a blank texture, the block starts; the next call is the nested case.
  ASSERT_TRUE(r.BeginRenderTarget(target, 0));
  EXPECT_FALSE(r.BeginRenderTarget(target, 0));  // already in one
  r.EndRenderTarget();
}

// The renderer's blend mode must not carry over. A draw with its own mode must not change later
// draws in the same frame, and a mode set on the renderer must not reach the next frame or a
// render-target block.
TEST_F(RendererTest, BlendModeOfADrawDoesNotLeakIntoLaterDrawsFramesOrTargets) {
  // Dark grey texels over a mid-grey background: 0x40 drawn normally,
  // 0x80 + 0x40 = 0xC0 added.
  WriteAsset("dark.png", MakePng(Pixels(4, 4, [](int, int) { return 0xFF404040u; }), 4, 4, false));
  auto t = TTexture::Get("dark.png");
  ASSERT_TRUE(t);
  TRenderer& r = TRenderer::Get();
  r.SetFiltering(0);
  // Draws the texture at (x, 8); a blend of -1 means the draw keeps whatever mode is current.
  auto drawAt = [&](float x, int blend) {
    TDrawParams p(x, 8, 1.0f);
    p.blendMode = blend;
    t->Draw(p);
  };
  auto background = [&] { r.FillRect({0, 0, 64, 48}, TColor{0.5f, 0.5f, 0.5f, 1}); };
  // Reads the blue byte of row 8; every colour here is grey, so one channel is enough.
  auto shade = [&](int x) { return Back().Row(8)[x] & 0xFF; };

  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin2d());
  background();
  drawAt(8, kBlendAdditiveAlpha);
  drawAt(24, -1);  // keeps the mode that was current before the additive quad
  EXPECT_EQ(shade(8), 0xC0u);
  EXPECT_EQ(shade(24), 0x40u);
  // Left set across End2d and EndDraw, so the next frame can only show 0x40 if BeginDraw resets
  // the mode.
  r.SetBlendMode(kBlendAdditiveAlpha);  // set on the renderer and left there
  r.End2d();
  r.EndDraw(false);

  // The next frame starts from normal blending again.
  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin2d());
  background();
  drawAt(24, -1);
  EXPECT_EQ(shade(24), 0x40u);
  r.SetBlendMode(kBlendAdditiveAlpha);
  r.End2d();
  r.EndDraw(false);

  // So does a render-target block.
  auto target = TTexture::CreateBlank(64, 48, false);
  ASSERT_TRUE(target);
  ASSERT_TRUE(r.BeginRenderTarget(target, 0));
  ASSERT_TRUE(r.Begin2d());
  background();
  drawAt(24, -1);
  r.End2d();
  r.EndRenderTarget();
  // Lock gives a pixel pointer and a pitch counted in pixels, as the index 8 * pitch + 24 shows;
  // Unlock follows the read.
  uint32_t* px;
  int pitch;
  ASSERT_TRUE(target->Lock(px, pitch));
  EXPECT_EQ(px[8 * pitch + 24] & 0xFF, 0x40u);
  target->Unlock();
}

// The clip starts as an empty rectangle. Two pushes followed by two pops leave the first pushed
// rectangle in place, because the bottom entry is never popped.
TEST_F(RendererTest, ClipStackKeepsItsBottomEntry) {
  TRenderer& r = TRenderer::Get();
  EXPECT_EQ(r.GetClipRect(), TRect{});
  r.PushClipRect({0, 0, 32, 32});
  r.PushClipRect({4, 4, 8, 8});
  EXPECT_EQ(r.GetClipRect(), (TRect{4, 4, 8, 8}));
  r.PopClipRect();
  r.PopClipRect();
  EXPECT_EQ(r.GetClipRect(), (TRect{0, 0, 32, 32}));
  // Drawing outside the clip leaves pixels alone.
  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin2d());
  // The quad at (40, 40) lies wholly outside the 32 × 32 clip; the one at (8, 8) lies inside it.
  Quad(40, 40);
  Quad(8, 8);
  r.End2d();
  r.EndDraw(false);
  EXPECT_EQ(Back().Row(41)[41], 0xFF000000u);
  EXPECT_EQ(Back().Row(9)[9], 0xFFFFFFFFu);
}

// The viewport's x of 10 plus its width of 200 exceeds the 64-pixel display, so it is logged and
// the full 0, 0, 64, 48 viewport stays.
TEST_F(RendererTest, BadViewportIsRefused) {
  TRenderer& r = TRenderer::Get();
  r.SetViewport({10, 10, 200, 20});
  EXPECT_TRUE(Logged("Bad viewport: 10, 10, 200, 20"));
  int x, y, w, h;
  r.GetViewport(x, y, w, h);
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 0, 64, 48}));
}

// With the setting on, DrawVertices goes through the identity index array. The five vertices keep
// their default colour, which the pixel check expects to be white. A five-vertex fan leaves the
// array at 8 entries.
TEST_F(RendererTest, BrokenIndexedVertsDrawThroughAGrowingIdentityArray) {
  SetSetting("brokenindexedverts", "1");
  TRenderer& r = TRenderer::Get();
  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin2d());
  TVertex v[5];
  float pts[5][2] = {{10, 10}, {20, 10}, {24, 18}, {15, 24}, {6, 18}};
  for (int i = 0; i < 5; ++i) v[i].x = pts[i][0], v[i].y = pts[i][1];
  r.DrawVertices(kPrimTriangleFan, {1, v, 5});
  EXPECT_EQ(r.IdentityIndexCount(), 8u);
  EXPECT_EQ(Back().Row(15)[15], 0xFFFFFFFFu);
  r.End2d();
  r.EndDraw(false);
}

TEST_F(RendererTest, IndexedDrawingMatchesTheFlattenedList) {
  TRenderer& r = TRenderer::Get();
  TVertex v[4];
  float pts[4][2] = {{4, 4}, {28, 4}, {28, 28}, {4, 28}};
  for (int i = 0; i < 4; ++i) v[i].x = pts[i][0], v[i].y = pts[i][1], v[i].diffuse = 0xFF00FF00u;
  uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin2d());
  r.DrawIndexedVertices(kPrimTriangleList, {1, v, 4}, idx, 6);
  r.End2d();
  r.EndDraw(false);
  // The frame is copied before the second pass overwrites the back buffer.
  std::vector<uint32_t> indexed(Back().Pixels(), Back().Pixels() + 64 * 48);
  // The second pass expands the indices into a flat list, and the check requires identical pixels.
  display_->Context().expandIndexed = true;  // the adapter workaround
  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin2d());
  r.DrawIndexedVertices(kPrimTriangleList, {1, v, 4}, idx, 6);
  r.End2d();
  r.EndDraw(false);
  EXPECT_EQ(indexed, std::vector<uint32_t>(Back().Pixels(), Back().Pixels() + 64 * 48));
  EXPECT_EQ(indexed[10 * 64 + 10], 0xFF00FF00u);
}

TEST_F(RendererTest, OptionsAndSixteenBitMode) {
  TRenderer& r = TRenderer::Get();
  // Unknown option names read back as an empty string, and fps "0" turns FpsEnabled off.
  EXPECT_EQ(r.GetOption("16bitmode"), "0");
  r.SetOption("new_subtractive", "1");
  r.SetOption("fps", "0");
  EXPECT_EQ(r.GetOption("new_subtractive"), "1");
  EXPECT_FALSE(r.FpsEnabled());
  EXPECT_EQ(r.GetOption("unknown"), "");
  // A 16-bit desktop gives a 16-bit window without forced 16-bit mode.
  platform::Faults().desktopBits = 16;
  display_->SetDisplay(64, 48, false, true);
  EXPECT_FALSE(display_->force16Bit);
  EXPECT_EQ(r.GetOption("16bitmode"), "1");
}

TEST_F(RendererTest, FrameRateOverFifteenFrames) {
  // Virtual time makes the frame spacing exact.
  platform::UseVirtualTime(true);
  TRenderer& r = TRenderer::Get();
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(r.BeginDraw(false));
    r.EndDraw(false);
    platform::AdvanceVirtualTime(20);
  }
  // Real time is restored before the checks, so an assertion failure cannot leave virtual time on.
  // Worked value: 15000 / 280 ≈ 53.57 frames per second.
  platform::UseVirtualTime(false);
  // 15 frames 20 ms apart: the ring spans 280 ms.
  EXPECT_NEAR(r.Fps(), 15000.0 / 280.0, 0.01);
}

// ToggleOverlay returns the new state: true, then false. The back buffer is filled white before
// EndDraw, so the black seen afterwards at the far corner (63, 47) comes from the overlay drawn at
// EndDraw.
TEST_F(RendererTest, OverlayDrawsABlackBoxAtTheViewportOrigin) {
  TRenderer& r = TRenderer::Get();
  EXPECT_TRUE(r.ToggleOverlay());
  ASSERT_TRUE(r.BeginDraw(false));
  Back().Fill(Back().Bounds(), 0xFFFFFFFFu);
  r.EndDraw(false);
  EXPECT_EQ(Back().Row(47)[63], 0xFF000000u);  // the 300 × 64 box covers this small screen
  EXPECT_FALSE(r.ToggleOverlay());
}

// Both textures are offered, and only the 64 × 48 one, which matches the display, receives the
// frame at EndDraw. The 16 × 16 one is expected to keep its cleared contents.
TEST_F(RendererTest, CaptureTextureNeedsTheScreenSize) {
  TRenderer& r = TRenderer::Get();
  auto small = TTexture::CreateBlank(16, 16, false);
  auto screen = TTexture::CreateBlank(64, 48, false);
  ASSERT_TRUE(small && screen);
  r.SetCaptureTexture(small);
  r.SetCaptureTexture(screen);
  ASSERT_TRUE(r.BeginDraw(false));
  Back().Fill(Back().Bounds(), 0xFF123456u);
  r.EndDraw(false);
  uint32_t* px;
  int pitch;
  ASSERT_TRUE(screen->Lock(px, pitch));
  EXPECT_EQ(px[5 * pitch + 5], 0xFF123456u);
  screen->Unlock();
  ASSERT_TRUE(small->Lock(px, pitch));
  EXPECT_EQ(px[5 * pitch + 5], 0xFF000000u);  // untouched: cleared, opaque without alpha
  small->Unlock();
}

}  // namespace
