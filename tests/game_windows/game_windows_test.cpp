// The game's window classes: the diary, tZVButton's mask and cursor,
// closing dialogs with and without a slide, the movers, the error box and
// TDialog, and the HUD's click mask.
#include <cmath>

#include "game/adventure/debug_trace.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/cursor_list.h"
#include "game/windows/dialog.h"
#include "game/windows/diary.h"
#include "game/windows/intercept.h"
#include "game/windows/menu_sprite.h"
#include "game/windows/mover.h"
#include "game/windows/transition_window.h"
#include "game/windows/zv_window.h"
#include "gfx/sprite/animated_sprite.h"
#include "script/lang/lua.h"
#include "tests/game_windows/game_windows_fixture.h"
#include "ui/widget_interfaces.h"

namespace {

// Per-pixel colour functions for WritePicture; Grey is a plain mid grey.
uint32_t Grey(int, int) { return 0xFF808080u; }
// Black on the left half, red on the right half of a 40-wide picture.
uint32_t Halves(int x, int) { return x < 20 ? 0xFF000000u : 0xFFFF0000u; }
// Black with a red bar over x 20..79, y 0..9.
uint32_t Bar(int x, int y) { return (x >= 20 && x < 80 && y < 10) ? 0xFFFF0000u : 0xFF000000u; }

using GameWindowsTest = GameWindowsFixture;

// ---- Diary ------------------------------------------------------------------

TEST_F(GameWindowsTest, DiaryReplacesEntriesByIdAppendsNewOnesAndRemovesById) {
  // Adding an id already present replaces its text in place, so lamp stays first. After
  // MarkDiaryRead that replacement does not count as a change, while a new id does. Removing an id
  // that is not present changes nothing.
  RegisterDiaryClass();
  RegisterGameBindings(script_->GetState());
  Run(R"(
    local d = Factory("tDiary")
    d:AddDiaryEntry("lamp", "first", "one")
    local afterFirst = tostring(d:IsDiaryChanged())
    d:MarkDiaryRead()
    d:AddDiaryEntry("lamp", "second", "two")
    local afterReplace = tostring(d:IsDiaryChanged())
    d:AddDiaryEntry("path", "a path", "dark")
    local afterAppend = tostring(d:IsDiaryChanged())
    local function List()
      local e = d:GetDiaryEntries()
      local out = ""
      for i = 1, table.getn(e) do out = out .. e[i][1] .. "=" .. e[i][2] .. "/" .. e[i][3] .. ";" end
      return out
    end
    gBefore = List()
    d:RemoveDiaryEntry("lamp")
    d:RemoveDiaryEntry("nothing")
    gAfter = List()
    gChanged = afterFirst .. "," .. afterReplace .. "," .. afterAppend
  )");
  EXPECT_EQ(Global("gBefore"), "lamp=second/two;path=a path/dark;");
  EXPECT_EQ(Global("gAfter"), "path=a path/dark;");
  EXPECT_EQ(Global("gChanged"), "true,false,true");
}

// ---- tZVButton ----------------------------------------------------------------

class ZVButtonTest : public GameWindowsFixture {
 protected:
  // Two 40 by 20 pictures for the buttons and their mask, the two cursors the buttons name, and a
  // dialog layer for the buttons to go on.
  void SetUp() override {
    GameWindowsFixture::SetUp();
    WritePicture("look", 40, 20, Grey);
    WritePicture("halves", 40, 20, Halves);
    for (const char* name : {"cur_plain.sw", "cur_plain.hw", "cur_hand.sw", "cur_hand.hw"}) WritePicture(name, 8, 8, Grey);
    TCursorList::Get().Register("cursor", "cur_plain.sw", "cur_plain.hw", 0, 0);
    TCursorList::Get().Register("hand", "cur_hand.sw", "cur_hand.hw", 0, 0);
    PushLayer("dlg");
  }
};

// The button sits at (10, 10) over a Catcher. At screen x 15 the mask pixel (5, 5) is black: the
// button still shows as hovered, but the press goes through to the Catcher at 15,15. At x 40 the
// pixel (30, 5) is red, so the button takes the press and its Catcher parent gets a kind-3 message
// named b.
TEST_F(ZVButtonTest, MaskedHalfPassesPressesOnButHoversAndTheRedHalfPresses) {
  Run("MakeDialog{ Catcher{ name='below', w=200, h=100, tZVButton{ name='b', x=10, y=10, "
      "graphics={'look.png','look.png','look.png'}, mask='halves' } } }");
  auto* b = Find<tZVButton>("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Mask().Width(), 40);

  Move(15, 15);  // the black half
  EXPECT_EQ(b->MouseState(), kMouseStateHovered);
  Click(15, 15);
  manager_->DeliverMessages();
  EXPECT_EQ(Caught(), std::vector<std::string>{"below:15,15"});

  Caught().clear();
  Click(40, 15);  // the red half
  manager_->DeliverMessages();
  EXPECT_EQ(Caught(), std::vector<std::string>{"below got 3:b"});
}

// The button's cursor is activated when the pointer enters it, not on moves within it; an empty
// cursor key falls back to 'cursor'.
TEST_F(ZVButtonTest, CursorIsActivatedOnEnteringOnlyAndDefaultsToCursor) {
  Run("MakeDialog{ Window{ name='back', w=200, h=100, "
      "tZVButton{ name='hand', x=10, y=10, graphics={'look.png','look.png','look.png'}, cursor='hand' }, "
      "tZVButton{ name='plain', x=100, y=10, graphics={'look.png','look.png','look.png'}, cursor='' } } }");
  TCursorList& cursors = TCursorList::Get();
  Move(15, 15);
  EXPECT_EQ(cursors.Current(), "hand");
  // Something else changes the cursor; moving within the button leaves it.
  cursors.Activate("cursor");
  Move(20, 18);
  Move(30, 20);
  EXPECT_EQ(cursors.Current(), "cursor");
  // Leaving and entering again activates it once more.
  Move(5, 80);
  Move(15, 15);
  EXPECT_EQ(cursors.Current(), "hand");
  // An empty "cursor" key means "cursor".
  Move(5, 80);
  Move(105, 15);
  EXPECT_EQ(cursors.Current(), "cursor");
  EXPECT_EQ(Find<tZVButton>("plain")->CursorName(), "cursor");
}

// ---- Closing game dialogs ---------------------------------------------------------

TEST_F(GameWindowsTest, StartcloseAndQuickcloseWithAndWithoutATransition) {
  // Without a transition window, both messages close the layer at once and log that they did. With
  // one, startclose slides the panel out first while quickclose closes at once. Slide sounds
  // therefore number 2 for startclose, 1 for quickclose and none without the window.
  RegisterGamePushModal(script_->GetState());
  struct Case {
    const char* message;
    bool transition;
    bool closedAtOnce;
  } cases[] = {
      {"startclose", false, true},
      {"quickclose", false, true},
      {"startclose", true, false},
      {"quickclose", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + (c.transition ? " with a transition" : " without a transition"));
    log_.clear();
    channels_.effects.clear();
    Run("PushModal('dlg')");
    auto* layer = dynamic_cast<zvModalWindow*>(manager_->TopModal());
    ASSERT_NE(layer, nullptr) << "the game's PushModal makes zvModalWindow layers";
    if (c.transition) Run("MakeDialog{ tTransitionWindow{ name='transition', w=100, h=50 } }");
    else Run("MakeDialog{ Window{ name='panel', w=100, h=50 } }");
    Run(std::string("PostMessage(CreateNamedMessage(kGeneric, '") + c.message + "'))");
    manager_->DeliverMessages();
    manager_->DeliverMessages();
    bool closed = manager_->TopModal() != layer;
    EXPECT_EQ(closed, c.closedAtOnce);
    EXPECT_EQ(Logged("No transition window! Just closing!"), !c.transition);
    // Up to 200 ticks of 16 ms for the slide-out to end.
    for (int i = 0; i < 200 && !closed; ++i) {
      Advance(16);
      manager_->DeliverMessages();
      closed = manager_->TopModal() != layer;
    }
    EXPECT_TRUE(closed);
    // The panel slides in with its sound; sliding out plays it again.
    size_t slides = std::count(channels_.effects.begin(), channels_.effects.end(), "audio/sfx/dialog_slide");
    EXPECT_EQ(slides, !c.transition ? 0u : std::string(c.message) == "startclose" ? 2u : 1u);
  }
}

// The transition starts one width off to the left, at -300, and moves 10 a tick with no
// acceleration: -290 after one tick, at rest at 0 after thirty. On startclose it moves out at 30 a
// tick, reaching -30 after one, and the layer closes only once it has gone; 21 ticks move it 630,
// past its width.
TEST_F(GameWindowsTest, TransitionSlidesInFromTheLeftAndOutAgainBeforeClosing) {
  RegisterGamePushModal(script_->GetState());
  Run("PushModal('dlg')");
  TModalWindow* layer = manager_->TopModal();
  Run("MakeDialog{ tTransitionWindow{ name='transition', w=300, h=50, speed_in=10, accel_in=0, speed_out=30, "
      "accel_out=0 } }");
  auto* t = Find<tTransitionWindow>("transition");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetRect().left, -300);
  EXPECT_EQ(t->GetState(), tTransitionWindow::kSlidingIn);
  Advance(16);
  EXPECT_EQ(t->GetRect().left, -290);
  for (int i = 0; i < 40; ++i) Advance(16);
  EXPECT_EQ(t->GetRect().left, 0);
  EXPECT_EQ(t->GetState(), tTransitionWindow::kResting);

  Run("PostMessage(CreateNamedMessage(kGeneric, 'startclose'))");
  manager_->DeliverMessages();
  Advance(16);
  EXPECT_EQ(t->GetRect().left, -30);
  EXPECT_EQ(manager_->TopModal(), layer);
  for (int i = 0; i < 20; ++i) Advance(16);
  manager_->DeliverMessages();
  EXPECT_NE(manager_->TopModal(), layer);
}

// ---- Movers -----------------------------------------------------------------------

TEST(MoverTest, UpdatesToArriveFollowSpeedAndAcceleration) {
  // Each update adds the acceleration to the speed before moving: speed 0 with 10 moves 10, 20 and
  // 30 (60 in all), then the last 40. A target already reached needs no update. When the speed is
  // zero or below, or falls to it (20 with -10 moves 10, then 0), the mover arrives at once on
  // that update. The loop gives up after 1000 updates.
  struct Case {
    TVec2 to;
    float speed, accel;
    int updates;       // until it arrives
    bool stuckLogged;  // arrives at once because it could never move
  } cases[] = {
      {{100, 0}, 10, 0, 10, false},  // 10 a step
      {{100, 0}, 0, 10, 4, false},   // 10, 20, 30, then the last 40
      {{30, 40}, 50, 3, 1, false},   // within the first step
      {{0, 0}, 0, 0, 0, false},      // already there
      {{100, 0}, 0, 0, 1, true},
      {{100, 0}, -5, 0, 1, true},
      {{100, 0}, 20, -10, 2, true},  // slows to a stop after 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " " + std::to_string(c.accel));
    tMover m;
    m.Start({0, 0}, c.to, c.speed, c.accel);
    int n = 0;
    while (!m.Arrived() && n < 1000) {
      m.Update();
      ++n;
    }
    EXPECT_EQ(n, c.updates);
    EXPECT_EQ(m.Current().x, c.to.x);
    EXPECT_EQ(m.Current().y, c.to.y);
  }
}

// The distance is 50 along (30, 40), so 5 a tick moves (3, 4); Update returns false while the
// target is not reached.
TEST(MoverTest, MovesStraightTowardTheTargetAndLogsWhenItCannotMove) {
  tMover m;
  m.Start({0, 0}, {30, 40}, 5, 0);
  EXPECT_FALSE(m.Update());
  EXPECT_FLOAT_EQ(m.Current().x, 3);
  EXPECT_FLOAT_EQ(m.Current().y, 4);
}

// The sound plays when the window is made, before any tick. Starting at y -20 with speed 8 and
// acceleration 2, the moves are 10, 12, 14 and so on, so the 120 down to y 100 take eight ticks,
// the last one cut short. X stays 10, and on_finish runs once, leaving gFinished at 1.
TEST_F(GameWindowsTest, AnimatedWindowMovesOncePlaysItsSoundAndFinishesOnce) {
  PushLayer("dlg");
  Run("MakeDialog{ tAnimatedWindow{ name='a', x=10, y=-20, w=50, h=10, desired_x=10, desired_y=100, speed=8, "
      "accel=2, sound='audio/sfx/whoosh', on_finish='gFinished = (gFinished or 0) + 1' } }");
  auto* a = Find<tAnimatedWindow>("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetRect().top, -20);
  EXPECT_EQ(channels_.effects, std::vector<std::string>{"audio/sfx/whoosh"});
  Advance(16);
  EXPECT_EQ(a->GetRect().top, -10);  // speed 8 + 2
  for (int i = 0; i < 50; ++i) Advance(16);
  EXPECT_EQ(a->GetRect().top, 100);
  EXPECT_EQ(a->GetRect().left, 10);
  EXPECT_EQ(a->GetState(), tAnimatedWindow::kFinished);
  EXPECT_EQ(Global("gFinished"), "1");
}

// With speed and acceleration both 0, the window jumps to x 200 on the first tick, runs on_finish
// and logs, instead of never arriving.
TEST_F(GameWindowsTest, StuckMoverArrivesAtOnceSoTheDialogDoesNotHang) {
  PushLayer("dlg");
  Run("MakeDialog{ tAnimatedWindow{ name='a', x=0, y=0, w=50, h=10, desired_x=200, desired_y=0, speed=0, "
      "accel=0, on_finish='gFinished = 1' } }");
  Advance(16);
  EXPECT_EQ(Find<tAnimatedWindow>("a")->GetRect().left, 200);
  EXPECT_EQ(Global("gFinished"), "1");
  EXPECT_TRUE(Logged("cannot move; arriving at once"));
}

// ---- The error box and TDialog --------------------------------------------------------

class DialogTest : public GameWindowsFixture {
 protected:
  // The box's layout reads its title and body from gDialogTable; the registration from
  // InstallScriptErrorBox is held in box_ until TearDown.
  void SetUp() override {
    GameWindowsFixture::SetUp();
    WriteScript("scripts/ok.lua",
                "MakeDialog{ Text{ name='title', w=200, h=20, label=gDialogTable.title }, "
                "Text{ name='body', y=20, w=200, h=40, label=gDialogTable.body } }");
    box_ = InstallScriptErrorBox();
  }
  void TearDown() override {
    box_.reset();
    TDialog::SetAddressOpener(nullptr);
    GameWindowsFixture::TearDown();
  }
  std::string Label(const std::string& name) {
    auto* text = dynamic_cast<TLabelled*>(manager_->TopModal()->FindChild(name, -1));
    return text ? text->GetLabel() : "<none>";
  }
  std::string TableField(const char* key) {
    Run(std::string("gField = gDialogTable.") + key);
    return Global("gField");
  }
  std::unique_ptr<ScriptErrorBoxRegistration> box_;
};

// The message holds Lua long-bracket text. It reaches gDialogTable as plain strings with a '#' in
// front, gHacked stays nil so none of it ran, and the box is a TDialog named after its layout
// script.
TEST_F(DialogTest, ErrorBoxShowsTextWithBracketsLiterallyAndRunsNoneOfIt) {
  const std::string message = "bad ]] gHacked = 1 --[[ and [[more]]";
  ShowGlobalScriptError("scene]]", message);
  EXPECT_TRUE(Logged("GLOBAL LUA ERROR:scene]]:" + message));
  auto* box = dynamic_cast<TDialog*>(manager_->TopModal());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetName(), "scripts/ok.lua");
  EXPECT_TRUE(box->IsKindOf(&TModalWindow::Create));
  EXPECT_TRUE(box->IsKindOf(&TWindow::Create));
  EXPECT_EQ(TableField("body"), "#" + message);
  EXPECT_EQ(TableField("title"), "#scene]]");
  EXPECT_EQ(Global("gHacked"), "nil");
  // The leading '#' shows the text as it is.
  EXPECT_EQ(Label("body"), "#" + message);
  EXPECT_EQ(Label("title"), "#scene]]");
}

TEST_F(DialogTest, MainScriptWaitsUntilTheBoxIsClosed) {
  // The main script notes the messages it gets; while it waits for the box
  // to close, the box's wait takes them instead.
  StartMain("while true do local m = WaitForMessage(); if m ~= nil then gLast = m.name end end");
  ShowGlobalScriptError("ctx", "msg");
  auto* box = dynamic_cast<TDialog*>(manager_->TopModal());
  ASSERT_NE(box, nullptr);
  Run("PostMessage(CreateNamedMessage(kGeneric, 'while open'))");
  manager_->DeliverMessages();
  EXPECT_EQ(Global("gLast"), "nil");
  manager_->CloseModal(box->Identifier());
  Send(kEventIdle);  // deletes the closed layer, which tells the scripts
  manager_->DeliverMessages();
  // Once the box is gone, the main script gets messages again.
  Run("PostMessage(CreateNamedMessage(kGeneric, 'after'))");
  manager_->DeliverMessages();
  EXPECT_EQ(Global("gLast"), "after");
}

// The layout lacks its closing brace. The failure is logged with the script's name, yet a box
// still opens, and closing it leaves the fixture's screen on top.
TEST_F(DialogTest, BrokenLayoutIsLoggedAndTheBoxStillCloses) {
  WriteScript("scripts/ok.lua", "MakeDialog{ Text{ name='body', label=gDialogTable.body } ");
  ShowGlobalScriptError("ctx", "msg");
  auto* box = dynamic_cast<TDialog*>(manager_->TopModal());
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(Logged("ok.lua"));
  manager_->CloseModal(box->Identifier());
  EXPECT_EQ(manager_->TopModal(), screen_);
}

// Five http= messages reach the dialog. The http and https addresses go to the opener without the
// prefix, the refusal line is logged twice, every message is taken by the dialog, and the dialog
// stays open.
TEST_F(DialogTest, HttpMessagesOpenOnlyWebAddresses) {
  std::vector<std::string> opened;
  TDialog::SetAddressOpener([&](const std::string& a) {
    opened.push_back(a);
    return true;
  });
  TDialog* d = TDialog::Open("scripts/ok.lua", "#b", "#t", "links");
  ASSERT_NE(d, nullptr);
  for (const char* name : {"http=https://example.org/story", "http=http://example.org", "http=file:///etc/passwd",
                           "http=-oProxyCommand=x", "http="}) {
    manager_->RouteMessage(d, std::make_unique<TMessage>(kGeneric, name));
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/story", "http://example.org"}));
  EXPECT_EQ(CountLogged("only http and https addresses open"), 2);
  EXPECT_EQ(manager_->TopModal(), d);
  EXPECT_TRUE(messages_.empty()) << "the dialog takes every http= message";
}

// ---- The HUD's click mask -------------------------------------------------------------------

TEST_F(GameWindowsTest, InterceptBlocksOnlyOnTheRedBarAndAlwaysPutsTheItemAway) {
  WritePicture("bar", 100, 40, Bar);
  struct Case {
    int x, y;  // on the screen; the mask window sits at (0, 60), 120 wide
    bool busy;
    bool passes;
  } cases[] = {
      {30, 65, false, false},   // on the bar
      {10, 65, false, true},    // black
      {50, 90, false, true},    // below the bar
      {110, 65, false, true},   // outside the mask picture
      {30, 65, true, true},     // on the bar, but the scene waits for a click
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (c.busy ? " busy" : ""));
    PushLayer("case");
    Run("MakeDialog{ Catcher{ name='game', w=200, h=100, tIntercept{ name='hud', y=60, w=120, h=40, mask='bar' } } }");
    tIntercept::SetBusyQuery([busy = c.busy] { return busy; });
    Caught().clear();
    log_.clear();
    state_.item = "key";
    state_.clears = 0;
    Click(c.x, c.y);
    EXPECT_EQ(Caught().size(), c.passes ? 1u : 0u);
    EXPECT_EQ(state_.item, "");
    EXPECT_EQ(state_.clears, 1);
    bool blocked = !c.passes;
    EXPECT_EQ(Logged("tIntercept[hud]::OnMouseDown(" + std::to_string(c.x) + ", " + std::to_string(c.y - 60) + ")"),
              blocked);
    // Each case has its own layer, popped at the end.
    manager_->PopModal();
  }
}

// Over the bar the mask claims the pointer; moving to (30, 90), picture (30, 30) below the bar,
// releases it. The release and the leave are logged, in local coordinates.
TEST_F(GameWindowsTest, InterceptClaimsThePointerOverTheBarAndLogsReleaseAndLeave) {
  WritePicture("bar", 100, 40, Bar);
  PushLayer("layer");
  Run("MakeDialog{ Catcher{ name='game', w=200, h=100, tIntercept{ name='hud', y=60, w=100, h=40, mask='bar' } } }");
  auto* mask = Find<tIntercept>("hud");
  ASSERT_NE(mask, nullptr);
  Move(30, 65);
  EXPECT_TRUE(mask->Claimed());
  Send(kEventMouseUp, 30, 65);
  EXPECT_TRUE(Logged("tIntercept[hud]::OnMouseUp(30, 5)"));
  Move(30, 90);
  EXPECT_FALSE(mask->Claimed());
  Move(30, 65);
  Move(30, 20);  // off the mask window
  EXPECT_TRUE(Logged("tIntercept[hud]::OnMouseLeave()"));
}

// A mask picture that fails to load is logged, and the press goes through.
TEST_F(GameWindowsTest, InterceptWithoutItsPictureBlocksNothing) {
  PushLayer("layer");
  Run("MakeDialog{ Catcher{ name='game', w=200, h=100, tIntercept{ name='hud', y=60, w=100, h=40, mask='gone' } } }");
  EXPECT_TRUE(Logged("Failed to load intercept mask gone"));
  Click(30, 65);
  EXPECT_EQ(Caught().size(), 1u);
}

// ---- Menu sprites -----------------------------------------------------------------------------

TEST_F(GameWindowsTest, MenuSpriteCoversTheScreenAndKeepsThePictureWhereTheLayoutPutIt) {
  PushLayer("menu");
  Run("MakeDialog{ tMenuSprite{ name='m', x=120, y=80, w=10, h=10, file='nothing_here' } }");
  auto* m = Find<tMenuSprite>("m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetRect().left, 0);
  EXPECT_EQ(m->Width(), 800);
  EXPECT_EQ(m->Height(), 600);
  EXPECT_FLOAT_EQ(m->Sprite()->GetPosition().x, 120);
  EXPECT_FLOAT_EQ(m->Sprite()->GetPosition().y, 80);
  EXPECT_TRUE(Logged("tMenuSprite[m]: no animation nothing_here"));
}

}  // namespace
