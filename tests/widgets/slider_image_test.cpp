// Sliders (value, drags, page clicks, orientation) and image windows
// (autoscale, sizing), plus reference pictures of the drawn widgets.
#include <cmath>

#include "gfx/texture.h"
#include "tests/widgets/widget_fixture.h"
#include "ui/widgets/button.h"
#include "ui/widgets/image.h"
#include "ui/widgets/slider.h"
#include "ui/widgets/text.h"
#include "ui/widgets/text_edit.h"

namespace {

uint32_t Thumb(int, int) { return 0xFFE0C040u; }
uint32_t ThumbLit(int, int) { return 0xFFFFFF80u; }
// A rail piece 8 wide: a dark border and a lighter middle, with a red top
// row so that the turn of horizontal rails shows.
uint32_t RailEnd(int x, int y) { return y == 0 ? 0xFFFF0000u : (x == 0 || x == 7) ? 0xFF404040u : 0xFFA0A0A0u; }
uint32_t RailMid(int x, int) { return (x == 0 || x == 7) ? 0xFF404040u : 0xFF70A0D0u; }
// An arrow pointing right on a dark square, so mirroring and turning show.
uint32_t Arrow(int x, int y) {
  int dy = std::abs(y - 12);
  if (x >= 4 && x < 28 && dy <= 2) return 0xFFFFFFFFu;
  if (x >= 18 && x < 30 && dy <= 30 - x) return 0xFFFF8000u;
  return (x < 2 || y < 2) ? 0xFF00C000u : 0xFF202040u;
}

class SliderTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    WritePicture("thumb", 20, 20, Thumb);
    WritePicture("thumblit", 20, 20, ThumbLit);
    WritePicture("railend", 8, 6, RailEnd);
    WritePicture("railmid", 8, 4, RailMid);
    PushLayer("dlg");
  }
  TSlider* Make(const std::string& keys) {
    Run("MakeDialog{ Recorder{ name='panel', w=320, h=240, TSlider{ name='s', x=50, y=40" + keys +
        ", sliderimage='thumb.png', sliderrollimage='thumblit.png', railtop='railend.png',"
        " railmid='railmid.png', railbot='railend.png' } } }");
    return Find<TSlider>("s");
  }
  int Count(int kind) {
    return static_cast<int>(std::count(messages_.begin(), messages_.end(), std::to_string(kind) + ":s"));
  }
};

TEST_F(SliderTest, ValuePlacesTheThumbAndDragsFollowThePointerPastBothEnds) {
  TSlider* s = Make(", w=200, h=20, value=0.5");
  ASSERT_TRUE(s->IsHorizontal());
  EXPECT_EQ(s->Thumb()->GetRect().left, 90);
  EXPECT_EQ(s->Thickness(), 20);
  // Grab the thumb (slider at x 50, y 40 on the screen).
  Move(50 + 95, 50);
  EXPECT_EQ(s->Thumb()->GetImage(), TTexture::Get("thumblit.png"));
  Send(kEventMouseDown, 50 + 95, 50);
  ASSERT_TRUE(s->IsDragging());
  Move(50 + 100, 50);
  EXPECT_FLOAT_EQ(s->GetValue(), 0.5f);
  Move(50 + 150, 50);
  EXPECT_FLOAT_EQ(s->GetValue(), 0.75f);
  Move(400, 200);  // far right of the slider: still dragged
  EXPECT_FLOAT_EQ(s->GetValue(), 1.0f);
  EXPECT_EQ(s->Thumb()->GetRect().left, 180);
  Move(0, 0);
  EXPECT_FLOAT_EQ(s->GetValue(), 0.0f);
  Send(kEventMouseUp, 0, 0);  // released outside: still delivered
  EXPECT_FALSE(s->IsDragging());
  EXPECT_EQ(s->Thumb()->GetImage(), TTexture::Get("thumb.png"));
  EXPECT_EQ(Count(kSliderMouseUp), 1);
  EXPECT_EQ(Count(kSliderValChanged), 4);
  // Moving without a button no longer drags.
  Move(50 + 150, 50);
  EXPECT_FLOAT_EQ(s->GetValue(), 0.0f);
}

TEST_F(SliderTest, RailClicksPageWithoutChangingTheValue) {
  TSlider* s = Make(", w=200, h=20, value=0.5");
  Click(50 + 10, 50);
  Click(50 + 190, 50);
  EXPECT_EQ(Count(kSliderPageUp), 1);
  EXPECT_EQ(Count(kSliderPageDown), 1);
  EXPECT_FLOAT_EQ(s->GetValue(), 0.5f);
  s->SetValue(NAN);
  EXPECT_EQ(s->GetValue(), 0.0f);
  s->SetValue(7, true);
  EXPECT_EQ(s->GetValue(), 1.0f);
}

TEST_F(SliderTest, OrientationComesFromTheSizeUnlessGiven) {
  struct Case {
    const char* keys;
    bool horizontal;
    TWindowRect rect;  // in the panel
  } cases[] = {
      {", w=200, h=20", true, {50, 40, 250, 60}},
      {", w=200, h=20, hslider=0", false, {50, 40, 70, 60}},  // vertical: as thick as the thumb
      {", w=20, h=150", false, {50, 40, 70, 190}},
      {", w=20, h=150, hslider=1", true, {50, 40, 70, 60}},
  };
  for (const Case& c : cases) {
    TSlider* s = Make(c.keys);
    EXPECT_EQ(s->IsHorizontal(), c.horizontal) << c.keys;
    EXPECT_EQ(s->GetRect(), c.rect) << c.keys;
    manager_->QueueDelete(Find<TWindow>("panel")->GetParent()->RemoveChild(Find<TWindow>("panel")));
    Send(kEventIdle);
  }
  // A slider of length 0 drags to 0.
  TSlider* flat = Make(", w=0, h=0, hslider=1");
  Send(kEventMouseDown, 55, 45);
  Move(300, 45);
  EXPECT_EQ(flat->GetValue(), 0.0f);
}

TEST_F(SliderTest, AutoscaleFillsTheScreenByHeightOrWidth) {
  WritePicture("small", 400, 300, Thumb);
  WritePicture("wide", 1000, 300, Thumb);
  Run("MakeDialog{ Bitmap{ name='s', image='small.png', autoscale=true },"
      " Bitmap{ name='w', image='wide.png', autoscale=true }, Bitmap{ name='fixed', image='small.png', scale=0.5, autoscale=true } }");
  EXPECT_FLOAT_EQ(Find<TImage>("s")->GetScale(), 2.0f);
  EXPECT_EQ(Find<TImage>("s")->Width(), 800);
  EXPECT_FLOAT_EQ(Find<TImage>("w")->GetScale(), 2.0f);  // the height's factor enlarges
  // Pictures beyond the texture limit cannot be loaded here; the rule
  // itself: 1600 x 1200 on 800 x 600 shrinks by the width's factor.
  EXPECT_FLOAT_EQ(TImage::AutoScale(1600, 1200, 800, 600), 0.5f);
  EXPECT_FLOAT_EQ(TImage::AutoScale(0, 0, 800, 600), 1.0f);
  EXPECT_FLOAT_EQ(Find<TImage>("fixed")->GetScale(), 0.5f);
  // Turned pictures swap their sides; a missing picture leaves the size.
  Run("MakeDialog{ Bitmap{ name='t', image='small.png', rotate=true, scale=0.1 }, Bitmap{ name='m', w=5, h=6, image='none.png' } }");
  EXPECT_EQ(Find<TImage>("t")->GetRect(), (TWindowRect{0, 0, 30, 40}));
  EXPECT_EQ(Find<TImage>("m")->GetRect(), (TWindowRect{0, 0, 5, 6}));
  EXPECT_FALSE(Find<TImage>("m")->HasImage());
}

TEST_F(SliderTest, DrawnWidgetsMatchTheirReferencePictures) {
  WritePicture("arrow", 32, 24, Arrow);
  WritePicture("b0", 48, 20, [](int, int) -> uint32_t { return 0xFF6040A0u; });
  WritePicture("b1", 48, 20, [](int, int) -> uint32_t { return 0xFF302050u; });
  WritePicture("b2", 48, 20, [](int, int) -> uint32_t { return 0xFFA080E0u; });
  Run("MakeDialog{ Recorder{ name='panel', w=320, h=240,"
      " Bitmap{ name='plain', x=4, y=4, image='arrow.png' },"
      " Bitmap{ name='mirrored', x=40, y=4, image='arrow.png', hflip=true },"
      " Bitmap{ name='turned', x=76, y=4, image='arrow.png', rotate=true },"
      " Bitmap{ name='both', x=104, y=4, image='arrow.png', vflip=true, rotate=true, scale=1.5 },"
      " Button{ name='idle', x=4, y=60, graphics={'b0.png','b1.png','b2.png'}, Text{ name='label', w=kMax, h=kMax, label='idle', flags=5, font={'__DEFAULT', 12, {1,1,1,1}} } },"
      " Button{ name='pressed', x=56, y=60, graphics={'b0.png','b1.png','b2.png'}, Text{ name='label', w=kMax, h=kMax, label='down', flags=5, font={'__DEFAULT', 12, {1,1,1,1}} } },"
      " Button{ name='hovered', x=108, y=60, graphics={'b0.png','b1.png','b2.png'}, Text{ name='label', w=kMax, h=kMax, label='over', flags=5, font={'__DEFAULT', 12, {1,1,1,1}} } },"
      " TSlider{ name='h', x=4, y=90, w=150, h=20, value=0.25, sliderimage='thumb.png', railtop='railend.png', railmid='railmid.png', railbot='railend.png' },"
      " TSlider{ name='v', x=170, y=4, w=20, h=120, value=0.75, sliderimage='thumb.png', railtop='railend.png', railmid='railmid.png', railbot='railend.png' },"
      " Text{ name='link', x=4, y=120, w=300, h=24, font={'__DEFAULT', 16, {1,1,1,1}}, label=\"Read <a id='idle'>the story</a> here\" },"
      " TextEdit{ name='edit', x=4, y=150, w=200, h=24, font={'__DEFAULT', 16, {1,1,0.6,1}}, label='Wren' } } }");
  Find<TButton>("pressed")->SetMouseState(kMouseStatePressed);
  Find<TButton>("hovered")->SetMouseState(kMouseStateHovered);
  // Hover the link: the middle of its run.
  auto* link = Find<TText>("link");
  ASSERT_TRUE(link->OnMouseMove({80, 10}));
  auto* edit = Find<TTextEdit>("edit");
  manager_->SetFocus(edit);
  while (!edit->CaretVisible()) {
    Advance(100);
    edit->UpdateDisplay();
  }
  DrawFrame();
  ExpectGoldenAt("widgets/widgets", 24);
}

}  // namespace
