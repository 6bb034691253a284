// Buttons: looks per state, radio groups, hit masks, presses and their
// messages, actions, sounds.
#include "app/settings.h"
#include "script/lang/lua.h"
#include "sound/ogg_data_source.h"
#include "sound/sound.h"
#include "sound/sound_manager.h"
#include "platform/audio_output.h"
#include "tests/widgets/widget_fixture.h"
#include "ui/widgets/button.h"
#include "ui/widgets/image.h"

namespace {

// These pixel sources ignore the position, and each returns one opaque ARGB colour.
uint32_t Red(int, int) { return 0xFFFF0000u; }
uint32_t Green(int, int) { return 0xFF00FF00u; }
uint32_t Blue(int, int) { return 0xFF0000FFu; }
uint32_t Yellow(int, int) { return 0xFFFFFF00u; }

class ButtonTest : public WidgetFixture {
 protected:
  // Four 40 x 20 pictures in four colours, named a to d, and a layer 'dlg' pushed over the screen.
  void SetUp() override {
    WidgetFixture::SetUp();
    WritePicture("a", 40, 20, Red);
    WritePicture("b", 40, 20, Green);
    WritePicture("c", 40, 20, Blue);
    WritePicture("d", 40, 20, Yellow);
    layer_ = PushLayer("dlg");
  }
  // The name of the one image child that is shown ("" when none, "many"
  // when several).
  std::string Shown(TButton* b) {
    std::string out;
    for (const auto& c : b->Children()) {
      // Only visible TImage children count, and a second one makes the answer "many".
      if (!dynamic_cast<TImage*>(c.get()) || !c->IsVisible()) continue;
      out = out.empty() ? c->GetName() : "many";
    }
    return out;
  }
  TModalWindow* layer_ = nullptr;
};

// A push button shows the layer of its mouse state. A toggle or radio button that is on swaps
// layers 0 and 1 and shows layer 3 in state 2.
TEST_F(ButtonTest, EachKindShowsTheLayerOfItsStateAndOnState) {
  struct Case {
    int kind;
    bool on;
    int state;
    const char* shown;
  } cases[] = {
      {kButtonPush, false, 0, "image0"},   {kButtonPush, false, 1, "image1"},   {kButtonPush, false, 2, "image2"},
      {kButtonToggle, false, 0, "image0"}, {kButtonToggle, false, 1, "image1"}, {kButtonToggle, false, 2, "image2"},
      {kButtonToggle, true, 0, "image1"},  {kButtonToggle, true, 1, "image0"},  {kButtonToggle, true, 2, "image3"},
      {kButtonRadio, true, 0, "image1"},   {kButtonRadio, true, 1, "image0"},   {kButtonRadio, true, 2, "image3"},
      {kButtonRadio, false, 2, "image2"},
  };
  for (const Case& c : cases) {
    Run("MakeDialog{ Button{ name='b', type=" + std::to_string(c.kind) +
        ", graphics={'a.png','b.png','c.png','d.png'} } }");
    auto* b = Find<TButton>("b");
    ASSERT_NE(b, nullptr);
    b->SetOn(c.on);
    b->SetMouseState(c.state);
    EXPECT_EQ(Shown(b), c.shown) << "kind " << c.kind << " on " << c.on << " state " << c.state;
    // The press step (state 3) leaves the look as it is.
    b->ApplyState(kMouseStatePressRun, kMouseStatePressed);
    EXPECT_EQ(Shown(b), c.shown);
    // The button is removed and queued for deletion so the next round's Find returns the new 'b'.
    manager_->QueueDelete(b->GetParent()->RemoveChild(b));
  }
  // Other kinds never change their look.
  Run("MakeDialog{ Button{ name='odd', type=5, graphics={'a.png','b.png','c.png'} } }");
  auto* odd = Find<TButton>("odd");
  odd->SetMouseState(kMouseStatePressed);
  EXPECT_EQ(Shown(odd), "image0");
}

TEST_F(ButtonTest, AnEmptyGraphicsEntryReusesThePreviousPicture) {
  // The empty second entry reuses a.png. With no size given, the button takes the 40 x 20 of its
  // pictures.
  Run("MakeDialog{ Button{ name='b', x=10, y=10, graphics={'a.png', '', 'c.png'} } }");
  auto* b = Find<TButton>("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Children().size(), 2u);  // one image serves two layers
  EXPECT_EQ(b->GetRect(), (TWindowRect{10, 10, 50, 30}));
  b->SetMouseState(kMouseStatePressed);
  // Pressed shows image0 again, the picture the empty entry reuses.
  EXPECT_EQ(Shown(b), "image0");
  b->SetMouseState(kMouseStateHovered);
  EXPECT_EQ(Shown(b), "image2");
  // A graphics entry of the wrong type gives a button without pictures.
  Run("MakeDialog{ Button{ name='bare', graphics='a.png' } }");
  EXPECT_TRUE(Find<TButton>("bare")->Children().empty());
}

TEST_F(ButtonTest, RadioButtonsClearOnlyTheirOwnGroup) {
  // BeginGroup starts a radio group: A, B and C form one group, and D and E the next.
  Run("MakeDialog{ BeginGroup(), Button{ name='A', type=kRadio }, Button{ name='B', type=kRadio },"
      " Button{ name='C', type=kRadio }, BeginGroup(), Button{ name='D', type=kRadio },"
      " Button{ name='E', type=kRadio } }");
  const char* names[] = {"A", "B", "C", "D", "E"};
  auto state = [&] {
    std::string s;
    for (const char* n : names) s += Find<TButton>(n)->IsOn() ? '1' : '0';
    return s;
  };
  Find<TButton>("A")->SetOn(true);
  Find<TButton>("B")->SetOn(true);  // turns A off
  Find<TButton>("D")->SetOn(true);
  EXPECT_EQ(state(), "01010");
  // Pressing C turns it on and B off, while D in the other group stays on.
  Find<TButton>("C")->Press();
  EXPECT_EQ(state(), "00110");
  Find<TButton>("E")->Press();
  EXPECT_EQ(state(), "00101");
  // A radio button made before any group start switches no other off.
  Run("MakeDialog{ Window{ name='box', Button{ name='P', type=kRadio, on=true }, Button{ name='Q', type=kRadio } } }");
  // No group start comes before P and Q, so turning Q on leaves P on.
  Find<TButton>("Q")->SetOn(true);
  EXPECT_TRUE(Find<TButton>("P")->IsOn());
}

TEST_F(ButtonTest, OnInTheTableStartsOnAndClearsOnlyItsGroup) {
  Run("MakeDialog{ Button{ name='x', type=kRadio, on=true }, BeginGroup(),"
      " Button{ name='y', type=kRadio, on=true, close=true } }");
  // x is on from its table. y's on=true clears only its own group, which x is not in.
  EXPECT_TRUE(Find<TButton>("x")->IsOn());
  EXPECT_TRUE(Find<TButton>("y")->IsOn());
  // close=true shows up as kButtonClose beside kButtonOn.
  EXPECT_EQ(Find<TButton>("y")->ButtonFlags(), kButtonOn | kButtonClose);
}

TEST_F(ButtonTest, MaskMappingWithAndWithoutTheFixSetting) {
  // Mask 100 x 50: the right half bright enough (20), the left half 19.
  WritePicture("mask", 100, 50, [](int x, int) -> uint32_t { return x >= 50 ? 0xFF140000u : 0xFF131313u; });
  // The 200 x 100 button is twice the size of the 100 x 50 mask.
  Run("MakeDialog{ Button{ name='m', w=200, h=100, mask='mask.png' } }");
  auto* b = Find<TButton>("m");
  ASSERT_EQ(b->MaskWidth(), 100);
  struct Case {
    bool fix;
    TWindowPoint p;
    bool outside;
  } cases[] = {
      {true, {150, 80}, false},  // mask (75, 40): red 20
      {true, {60, 80}, true},    // mask (30, 40): every channel 19
      {false, {150, 80}, true},  // mask (300, 160): beyond the mask
      {false, {30, 20}, false},  // mask (60, 40): red 20
      {false, {20, 20}, true},   // mask (40, 40): 19
      {true, {200, 10}, true},   // outside the button
  };
  // With the setting, a point is scaled by mask size over button size, 150 -> 75. Without it, the
  // point is scaled by button size over mask size, 150 -> 300. Red 20 counts as inside, 19 in
  // every channel does not.
  for (const Case& c : cases) {
    SetSetting("fixbuttonmask", c.fix ? "1" : "0");
    EXPECT_EQ(b->IsOutsideHitArea(c.p), c.outside) << c.fix << " " << c.p.x << "," << c.p.y;
  }
  // Without the setting the click at (150, 80) does not press.
  SetSetting("fixbuttonmask", "0");
  Click(150, 80);
  EXPECT_TRUE(messages_.empty());
  SetSetting("fixbuttonmask", "1");
  Click(150, 80);
  Send(kEventIdle);
  // With the setting, the click at (150, 80) reaches the button, which is hovered after the idle
  // pass.
  EXPECT_EQ(b->MouseState(), kMouseStateHovered);
}

TEST_F(ButtonTest, AMaskLargerThanItsButtonMapsWithoutDividingByZero) {
  WritePicture("big", 64, 64, [](int, int) -> uint32_t { return 0xFFFFFFFFu; });
  Run("MakeDialog{ Button{ name='tiny', w=8, h=8, mask='big.png' }, Button{ name='flat', w=8, h=0, mask='big.png' } }");
  SetSetting("fixbuttonmask", "1");
  // 7 * 64 / 8 = 56 lands on a white mask pixel, so the point is inside.
  EXPECT_FALSE(Find<TButton>("tiny")->IsOutsideHitArea({7, 7}));  // column 56
  // A zero-high button has nothing inside its hit area.
  EXPECT_TRUE(Find<TButton>("flat")->IsOutsideHitArea({3, 0}));
  // A mask that does not load leaves the old one.
  Find<TButton>("tiny")->SetHitMask(nullptr);
  EXPECT_EQ(Find<TButton>("tiny")->MaskWidth(), 64);
}

TEST_F(ButtonTest, CloseButtonPostsTheCloseBeforeThePressAndSetsTheReturnValue) {
  // The close button sits at the panel's origin, so Click(5, 5) hits it.
  Run("MakeDialog{ Recorder{ name='panel', w=100, h=100, Button{ name='done', w=40, h=20, close=true } } }");
  std::string id = layer_->Identifier();
  Click(5, 5);
  Send(kEventIdle);
  ASSERT_GE(messages_.size(), 2u);
  // Messages are logged as type:name. The layer's close (type 1) comes before the press of 'done'
  // (type 3).
  EXPECT_EQ(messages_[0], "1:" + id);
  EXPECT_EQ(messages_[1], "3:done");
  // gReturnValue is set to the pressed button's name.
  EXPECT_EQ(Global("gReturnValue"), "done");
  EXPECT_EQ(manager_->TopModal(), screen_);  // the layer closed
}

// An action that takes its own button out of the tree and destroys it at
// once.
class SelfDestruct : public TButton::Action {
 public:
  explicit SelfDestruct(int* runs) : runs_(runs) {}
  void Run(TButton& button) override {
    ++*runs_;
    // The unique_ptr dies at the end of Run, so the button is deleted while its press is still
    // under way.
    std::unique_ptr<TWindow> gone = button.GetParent()->RemoveChild(&button);
  }

 private:
  int* runs_;
};

TEST_F(ButtonTest, AnActionDestroyingItsButtonEndsThePressSafely) {
  Run("MakeDialog{ Button{ name='t', type=kToggle, w=40, h=20, sendToParent=true } }");
  auto* b = Find<TButton>("t");
  int first = 0, second = 0;
  b->SetAction(std::make_unique<SelfDestruct>(&first));
  b->SetAction(std::make_unique<SelfDestruct>(&second));  // the first one is freed here
  Click(5, 5);  // the release presses; the button is gone before Press returns
  EXPECT_EQ(Find<TButton>("t"), nullptr);
  EXPECT_EQ(first, 0);
  // Only the action set last runs, and it runs once.
  EXPECT_EQ(second, 1);
  Send(kEventIdle);
  // The same through a script command that destroys the button.
  StartMain("while true do WaitForMessage() end");
  // The command destroys its own button through the script.
  Run("MakeDialog{ Button{ name='s', w=40, h=20, command=function() DestroyWindow('s') end } }");
  Click(5, 5);
  Send(kEventIdle);
  EXPECT_EQ(Find<TButton>("s"), nullptr);
}

TEST_F(ButtonTest, ScriptCommandsKnowTheirButtonByItsExactName) {
  // The name contains ']]' and spaces, and GetButtonName must return it exactly as written.
  Run("MakeDialog{ Button{ name='odd ]] name', w=40, h=20, command=function() gSeen = GetButtonName() end } }");
  auto* b = Find<TButton>("odd ]] name");
  ASSERT_NE(b, nullptr);
  StartMain("while true do WaitForMessage() end");
  b->Press();
  EXPECT_EQ(Global("gSeen"), "odd ]] name");
}

TEST_F(ButtonTest, RolloverSoundPlaysOnceOnEnteringHover) {
  TSoundManager sound;
  ASSERT_TRUE(sound.Init(platform::CreateNullAudioOutput("")));
  RegisterSoundAssetLoader();
  RegisterOggDecoder();
  // Copies the sound asset so the button can load its rollover sound.
  CopyGameAsset("title/rollover.ogg");
  Run("MakeDialog{ Button{ name='r', x=10, y=10, w=40, h=20, rolloversound='title/rollover.ogg' } }");
  std::shared_ptr<TSound> rollover = TSound::Get("title/rollover.ogg", true, 0);
  ASSERT_TRUE(rollover) << testing::PrintToString(log_);
  // Three moves within the button enter hover once, so one stream plays.
  Move(15, 15);
  Move(20, 15);
  Move(25, 16);
  EXPECT_EQ(sound.LiveStreamCount(), 1u);
  Move(200, 200);  // leaves
  Move(15, 15);
  // Leaving and coming back plays the sound again.
  EXPECT_EQ(sound.LiveStreamCount(), 2u);
  // A hidden button is silent.
  Find<TButton>("r")->OnMouseLeave();
  Find<TButton>("r")->ClearFlags(kWindowVisible);
  Find<TButton>("r")->SetMouseState(kMouseStateHovered);
  EXPECT_EQ(sound.LiveStreamCount(), 2u);
  manager_.reset();  // windows go before the sound manager
}

TEST_F(ButtonTest, ScriptFunctionsWorkOnTheRealWidgets) {
  Run("MakeDialog{ Button{ name='b', type=kToggle, w=40, h=20, Text{ name='label', w=40, h=20, label='Go' } },"
      " Bitmap{ name='pic', image='a.png' }, Bitmap{ name='none', image='missing.png' },"
      " TSlider{ name='vol', w=100, h=10 } }");
  // GetLabel reads the label of the button's Text child. A non-text widget or an unknown name
  // gives an error string built from the name.
  Run("g1 = GetLabel('b') g2 = GetLabel('vol') g3 = GetLabel('nope') SetLabel('b', 'Stop') g4 = GetLabel('b')"
      " g5 = tostring(ImageLoaded('pic')) g6 = tostring(ImageLoaded('none')) SetButtonToggleState('b', true)"
      " g7 = tostring(GetButtonToggleState('b'))");
  EXPECT_EQ(Global("g1"), "Go");
  EXPECT_EQ(Global("g2"), "vol_is_not_a_TText_window_or_TButton");
  EXPECT_EQ(Global("g3"), "nope_is_not_found");
  EXPECT_EQ(Global("g4"), "Stop");
  EXPECT_EQ(Global("g5"), "true");
  EXPECT_EQ(Global("g6"), "false");
  EXPECT_EQ(Global("g7"), "true");
  // SetBitmap loads a picture into the image that had none, and the image takes the picture's
  // width of 40.
  Run("SetBitmap('none', 'b.png')");
  EXPECT_TRUE(Find<TImage>("none")->HasImage());
  EXPECT_EQ(Find<TImage>("none")->Width(), 40);
}

}  // namespace
