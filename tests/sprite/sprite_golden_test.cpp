// Small sprite trees drawn through the renderer and compared with reference
// PNGs in tests/data/sprite within 3 levels per channel.
#include <cmath>

#include "gfx/animated_texture.h"
#include "gfx/sprite/animated_sprite.h"
#include "gfx/sprite/text_sprite.h"
#include "gfx/text/font_cache.h"
#include "sprite_fixture.h"

namespace {

constexpr int kTolerance = 3;

class SpriteGoldenTest : public SpriteFixture {
 public:
  using SpriteFixture::Image;
};

// An arrow pointing right: a shaft and a head, transparent around it.
std::shared_ptr<TTexture> Arrow(SpriteGoldenTest* f) {
  return f->Image(24, 16, [](int x, int y) {
    int dy = std::abs(2 * y + 1 - 16);  // distance from the middle row, doubled
    bool shaft = x < 14 && dy <= 5;
    bool head = x >= 14 && dy <= 2 * (24 - x);
    return shaft || head ? 0xFFFFD000u : 0x00000000u;
  });
}

// A layered tree: a shadow below the body (layer −1), a half-transparent
// turned badge above it, an arrow and its mirror image, an animation frame
// and tinted, additive children.
TEST_F(SpriteGoldenTest, LayersMirrorAlphaAndBlend) {
  OpenDisplay(128, 96);
  WriteAnimation("strip", 4);

  auto root = std::make_shared<TSprite>();
  auto body = std::make_shared<TSprite>(0);
  // Red growing to the right, green growing downwards.
  body->SetDrawable(Image(32, 24, [](int x, int y) {
    return 0xFF000000u | uint32_t(128 + 4 * x) << 16 | uint32_t(40 + 4 * y) << 8;
  }));
  body->SetPosition(36, 32);
  auto shadow = std::make_shared<TSprite>(-1);
  shadow->SetDrawable(Solid(32, 24, 0xFF2040A0u));
  shadow->SetPosition(5, 5);
  auto badge = std::make_shared<TSprite>(1);
  badge->SetDrawable(Solid(12, 12, 0xFF40FF40u));
  badge->SetRotation(float(M_PI / 4));
  badge->SetAlpha(0.5f);
  badge->SetPosition(14, -10);
  body->AddChild(badge);
  body->AddChild(shadow);
  root->AddChild(body);

  auto arrows = std::make_shared<TSprite>();
  arrows->SetPosition(96, 0);
  auto right = std::make_shared<TSprite>();
  right->SetDrawable(Arrow(this));
  right->SetPosition(0, 20);
  auto left = std::make_shared<TSprite>();
  left->SetDrawable(right->GetDrawable());
  left->SetPosition(0, 44);
  left->SetMirror(kDrawMirrorX);
  left->SetColor({0.3f, 0.6f, 1.0f, 1.0f});
  arrows->AddChild(right);
  arrows->AddChild(left);
  root->AddChild(arrows);

  auto anim = std::make_shared<TAnimatedSprite>(2);
  anim->SetAnimation(TAnimatedTexture::Get("anims/strip"));
  anim->SetScale(4, 4);
  anim->SetCurrentFrame(2);  // blue
  anim->SetPosition(20, 76);
  auto glow = std::make_shared<TSprite>(1);
  glow->SetDrawable(Solid(2, 2, 0xFFFF4000u));
  glow->SetBlendMode(kBlendAdditiveAlpha);
  glow->SetPosition(1, 0);  // in the frame's 4× scaled pixels
  anim->AddChild(glow);
  root->AddChild(anim);

  Frame([&] { root->Draw(TDrawParams()); }, 0xFF303030u);
  ExpectSpriteGolden("layers_mirror_alpha", kTolerance);
  // Spot checks that do not depend on the reference.
  EXPECT_EQ(Rgb(55, 47), 0x2040A0u);       // the shadow showing past the body
  EXPECT_EQ(Rgb(86, 20), 0xFFD000u);       // the right-pointing arrow's shaft
  EXPECT_EQ(Rgb(106, 14), 0x303030u);      // beside its head
  EXPECT_EQ(Rgb(86, 38), 0x303030u);       // mirrored: beside the head, now on the left
  EXPECT_NE(Rgb(106, 44), 0x303030u);      // and the shaft on the right
}

// Text sprites: centred on their position, turned with their parent.
TEST_F(SpriteGoldenTest, TextSprites) {
  OpenDisplay(128, 96);
  auto root = std::make_shared<TSprite>();
  auto plate = std::make_shared<TSprite>();
  plate->SetDrawable(Solid(100, 28, 0xFF204060u));
  plate->SetPosition(64, 24);
  auto title = std::make_shared<TTextSprite>(100, 28, 1);
  title->SetFont(kBuiltinFontName, 20, 0xFFFFFFFFu);
  title->SetAlignment(kHAlignCenter | kVAlignCenter);
  title->SetText("Sprites");
  plate->AddChild(title);
  root->AddChild(plate);

  auto turned = std::make_shared<TSprite>();
  turned->SetPosition(64, 68);
  turned->SetRotation(float(-M_PI / 12));
  turned->SetAlpha(0.8f);
  auto label = std::make_shared<TTextSprite>(120, 20);
  label->SetFont(kBuiltinFontName, 16, 0xFFFFE080u);
  label->SetAlignment(kHAlignCenter | kVAlignCenter);
  label->SetText("<b>turned</b> text");
  turned->AddChild(label);
  root->AddChild(turned);

  Frame([&] { root->Draw(TDrawParams()); }, 0xFF101010u);
  ExpectSpriteGolden("text_sprites", kTolerance);
  EXPECT_EQ(title->TextOrigin().x, 50.0f);
  EXPECT_EQ(title->TextOrigin().y, 14.0f);
}

}  // namespace
