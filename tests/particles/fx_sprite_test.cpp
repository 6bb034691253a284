/*
 * These tests check a sprite that runs a particle effect script. The emitter's locus and up
 * direction come from the parent's draw parameters, and the sprite's rotation turns the up
 * direction. The tests also cover spawning and drawing, child effects created by CreateFx that are
 * removed once finished, and the script's random helpers. Each test opens a 128 × 96 display with
 * an opaque white 4 × 4 dot texture.
 */
#include <gtest/gtest.h>

#include "gfx/particles/fx_sprite.h"
#include "gfx/renderer.h"
#include "particle_fixture.h"

namespace {

class FxSpriteTest : public ParticleFixture {
 protected:
  void SetUp() override {
    ParticleFixture::SetUp();
    OpenDisplay(128, 96);
    WriteAsset("fx/dot.png", MakePng(Pixels(4, 4, [](int, int) { return 0xFFFFFFFFu; }), 4, 4, true));
  }
  // The sprite is placed at (x, y) and marked driven by its owner. A failed load fails the test
  // but still returns the sprite.
  std::shared_ptr<TFxSprite> Sprite(const std::string& file, float x, float y) {
    auto s = std::make_shared<TFxSprite>();
    s->SetDrivenByOwner(true);
    s->SetPosition(x, y);
    EXPECT_TRUE(s->LoadFx(file));
    return s;
  }
  // The back buffer is cleared to opaque black first, so any white pixel checked afterwards was
  // drawn by the sprite.
  void Draw(TFxSprite& s, const TDrawParams& parent) {
    TRenderer& r = TRenderer::Get();
    ASSERT_TRUE(r.BeginDraw(false));
    Back().Fill({0, 0, Back().Width(), Back().Height()}, 0xFF000000u);
    s.Draw(parent);
    r.EndDraw(false);
  }
};

TEST_F(FxSpriteTest, ParticleBornAtTheLocusShowsAtTheEmitterPoint) {
  WriteAsset("fx/one.lua", "SetTexture('dot.png') pPosition:Init(dLocus) SetNumParticles(4) function Update(s) Spawn(1) end");
  auto sprite = Sprite("fx/one.lua", 30, 20);
  // The parent offset (10, 5) is added to the sprite's (30, 20), giving the locus (40, 25).
  TDrawParams parent(10, 5, 1);
  sprite->PlaceEmitter(parent);
  EXPECT_FLOAT_EQ(sprite->Locus().x, 40);
  EXPECT_FLOAT_EQ(sprite->Locus().y, 25);
  EXPECT_FLOAT_EQ(sprite->Up().x, 0);
  EXPECT_FLOAT_EQ(sprite->Up().y, -1);
  sprite->Advance(16);
  ASSERT_EQ(sprite->System().ParticleCount(), 1);
  Draw(*sprite, parent);
  // The white dot covers the locus pixel (40, 25), but a 4-pixel dot does not reach 5 pixels to
  // the right.
  EXPECT_EQ(Back().Row(25)[40] & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(Back().Row(25)[45] & 0xFFFFFFu, 0u);
  // A turned sprite turns the emitter's up direction.
  sprite->SetRotation(3.14159265f / 2);
  sprite->PlaceEmitter(parent);
  EXPECT_NEAR(sprite->Up().x, -1, 1e-6);
  EXPECT_NEAR(sprite->Up().y, 0, 1e-6);
}

TEST_F(FxSpriteTest, CreateFxAddsAChildEffectThatGoesWhenDone) {
  // The global 'made' makes the parent create exactly one child, on its first Update.
  WriteAsset("fx/parent.lua",
             "function Update(s) if not made then made = true CreateFx { x = 5, y = 6, layer = 2, spec = 'child.lua' } end end");
  WriteAsset("fx/child.lua",
             "SetNumParticles(3) pLife = Allocate(1) pLife:Init(0.1) pLife:Anim(pLife - fTimeScale(1))\n"
             "pPosition:Init(dLocus) Anim(fExpire(fLess(pLife, 0)))\n"
             "function Update(s) if not burst then burst = true Spawn(3) Done() end end");
  auto sprite = Sprite("fx/parent.lua", 30, 20);
  sprite->PlaceEmitter(TDrawParams(10, 5, 1));
  sprite->Advance(16);
  ASSERT_EQ(sprite->Children().size(), 1u);
  auto* child = static_cast<TFxSprite*>(sprite->Children().front().get());
  ASSERT_TRUE(child->IsKindOf(TFxSprite::ClassId()));
  EXPECT_EQ(child->GetLayer(), 2);
  EXPECT_EQ(child->FileName(), "fx/child.lua");
  // The child's locus is the parent's locus (40, 25) plus the CreateFx offset (5, 6).
  EXPECT_FLOAT_EQ(child->Locus().x, 45);
  EXPECT_FLOAT_EQ(child->Locus().y, 31);
  sprite->Advance(16);
  // The child spawns its 3 particles on its first own update. The first float of record 0 is the x
  // position, set from the locus: 45.
  EXPECT_EQ(child->System().ParticleCount(), 3);
  EXPECT_FLOAT_EQ(child->System().Pool().Get(0, 0), 45);
  // pLife starts at 0.1 and falls each step. Ten more 16 ms steps let every particle expire, and
  // the child, which already called Done(), is then removed from the parent.
  for (int i = 0; i < 10; ++i) sprite->Advance(16);
  EXPECT_TRUE(sprite->Children().empty());
}

TEST_F(FxSpriteTest, RandomFunctionsStayInTheirRanges) {
  // With 500 draws on the fixed seed, RandomRange(1, 6) must reach both ends, so both bounds are
  // inclusive. RandomFloat stays in [0, 1) and gets above 0.9. A range with equal bounds returns
  // that bound.
  Effect(
      "low, high, fmin, fmax = 100, -100, 1, 0\n"
      "for i = 1, 500 do local r = RandomRange(1, 6) if r < low then low = r end if r > high then high = r end\n"
      "local f = RandomFloat() if f < fmin then fmin = f end if f > fmax then fmax = f end end\n"
      "whole = RandomRange(2, 2)");
  EXPECT_EQ(Global("low"), 1);
  EXPECT_EQ(Global("high"), 6);
  EXPECT_GE(Global("fmin"), 0);
  EXPECT_LT(Global("fmax"), 1);
  EXPECT_GT(Global("fmax"), 0.9);
  EXPECT_EQ(Global("whole"), 2);
}

}  // namespace
