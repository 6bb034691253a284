// The game's text windows built from layout tables: "zvText" placing its
// text block and passing the mouse on, "OutlineText" with its outline and
// turn, "zvTextX" only logging scrolls; and a picture of all three.
#include <gtest/gtest.h>

#include "game/adventure/scene/text_objects.h"
#include "gfx/text/text_box.h"
#include "tests/widgets/widget_fixture.h"
#include "ui/widgets/button.h"

namespace {

class TextObjectsTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    RegisterTextObjectCreators(*script_);
    CopyGameAsset("fonts/arial.mvec");
    PushLayer("layer");
  }

  // The box of lit pixels inside `r` of the back buffer (empty when none).
  TRect Ink(const TRect& r) {
    TRect ink{r.right, r.bottom, r.left, r.top};
    platform::Surface& s = Back();
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if ((s.Row(y)[x] & 0xFFFFFF) != 0) {
          ink.left = std::min(ink.left, x);
          ink.top = std::min(ink.top, y);
          ink.right = std::max(ink.right, x + 1);
          ink.bottom = std::max(ink.bottom, y + 1);
        }
    return ink;
  }
};

TEST_F(TextObjectsTest, BoxFlagsPlaceTheTextBlockInTheWindow) {
  // A 200 × 100 window at (20, 20); the block is a short word. Each case:
  // the free space left, right, above and below the ink, as the flags want.
  struct Case {
    int flags;
    const char* horizontal;  // "left", "centre", "right"
    const char* vertical;    // "top", "middle", "bottom"
  } cases[] = {
      {0, "left", "top"},     {1, "centre", "top"},     {2, "right", "top"},    {4, "left", "middle"},
      {8, "left", "bottom"},  {5, "centre", "middle"},  {10, "right", "bottom"},
  };
  for (const Case& c : cases) {
    Run("MakeDialog{ zvText{ name='t', x=20, y=20, w=200, h=100, box_flags=" + std::to_string(c.flags) +
        ", font={'fonts/arial.mvec', 24, {1, 1, 1, 1}}, label='Word' } }");
    DrawFrame();
    TRect ink = Ink({20, 20, 220, 120});
    ASSERT_LT(ink.left, ink.right) << c.flags;
    int left = ink.left - 20, right = 220 - ink.right, top = ink.top - 20, bottom = 120 - ink.bottom;
    std::string h = c.horizontal, v = c.vertical;
    if (h == "left") EXPECT_LE(left, 4) << c.flags;
    if (h == "right") EXPECT_LE(right, 4) << c.flags;
    if (h == "centre") EXPECT_LE(std::abs(left - right), 3) << c.flags;
    // Line boxes hold room above and below the letters.
    if (v == "top") EXPECT_LE(top, 8) << c.flags;
    if (v == "bottom") EXPECT_LE(bottom, 8) << c.flags;
    if (v == "middle") EXPECT_LE(std::abs(top - bottom), 6) << c.flags;
    manager_->PopModal();
    PushLayer("layer");
  }
}

TEST_F(TextObjectsTest, ClippedKeepsTheDrawingInsideTheWindow) {
  for (bool clipped : {false, true}) {
    Run(std::string("MakeDialog{ zvText{ name='t', x=20, y=20, w=60, h=30, clipped=") + (clipped ? "true" : "false") +
        ", font={'fonts/arial.mvec', 24, {1, 1, 1, 1}}, label='Longer than its window' } }");
    DrawFrame();
    // The words wrap at the window's width and run on below it.
    TRect outside = Ink({0, 50, 320, 240});
    EXPECT_EQ(outside.left < outside.right, !clipped) << clipped;
    manager_->PopModal();
    PushLayer("layer");
  }
}

TEST_F(TextObjectsTest, TextWindowsWithoutHitsLetTheMouseThroughToWhatIsUnder) {
  manager_->PopModal();
  for (const char* type : {"zvText", "zvTextX", "Text"}) {
    TModalWindow* layer = PushLayer(type);
    Run("gReturnValue = nil");
    // The text window is made last: it lies over the button.
    Run(std::string("MakeDialog{ Button{ name='under', x=0, y=0, w=100, h=40, close=true }, ") + type +
        "{ name='over', x=0, y=0, w=100, h=40, label='Over' } }");
    bool seeThrough = std::string(type) != "Text";
    TWindow* hit = layer->DeepHitTest({50, 20});
    ASSERT_NE(hit, nullptr) << type;
    EXPECT_EQ(hit->GetName(), seeThrough ? "under" : "over") << type;
    if (seeThrough) {
      Click(50, 20);
      Send(kEventIdle);
      EXPECT_EQ(Global("gReturnValue"), "under") << type;
    }
    // The button's press closed the layer; otherwise close it here.
    if (manager_->TopModal() == layer) manager_->PopModal();
  }
}

TEST_F(TextObjectsTest, OutlineTextMarksUpEveryTextAndTurnsAboutItsCentre) {
  Run("MakeDialog{ OutlineText{ name='o', x=10, y=10, w=200, h=60, flags=5, textangle=0.5,"
      " font={'fonts/arial.mvec', 24, {1, 1, 1, 1}, outline_color={1, 0.5, 0, 1}, outline_size=4}, label='Title' },"
      " OutlineText{ name='plain', x=10, y=100, w=200, h=60, font={'fonts/arial.mvec', 24, {1, 1, 1, 1}},"
      " label='Plain' } }");
  auto* o = Find<OutlineText>("o");
  ASSERT_NE(o, nullptr);
  const std::string prefix = "<outline color=\"ff7f00\" size='4'\\>";
  EXPECT_EQ(o->Box()->Text(), prefix + "Title");
  EXPECT_EQ(o->GetText(), "Title");
  o->SetText("Again");
  EXPECT_EQ(o->Box()->Text(), prefix + "Again");
  o->SetText(prefix + "Once");  // not doubled
  EXPECT_EQ(o->Box()->Text(), prefix + "Once");
  // Without an outline size nothing is added.
  EXPECT_EQ(Find<OutlineText>("plain")->Box()->Text(), "Plain");
  Run("gText = GetLabel('o')");
  EXPECT_EQ(Global("gText"), "Once");
}

TEST_F(TextObjectsTest, ZvTextXOnlyLogsItsScroll) {
  Run("MakeDialog{ zvTextX{ name='x', x=0, y=0, w=100, h=20, label='One<br>Two<br>Three' } }");
  auto* x = Find<zvTextX>("x");
  ASSERT_NE(x, nullptr);
  x->SetScroll(1, 0.5f);
  EXPECT_TRUE(Logged("zvTextX::SetScroll(1.000000, 0.500000)"));
  EXPECT_EQ(x->FirstVisibleLine(), 0);
}

TEST_F(TextObjectsTest, GoldenTheThreeWindowTypes) {
  Run(R"(MakeDialog{
    zvText{ name='z', x=10, y=10, w=300, h=70, box_flags=5, flags=1,
            font={'fonts/arial.mvec', 20, {0.6, 0.9, 1, 1}}, label='Centred block<br>of two lines' },
    OutlineText{ name='o', x=10, y=90, w=300, h=70, flags=5, textangle=-0.15,
                 font={'fonts/arial.mvec', 34, {1, 0.85, 0.4, 1}, outline_color={0.5, 0.1, 0.1, 1}, outline_size=3},
                 label='Turned title' },
    zvTextX{ name='x', x=10, y=170, w=300, h=60, font={'fonts/arial.mvec', 18, {0.8, 1, 0.7, 1}},
             label='zvTextX: plain text, no mouse' },
  })");
  DrawFrame();
  ExpectGoldenAt("speech/text_windows", 24);
}

}  // namespace
