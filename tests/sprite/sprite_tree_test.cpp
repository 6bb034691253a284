// The sprite tree: layer order, parents, parameter combination, bounds,
// pixel hit tests and the live sprite count.
#include <cmath>
#include <string>
#include <vector>

#include "app/settings.h"
#include "gfx/sprite/animated_sprite.h"
#include "gfx/sprite/hit_test_target.h"
#include "gfx/sprite/text_sprite.h"
#include "gfx/sprite/sprite.h"
#include "platform/draw_device.h"
#include "sprite_fixture.h"

namespace {

// A sprite that remembers its name and counts its sorts.
class NamedSprite : public TSprite {
 public:
  NamedSprite(std::string n, int layer) : TSprite(layer), name(std::move(n)) {}
  // Counts every sort the parent is asked to do, so a test can check whether SetLayer re-sorted,
  // and still runs the base sort so the order stays real.
  void SortChildren() override {
    ++sorts;
    TSprite::SortChildren();
  }
  std::string name;
  int sorts = 0;
};

// Joins the children's names in list order; the cast is only valid when every child is a
// NamedSprite.
std::string Order(const TSprite& parent) {
  std::string out;
  for (const auto& c : parent.Children()) out += static_cast<NamedSprite*>(c.get())->name;
  return out;
}

class SpriteTreeTest : public SpriteFixture {
 protected:
  void SetUp() override {
    SpriteFixture::SetUp();
    OpenDisplay(64, 48);
  }
};

// Children are kept stably sorted by layer. For example, layers {2, -1, 0, 2, -1, 0} give b, e on
// −1, then c, f on 0, then a, d on 2, which reads "becfad".
TEST_F(SpriteTreeTest, ChildrenAreSortedByLayerKeepingInsertionOrder) {
  struct Case {
    std::vector<int> layers;  // child i is named 'a' + i
    const char* order;
  } cases[] = {
      {{0, 0, 0}, "abc"},
      {{2, -1, 0, 2, -1, 0}, "becfad"},
      {{5, 4, 3, 2, 1}, "edcba"},
      {{-3, 7, -3, 7, 0}, "acebd"},
  };
  for (const Case& c : cases) {
    // A fresh parent on the stack for each case, so children from the previous case never carry
    // over.
    NamedSprite parent("P", 0);
    for (size_t i = 0; i < c.layers.size(); ++i)
      parent.AddChild(std::make_shared<NamedSprite>(std::string(1, char('a' + i)), c.layers[i]));
    EXPECT_EQ(Order(parent), c.order);
  }
}

TEST_F(SpriteTreeTest, ClassNamesAndKinds) {
  TSprite plain;
  TAnimatedSprite animated;
  TTextSprite text(10, 10);
  struct Case {
    const TSprite& s;
    const char* name;
    bool animatedKind, textKind;
  } cases[] = {{plain, "TSprite", false, false},
               {animated, "TAnimatedSprite", true, false},
               {text, "TTextSprite", false, true}};
  for (const Case& c : cases) {
    EXPECT_STREQ(c.s.GetClassName(), c.name);
    EXPECT_TRUE(c.s.IsKindOf(TSprite::ClassId()));
    EXPECT_EQ(c.s.IsKindOf(TAnimatedSprite::ClassId()), c.animatedKind) << c.name;
    EXPECT_EQ(c.s.IsKindOf(TTextSprite::ClassId()), c.textKind) << c.name;
  }
  // The three locals above are the only sprites alive at this point, so the published count reads
  // 3.
  EXPECT_EQ(GetSetting("current_sprite_count"), "3");
}

// The sprites are centred on the parent's position (20, 20): below covers 12–28, the parent 16–24,
// above 18–22 and later 19–21. Each probe lands where exactly one more layer begins, and below
// sorts first even though it was added second.
TEST_F(SpriteTreeTest, NegativeLayersDrawBelowTheParentsImageOthersAbove) {
  auto parent = std::make_shared<TSprite>();
  parent->SetDrawable(Solid(8, 8, 0xFFFF0000u));
  parent->SetPosition(20, 20);
  auto below = std::make_shared<TSprite>(-1);
  below->SetDrawable(Solid(16, 16, 0xFF0000FFu));
  auto above = std::make_shared<TSprite>(0);
  above->SetDrawable(Solid(4, 4, 0xFF00FF00u));
  // Equal layers draw in the order they were added: white covers green.
  auto later = std::make_shared<TSprite>(0);
  later->SetDrawable(Solid(2, 2, 0xFFFFFFFFu));
  parent->AddChild(above);
  parent->AddChild(below);
  parent->AddChild(later);
  Frame([&] { parent->Draw(TDrawParams()); });
  EXPECT_EQ(Rgb(13, 13), 0x0000FFu);  // only the layer −1 child reaches here
  EXPECT_EQ(Rgb(17, 17), 0xFF0000u);  // the parent's image over it
  EXPECT_EQ(Rgb(18, 18), 0x00FF00u);  // layer 0 over the parent
  EXPECT_EQ(Rgb(19, 19), 0xFFFFFFu);  // added later, same layer: on top
}

TEST_F(SpriteTreeTest, AddChildMovesBetweenParentsAndNeverDuplicates) {
  auto a = std::make_shared<NamedSprite>("A", 0);
  auto b = std::make_shared<NamedSprite>("B", 0);
  auto child = std::make_shared<NamedSprite>("c", 0);
  a->AddChild(child);
  // Adding the same child a second time leaves one entry, not two.
  a->AddChild(child);
  EXPECT_EQ(a->Children().size(), 1u);
  EXPECT_EQ(child->GetParent(), a.get());

  // Passing the old parent's own list entry must work too.
  b->AddChild(a->Children().front());
  EXPECT_TRUE(a->Children().empty());
  ASSERT_EQ(b->Children().size(), 1u);
  EXPECT_EQ(child->GetParent(), b.get());

  // RemoveChild answers false when the sprite is not a child of this parent.
  EXPECT_FALSE(a->RemoveChild(child.get()));
  EXPECT_TRUE(b->RemoveChild(child.get()));
  EXPECT_EQ(child->GetParent(), nullptr);
  EXPECT_FALSE(child->RemoveFromParent());

  // A sprite cannot become its own descendant.
  a->AddChild(b);
  b->AddChild(a);
  b->AddChild(b);
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_TRUE(b->Children().empty());

  // A parent's end leaves its children parentless.
  a->AddChild(child);
  // This drops the last owner of a, and its destruction has to clear child's parent pointer.
  a.reset();
  EXPECT_EQ(child->GetParent(), nullptr);
}

TEST_F(SpriteTreeTest, SetLayerResortsOnlyOnChange) {
  auto parent = std::make_shared<NamedSprite>("P", 0);
  auto x = std::make_shared<NamedSprite>("x", 1);
  auto y = std::make_shared<NamedSprite>("y", 2);
  parent->AddChild(x);
  parent->AddChild(y);
  // The baseline is taken after the adds, because AddChild may itself sort.
  int sorts = parent->sorts;
  x->SetLayer(1);
  EXPECT_EQ(parent->sorts, sorts);
  x->SetLayer(3);
  EXPECT_EQ(parent->sorts, sorts + 1);
  EXPECT_EQ(Order(*parent), "yx");
  x->SetLayer(2);  // equal layers: the stable sort keeps y first
  EXPECT_EQ(Order(*parent), "yx");
}

// Each sprite is a 4 × 4 square centred 10 pixels to the right of its parent, at x = 10, 20 and
// 30. Depth 0 draws only the root, 1 adds the child, and −1 draws every level.
TEST_F(SpriteTreeTest, DepthLimitsTheLevelsDrawn) {
  auto root = std::make_shared<TSprite>();
  root->SetDrawable(Solid(4, 4, 0xFFFF0000u));
  root->SetPosition(10, 10);
  auto child = std::make_shared<TSprite>();
  child->SetDrawable(Solid(4, 4, 0xFF00FF00u));
  child->SetPosition(10, 0);
  auto grandchild = std::make_shared<TSprite>();
  grandchild->SetDrawable(Solid(4, 4, 0xFF0000FFu));
  grandchild->SetPosition(10, 0);
  child->AddChild(grandchild);
  root->AddChild(child);
  struct Case {
    int depth;
    uint32_t root, child, grandchild;
  } cases[] = {{0, 0xFF0000u, 0, 0}, {1, 0xFF0000u, 0x00FF00u, 0}, {-1, 0xFF0000u, 0x00FF00u, 0x0000FFu}};
  for (const Case& c : cases) {
    // Each frame clears to black, so a level that was not drawn reads 0.
    Frame([&] { root->Draw(TDrawParams(), c.depth); });
    EXPECT_EQ(Rgb(10, 10), c.root) << c.depth;
    EXPECT_EQ(Rgb(20, 10), c.child) << c.depth;
    EXPECT_EQ(Rgb(30, 10), c.grandchild) << c.depth;
  }
  // An invisible sprite draws nothing, children included.
  root->SetVisible(false);
  Frame([&] { root->Draw(TDrawParams()); });
  EXPECT_EQ(Rgb(10, 10), 0u);
  EXPECT_EQ(Rgb(20, 10), 0u);
}

// The 8 × 4 image centred at (20, 20) spans x 16–24, so x = 17 lies in the left half and x = 22 in
// the right. A mirror on just one of parent or child swaps the halves, and a mirror on both
// cancels out.
TEST_F(SpriteTreeTest, MirrorFlagsCombineByExclusiveOr) {
  // Left half red, right half blue.
  auto image = Image(8, 4, [](int x, int) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; });
  struct Case {
    int parentFlags, childFlags;
    uint32_t left;
  } cases[] = {{0, 0, 0xFF0000u}, {kDrawMirrorX, 0, 0x0000FFu}, {0, kDrawMirrorX, 0x0000FFu},
               {kDrawMirrorX, kDrawMirrorX, 0xFF0000u}};
  for (const Case& c : cases) {
    auto parent = std::make_shared<TSprite>();
    parent->SetMirror(c.parentFlags);
    auto child = std::make_shared<TSprite>();
    child->SetDrawable(image);
    child->SetPosition(20, 20);
    child->SetMirror(c.childFlags);
    parent->AddChild(child);
    Frame([&] { parent->Draw(TDrawParams()); });
    EXPECT_EQ(Rgb(17, 19), c.left) << c.parentFlags << " " << c.childFlags;
    // Red XOR 0xFF00FF is blue and blue XOR it is red, so the right half always shows the other
    // colour.
    EXPECT_EQ(Rgb(22, 19), c.left ^ 0xFF00FFu);
  }
}

TEST_F(SpriteTreeTest, ParametersCombineDownTheTree) {
  TSprite parent, child;
  parent.SetRotation(float(M_PI / 2));
  parent.SetPosition(100, 50);
  parent.SetAlpha(0.5f);
  parent.SetBlendMode(kBlendAdditiveAlpha);
  child.SetPosition(10, 0);
  child.SetScale(2, 2);
  child.SetAlpha(0.5f);
  // Flags are set through Params() directly because no setter is used for the vertical mirror
  // here.
  child.Params().flags = kDrawMirrorY;
  TDrawParams top = parent.Combine(TDrawParams());
  TDrawParams p = child.Combine(top);
  // The child's own transform first: (1, 0) → scaled (2, 0) → moved (12, 0)
  // → the parent's quarter turn (0, 12) → moved (100, 62).
  TVec2 q = p.matrix.Apply({1, 0});
  EXPECT_NEAR(q.x, 100.0f, 1e-4);
  EXPECT_NEAR(q.y, 62.0f, 1e-4);
  // The alphas multiply: 0.5 × 0.5 = 0.25.
  EXPECT_FLOAT_EQ(p.alpha, 0.25f);
  EXPECT_EQ(p.blendMode, kBlendAdditiveAlpha);  // −1 inherits
  EXPECT_EQ(p.flags, kDrawMirrorY);
  child.SetBlendMode(kBlendOpaque);
  EXPECT_EQ(child.Combine(top).blendMode, kBlendOpaque);
  // Only the parent's mirror bits pass down, not its center or source flags.
  TDrawParams flagged;
  flagged.flags = kDrawMirrorX | kDrawCenter | kDrawSourceRect;
  EXPECT_EQ(child.Combine(flagged).flags, kDrawMirrorX | kDrawMirrorY);
}

// The 10 × 6 image at (20, 30) is centred by default, giving (15, 27)–(25, 33). Centre (0, 0)
// moves the box to start at the position, a 4 × 4 source rect shrinks it to (18, 28)–(22, 32),
// scale 2 doubles it to 20 × 12, and a quarter turn stands it up as 6 × 10.
TEST_F(SpriteTreeTest, BoundsOfImagesAndSubtrees) {
  auto root = std::make_shared<TSprite>();
  EXPECT_EQ([&] {
    TRect r;
    root->GetBounds(r, TDrawParams());
    return r;
  }(), kEmptySpriteBounds);
  root->SetDrawable(Solid(10, 6, 0xFFFFFFFFu));
  root->SetPosition(20, 30);
  struct Case {
    std::function<void(TSprite&)> set;
    TRect bounds;
  } cases[] = {
      {[](TSprite&) {}, {15, 27, 25, 33}},
      {[](TSprite& s) { s.SetCenter(0, 0); }, {20, 30, 30, 36}},
      {[](TSprite& s) { s.SetSourceRect({0, 0, 4, 4}); }, {18, 28, 22, 32}},
      {[](TSprite& s) { s.SetScale(2, 2); }, {10, 24, 30, 36}},
      {[](TSprite& s) { s.SetRotation(float(M_PI / 2)); }, {17, 25, 23, 35}},
  };
  for (const Case& c : cases) {
    auto s = std::make_shared<TSprite>();
    s->SetDrawable(root->GetDrawable());
    s->SetPosition(20, 30);
    c.set(*s);
    TRect r;
    s->GetBounds(r, TDrawParams());
    EXPECT_EQ(r, c.bounds) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  // Children widen the bounds unless the depth stops at the sprite.
  auto child = std::make_shared<TSprite>();
  child->SetDrawable(Solid(2, 2, 0xFFFFFFFFu));
  child->SetPosition(30, 0);
  root->AddChild(child);
  TRect r;
  root->GetBounds(r, TDrawParams());
  // The child's 2 × 2 image is centred at 20 + 30 = 50, so it reaches x = 51 and widens only the
  // right edge.
  EXPECT_EQ(r, (TRect{15, 27, 51, 33}));
  root->GetBounds(r, TDrawParams(), 0);
  EXPECT_EQ(r, (TRect{15, 27, 25, 33}));
  // The parent's parameters move everything.
  root->GetBounds(r, TDrawParams(-15, -27, 1.0f), 0);
  // The parameters shift by (−15, −27), which puts the top-left corner at (15 − 15, 27 − 27) = (0,
  // 0).
  EXPECT_EQ(r, (TRect{0, 0, 10, 6}));
}

// A threshold of −1 tests only the box: right and bottom edges are excluded, so 18 and 14 miss.
// Any other threshold tests the drawn alpha, where (11, 11) is transparent, 13.9 just misses the
// opaque part and (17.9, 13.9) is still inside it.
TEST_F(SpriteTreeTest, HitTestsByBoundsOrByDrawnAlpha) {
  // Opaque only in the bottom-right 4 × 2 texels; placed at (10, 10)-(18, 14),
  // so the opaque pixels are (14, 12)-(18, 14).
  auto s = std::make_shared<TSprite>();
  s->SetDrawable(Image(8, 4, [](int x, int y) { return x >= 4 && y >= 2 ? 0xFFFFFFFFu : 0x00FFFFFFu; }));
  s->SetCenter(0, 0);
  s->SetPosition(10, 10);
  TDrawParams root;
  struct Case {
    TVec2 p;
    int threshold;
    bool hit;
  } cases[] = {
      {{11, 11}, -1, true},     {{11, 11}, 128, false},        {{14, 12}, 128, true},
      {{13.9f, 12}, 128, false}, {{14, 11.9f}, 128, false},     {{17.9f, 13.9f}, 255, true},
      {{18, 11}, -1, false},     {{9.9f, 11}, -1, false},       {{12, 14}, -1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s->HitTest(c.p, root, c.threshold), c.hit) << c.p.x << "," << c.p.y << " " << c.threshold;
  // The pixel test renders the subtree: a child covers the transparent part.
  auto child = std::make_shared<TSprite>(-1);
  child->SetDrawable(Solid(2, 2, 0xFFFFFFFFu));
  child->SetPosition(1, 1);  // relative to the parent's position
  s->AddChild(child);
  EXPECT_TRUE(s->HitTest({11.5f, 11.5f}, root, 128));
  EXPECT_FALSE(s->HitTest({11.5f, 11.5f}, root, 128, 0));
  s->SetVisible(false);
  // An invisible sprite misses even the box-only test inside its bounds.
  EXPECT_FALSE(s->HitTest({15, 11}, root, -1));
}

// The group has no image. Its child spans (8, 8)–(12, 12), and the child's area counts for the
// group only once hittestchildren is 1.
TEST_F(SpriteTreeTest, SpritesWithoutImageAreHitOnlyWithHitTestChildren) {
  auto group = std::make_shared<TSprite>();
  auto child = std::make_shared<TSprite>();
  child->SetDrawable(Solid(4, 4, 0xFFFFFFFFu));
  child->SetPosition(10, 10);
  group->AddChild(child);
  EXPECT_FALSE(group->HitTest({10, 10}, TDrawParams(), 128));
  SetSetting("hittestchildren", "1");
  EXPECT_TRUE(group->HitTest({10, 10}, TDrawParams(), 128));
  EXPECT_FALSE(group->HitTest({13, 10}, TDrawParams(), 128));  // right of the child's (8, 8)-(12, 12)
}

// At 32 bits the threshold passes through unchanged. In 16-bit mode anything above 240 is lowered
// to 240, while lower values and −1 stay as they are.
TEST_F(SpriteTreeTest, SixteenBitModeLowersHighThresholds) {
  std::pair<int, int> thirtyTwo[] = {{250, 250}, {255, 255}, {128, 128}};
  for (auto [given, used] : thirtyTwo) EXPECT_EQ(SpriteHitThreshold(given), used) << given;
  // The desktop is faked as 16-bit before SetDisplay, so the renderer switches to its 16bitmode
  // option.
  platform::Faults().desktopBits = 16;
  display_->SetDisplay(64, 48, false, true);
  ASSERT_EQ(TRenderer::Get().GetOption("16bitmode"), "1");
  std::pair<int, int> sixteen[] = {{250, 240}, {255, 240}, {241, 240}, {240, 240}, {239, 239}, {128, 128}, {-1, -1}};
  for (auto [given, used] : sixteen) EXPECT_EQ(SpriteHitThreshold(given), used) << given;
  // Four bits of alpha: an opaque pixel still reaches 250, one of 238 not.
  for (auto [alpha, hit] : {std::pair<uint32_t, bool>{255, true}, {238, false}}) {
    auto s = std::make_shared<TSprite>();
    s->SetDrawable(Solid(4, 4, alpha << 24 | 0xFFFFFFu));
    s->SetPosition(10, 10);
    // The asked threshold of 250 becomes 240, so alpha 255 still hits and 238 falls below it.
    EXPECT_EQ(s->HitTest({10, 10}, TDrawParams(), 250), hit) << alpha;
  }
}

// A pixel test (threshold 128) needs a render-target block, so inside an open frame it answers
// false. The box-only test (−1) needs none and still hits; after EndDraw the pixel test works
// again.
TEST_F(SpriteTreeTest, HitTestInsideAFrameAnswersFalse) {
  auto s = std::make_shared<TSprite>();
  s->SetDrawable(Solid(4, 4, 0xFFFFFFFFu));
  s->SetPosition(10, 10);
  ASSERT_TRUE(TRenderer::Get().BeginDraw(false));
  // A render-target block cannot begin inside a frame.
  EXPECT_FALSE(s->HitTest({10, 10}, TDrawParams(), 128));
  EXPECT_TRUE(s->HitTest({10, 10}, TDrawParams(), -1));
  TRenderer::Get().EndDraw(false);
  EXPECT_TRUE(s->HitTest({10, 10}, TDrawParams(), 128));
}

TEST_F(SpriteTreeTest, LiveCountIsPublishedAndTheHitTargetIsShared) {
  int base = TSprite::LiveCount();
  // No sprite from an earlier test may still be alive, or every count below would be off.
  ASSERT_EQ(base, 0);
  auto a = std::make_shared<TSprite>();
  EXPECT_EQ(GetSetting("current_sprite_count"), "1");
  {
    auto b = std::make_shared<TSprite>();
    a->AddChild(b);
    EXPECT_EQ(GetSetting("current_sprite_count"), "2");
  }
  // b's handle went out of scope, but a's child list still owns it.
  EXPECT_EQ(GetSetting("current_sprite_count"), "2");  // the parent holds it
  a->SetDrawable(Solid(4, 4, 0xFFFFFFFFu));
  a->SetPosition(10, 10);
  EXPECT_FALSE(ExistingSpriteHitTestTarget());
  // Threshold 1 forces a pixel test, and that first pixel test is what creates the shared target;
  // it is at least as wide as the 4-pixel sprite.
  EXPECT_TRUE(a->HitTest({10, 10}, TDrawParams(), 1));
  std::shared_ptr<TTexture> target = ExistingSpriteHitTestTarget();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->GetWidth(), 4u);
  a->HitTest({11, 11}, TDrawParams(), 1);
  // The second pixel test reuses the same target instead of making a new one.
  EXPECT_EQ(ExistingSpriteHitTestTarget(), target);
  target.reset();
  a.reset();
  EXPECT_EQ(GetSetting("current_sprite_count"), "0");
  // Once the test's handle and every sprite are gone, no target remains.
  EXPECT_FALSE(ExistingSpriteHitTestTarget());
}

}  // namespace
