/*
 * Global operator new and delete are replaced to count heap allocations. Each test opens a 128 ×
 * 96 display. DrawFrame clears the back buffer and draws the current system inside a 2d pass. The
 * tests then read the renderer's shared vertex and index arrays to check quad corners, texture
 * coordinates and sheet frames. They also check that non-finite particles are skipped, that system
 * alpha scales particle alpha, and that frames stop allocating. Finally, fixed-seed effects are
 * compared against reference images.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "app/settings.h"
#include "gfx/particles/particle_renderer.h"
#include "gfx/renderer.h"
#include "gfx/texture.h"
#include "particle_fixture.h"

// Counts heap allocations, so a test can show that a frame allocates
// nothing once the arrays have grown. Under AddressSanitizer the allocator
// is the sanitizer's own and the count is not kept.
#if defined(__SANITIZE_ADDRESS__)
#define LK_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature rather than the __SANITIZE_ADDRESS__ macro.
#define LK_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef LK_COUNT_ALLOCATIONS
// Allocations are counted unless a sanitizer check above turned counting off.
#define LK_COUNT_ALLOCATIONS 1
#endif

static int gAllocations = 0;
#if LK_COUNT_ALLOCATIONS
// malloc(0) may return null, so at least one byte is requested. Null means the request failed and
// bad_alloc is thrown.
void* operator new(size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Every delete form, sized ones included, frees with free to match the malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#endif

namespace {

class ParticleRendererTest : public ParticleFixture {
 protected:
  void SetUp() override {
    ParticleFixture::SetUp();
    OpenDisplay(128, 96);
    // An 8 × 4 white dot texture.
    WriteAsset("fx/dot.png", MakePng(Pixels(8, 4, [](int, int) { return 0xFFFFFFFFu; }), 8, 4, true));
  }
  void DrawFrame(TVec2 origin = {0, 0}, uint32_t background = 0xFF000000u) {
    TRenderer& r = TRenderer::Get();
    ASSERT_TRUE(r.BeginDraw(false));
    Back().Fill({0, 0, Back().Width(), Back().Height()}, background);
    ASSERT_TRUE(r.Begin2d());
    system_->Draw(origin);
    r.End2d();
    r.EndDraw(false);
  }
  // A static array shared by the 2d renderers. It holds the last drawn frame's vertices.
  const std::vector<TVertex>& Vertices() { return T2dParticleRenderer::SharedVertices(); }
};

// The corners are listed in the order top-left, top-right, bottom-left, bottom-right relative to
// up. The index list 0 1 2, 1 3 2 draws them as two triangles.
TEST_F(ParticleRendererTest, QuadCornersFollowTheUpDirection) {
  const struct {
    const char* up;
    float x[4], y[4];
  } cases[] = {
      // Upright: the 8 × 4 quad centred on (49.5, 39.5).
      {"Vec2(0, -1)", {45.5f, 53.5f, 45.5f, 53.5f}, {37.5f, 37.5f, 41.5f, 41.5f}},
      // Turned a quarter clockwise: up points right, width runs down.
      {"Vec2(1, 0)", {51.5f, 51.5f, 47.5f, 47.5f}, {35.5f, 43.5f, 35.5f, 43.5f}},
  };
  for (const auto& c : cases) {
    Effect(std::string("SetTexture('fx/dot.png') pPosition:Init(Vec2(50, 40)) pUp:Init(") + c.up +
           ") SetNumParticles(2)");
    // One particle is created directly, without running Update.
    system_->CreateParticles(1);
    DrawFrame();
    auto* renderer = static_cast<T2dParticleRenderer*>(system_->Renderer());
    ASSERT_EQ(renderer->LastQuadCount(), 1);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(Vertices()[size_t(i)].x, c.x[i]) << c.up << " corner " << i;
      EXPECT_FLOAT_EQ(Vertices()[size_t(i)].y, c.y[i]) << c.up << " corner " << i;
    }
    const auto& idx = T2dParticleRenderer::SharedIndices();
    EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 6), (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
  }
}

// With this setting each quad is written as six separate vertices in triangle order. The texture
// corners run (0,0), (1,0), (0,1), then (1,0), (1,1), (0,1).
TEST_F(ParticleRendererTest, BrokenIndexedDrawingWritesSixVerticesPerQuad) {
  SetSetting("brokenindexedverts", "1");
  Effect("SetTexture('fx/dot.png') pPosition:Init(Vec2(20, 20)) SetNumParticles(1)");
  system_->CreateParticles(1);
  DrawFrame();
  const float u[6] = {0, 1, 0, 1, 1, 0}, v[6] = {0, 0, 1, 0, 1, 1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(Vertices()[size_t(i)].u, u[i]) << i;
    EXPECT_FLOAT_EQ(Vertices()[size_t(i)].v, v[i]) << i;
  }
  // The particle is drawn all the same.
  EXPECT_EQ(Back().Row(19)[19] & 0xFFFFFFu, 0xFFFFFFu);
}

// pFrame picks the frame. Its fraction is dropped, so 2.7 shows frame 2 (x 8 to 12). Out-of-range
// values such as 5 and -1 show frame 0 (x 0 to 4).
TEST_F(ParticleRendererTest, AnimatedSheetShowsEachParticlesFrame) {
  // Three 4 × 4 frames side by side in a 12 × 4 sheet.
  WriteAsset("fx/sheet.png", MakePng(Pixels(12, 4, [](int x, int) { return 0xFFFFFFFFu; }), 12, 4, true));
  std::string xml = "<sequence name=\"sheet\">\n  <img name=\"sheet.png\" w=\"12\" h=\"4\"/>\n  <framelist>\n";
  for (int i = 0; i < 3; ++i)
    xml += "    <frame name=\"f" + std::to_string(i) + "\" x=\"" + std::to_string(4 * i) +
           "\" y=\"0\" w=\"4\" h=\"4\" regx=\"2\" regy=\"2\"/>\n";
  xml += "  </framelist>\n</sequence>\n";
  WriteAsset("fx/sheet.xml", xml);
  SetSetting("animatedparticles", "1");
  // Texture corners in sheet pixels (the sheet's surface may be wider).
  const struct {
    float frame, x0, x1;
  } cases[] = {{1, 4, 8}, {2.7f, 8, 12}, {5, 0, 4}, {-1, 0, 4}};
  for (const auto& c : cases) {
    Effect("SetTexture('fx/sheet.xml') pFrame:Init(" + std::to_string(c.frame) + ") SetNumParticles(1)");
    auto* renderer = static_cast<T2dParticleRenderer*>(system_->Renderer());
    ASSERT_TRUE(renderer->DrawsFrames());
    unsigned sw = 0, sh = 0;
    renderer->Texture()->GetTextureSize(sw, sh);
    ASSERT_GE(sw, 12u);
    system_->CreateParticles(1);
    DrawFrame();
    // Sheet pixels are divided by the texture's actual width, not 12.
    EXPECT_NEAR(Vertices()[0].u, c.x0 / float(sw), 1e-6) << "frame " << c.frame;
    EXPECT_NEAR(Vertices()[3].u, c.x1 / float(sw), 1e-6) << "frame " << c.frame;
    // The quad has the frame's size, not the sheet's.
    EXPECT_FLOAT_EQ(Vertices()[1].x - Vertices()[0].x, 4) << "frame " << c.frame;
  }
}

TEST_F(ParticleRendererTest, NonFiniteParticlesAreSkipped) {
  // fPick chooses per particle between a finite position and one with x = 0/0, which is NaN. On
  // the fixed seed, some of the 40 particles get each.
  Effect("SetTexture('fx/dot.png') pPosition:Init(fPick(Vec2(10, 10), Vec2(0/0, 5))) SetNumParticles(40)");
  system_->CreateParticles(40);
  DrawFrame();
  auto* renderer = static_cast<T2dParticleRenderer*>(system_->Renderer());
  EXPECT_GT(renderer->LastQuadCount(), 0);
  EXPECT_LT(renderer->LastQuadCount(), 40);
}

TEST_F(ParticleRendererTest, SystemAlphaScalesEachParticle) {
  Effect("SetTexture('fx/dot.png') pPosition:Init(Vec2(20, 20)) pColor:Init(Color(1, 1, 1, 0.5)) SetNumParticles(1)");
  system_->CreateParticles(1);
  system_->SetAlpha(0.5f);
  DrawFrame();
  // The particle's alpha of 0.5 times the system's 0.5 gives 0.25, and 0.25 × 255 ≈ 64 in the top
  // byte.
  EXPECT_EQ(Vertices()[0].diffuse >> 24, 64u);
}

// The first update and draw grow the arrays for up to 500 particles. The next 100 frames must
// allocate nothing.
TEST_F(ParticleRendererTest, UpdateAndDrawAllocateNothingAfterTheFirstFrame) {
  Effect(
      "RequireVelocity() SetUpGravity(50) pLife = Allocate(1)\n"
      "SetTexture('fx/dot.png') SetBlendMode(kBlendAdditiveAlpha) SetNumParticles(500)\n"
      "pVelocity:Init(fRange(Vec2(-20, -40), Vec2(20, 0))) pLife:Init(fRange(0.2, 1))\n"
      "pPosition:Init(Vec2(64, 48)) pLife:Anim(pLife - fTimeScale(1))\n"
      "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
      "pColor:Anim(fAlpha(pColor, fFade(pLife, 0, 0.2, 1)))\n"
      "Anim(fExpire(fLess(pLife, 0)))\n"
      "local gen = NewParticleGenerator()\n"
      "function Update(s) Spawn(gen(300, s * 1000)) end");
  system_->Update(16);
  DrawFrame();
  int before = gAllocations;
  for (int i = 0; i < 100; ++i) {
    system_->Update(16);
    DrawFrame();
  }
  EXPECT_GT(system_->ParticleCount(), 100);
  // The particle count above is still checked under AddressSanitizer. Only the allocation count is
  // skipped.
  if (!LK_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
  EXPECT_EQ(gAllocations - before, 0);
}

// Reference images on the fixed seed: a burst drawn additively over grey,
// and normal alpha blending of half-transparent squares.
TEST_F(ParticleRendererTest, GoldenEffects) {
  // Alpha falls with the squared distance d from the centre (4, 4): 255 − 15·d, and 0 once d
  // exceeds 16. For example, d = 16 gives 15.
  WriteAsset("fx/soft.png", MakePng(Pixels(9, 9,
                                           [](int x, int y) {
                                             int d = (x - 4) * (x - 4) + (y - 4) * (y - 4);
                                             uint32_t a = d > 16 ? 0 : uint32_t(255 - d * 15);
                                             return a << 24 | 0xFFFFFFu;
                                           }),
                                    9, 9, true));
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"additive_burst",
       "RequireVelocity() SetTexture('fx/soft.png') SetBlendMode(kBlendAdditiveAlpha) SetNumParticles(60)\n"
       "pPosition:Init(Vec2(64, 48)) pVelocity:Init(f2dRadius(fRange(20, 60)))\n"
       "pColor:Init(Color(1, 0.5, 0.2, 0.8)) pScale:Init(fRange(0.6, 1.4))\n"
       "pPosition:Anim(pPosition + fTimeScale(pVelocity))"},
      {"normal_squares",
       "SetTexture('fx/dot.png') SetNumParticles(10) pScale:Init(2)\n"
       "pPosition:Init(fVec(fOpenCycle(Vec2(14, 0), Vec2(114, 0), 10), fRange(30, 60)))\n"
       "pColor:Init(fAlpha(fPick(Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0.4, 1, 1)), 0.6))"},
  };
  for (const auto& c : cases) {
    // The seed is fixed again before each case, so each image gets the same random draws whatever
    // ran before it.
    TLuaParticleSystem::UseFixedSeed(true);
    Effect(c.text);
    system_->CreateParticles(60);
    for (int i = 0; i < 40; ++i) system_->Update(16);
    DrawFrame({0, 0}, 0xFF404040u);
    ExpectGoldenAt(std::string("particles/") + c.name, 3);
  }
}

}  // namespace
