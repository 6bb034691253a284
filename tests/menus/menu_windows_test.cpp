// The menu windows in real layouts: the main menu's profile-dependent
// windows, hot-spots, the scene chooser's script call and selection, and a
// particle decoration.
#include <gtest/gtest.h>

#include "app/game_state.h"
#include "game/adventure/scene/scene_list.h"
#include "game/menus/choose_scene.h"
#include "game/menus/credits.h"
#include "game/menus/main_menu.h"
#include "game/menus/menu_party.h"
#include "game/menus/rollover_window.h"
#include "gfx/particles/fx_sprite.h"
#include "ui/widgets/text.h"
#include "tests/widgets/widget_fixture.h"

namespace {

class Profiles final : public MenuProfiles {
 public:
  int count = 0;
  bool saved = false;
  int Count() override { return count; }
  std::string CurrentName() override { return "Nell"; }
  bool HasSavedGame() override { return saved; }
};

class MenuWindowsTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    RegisterMenuWindowCreators(*script_);
    // The menu windows read profiles through this pointer, so it is installed before any layout is
    // built.
    SetMenuProfiles(&profiles_);
  }
  void TearDown() override {
    // The pointer is cleared before the fixture and its profiles_ member go away, so nothing is
    // left pointing at them.
    SetMenuProfiles(nullptr);
    WidgetFixture::TearDown();
    // The scene list is reloaded after the base teardown, because the chooser test loads one from
    // its own scratch assets.
    ReloadSceneList();
  }
  bool Shown(const char* name) {
    TWindow* w = Find<TWindow>(name);
    EXPECT_NE(w, nullptr) << name;
    // A missing window is recorded as a failure and counts as hidden instead of being
    // dereferenced.
    return w && w->IsVisible();
  }
  Profiles profiles_;
};

// The five plain windows carry the names the main menu looks up to show or hide.
constexpr char kMenu[] =
    "MakeDialog { TMainMenu { name = 'menu', w = 320, h = 240,"
    "  Text { name = 'welcome', w = 200, h = 20, label = 'x' },"
    "  Window { name = 'changeplayer', w = 10, h = 10 }, Window { name = 'load_game', w = 10, h = 10 },"
    "  Window { name = 'resume_game', w = 10, h = 10 }, Window { name = 'moregames', w = 10, h = 10 },"
    "  Window { name = 'newgame', w = 10, h = 10 } } }";

TEST_F(MenuWindowsTest, TheMainMenuShowsWhatTheProfilesAndTheSavedGameAllow) {
  struct Case {
    int profiles;
    bool saved;
    // The table shows the rule: welcome and change player need at least one profile, load needs a
    // saved game, and resume needs both.
    bool welcome, change, load, resume;
  } cases[] = {
      {0, false, false, false, false, false},
      {0, true, false, false, true, false},
      {1, false, true, true, false, false},
      {2, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.profiles << " profiles, saved " << c.saved);
    profiles_.count = c.profiles;
    profiles_.saved = c.saved;
    // A layer is pushed for each case and closed again at the end, so every case builds the menu
    // from scratch.
    PushLayer("menu");
    Run(kMenu);
    // The state is "1" while the menu is open.
    EXPECT_EQ(TGameState::Get().GetState("MainMenuScreenTime"), "1");
    EXPECT_EQ(Shown("welcome"), c.welcome);
    EXPECT_EQ(Shown("changeplayer"), c.change);
    EXPECT_EQ(Shown("load_game"), c.load);
    EXPECT_EQ(Shown("resume_game"), c.resume);
    // No cross-sell file: its button goes; the rest stay.
    EXPECT_FALSE(Shown("moregames"));
    EXPECT_TRUE(Shown("newgame"));
    if (c.welcome) EXPECT_EQ(Find<TText>("welcome")->GetLabel(), "Nell");
    manager_->CloseModal("menu");
    // Only after the close is followed by an event, here a pointer move, does the state read "0".
    Move(1, 1);
    EXPECT_EQ(TGameState::Get().GetState("MainMenuScreenTime"), "0");
  }
}

TEST_F(MenuWindowsTest, SetWelcomeNameRefreshesTheMenuAfterTheFirstProfile) {
  PushLayer("menu");
  Run(kMenu);
  EXPECT_FALSE(Shown("welcome"));
  profiles_.count = 1;
  // The menu was built with no profiles; this call re-checks the count and shows the profile
  // windows without rebuilding the layout.
  Run("SetWelcomeName()");
  EXPECT_TRUE(Shown("welcome"));
  EXPECT_TRUE(Shown("changeplayer"));
  EXPECT_EQ(Find<TText>("welcome")->GetLabel(), "Nell");
}

TEST_F(MenuWindowsTest, AHotSpotShowsItsSiblingWhileThePointerIsOverIt) {
  Run("MakeDialog { Window { name = 'panel', w = 320, h = 240,"
      "  RolloverWindow { name = 'spot', x = 10, y = 10, w = 50, h = 50, activate = 'tip', text = 'The hedge' },"
      "  Text { name = 'tip', x = 100, y = 10, w = 100, h = 20, label = '' } } }");
  // The tip starts hidden, so that showing it can only be the hot-spot's doing.
  Run("EnableWindow('tip', false)");
  EXPECT_FALSE(Shown("tip"));
  Move(30, 30);
  EXPECT_TRUE(Shown("tip"));
  EXPECT_EQ(Find<TText>("tip")->GetLabel(), "The hedge");
  EXPECT_TRUE(Find<TRolloverWindow>("spot")->Active());
  // A move that stays inside the 50 x 50 spot keeps the tip shown.
  Move(35, 40);
  EXPECT_TRUE(Shown("tip"));
  Move(200, 200);
  EXPECT_FALSE(Shown("tip"));
  EXPECT_FALSE(Find<TRolloverWindow>("spot")->Active());
  // Destroyed while active, the hot-spot hides its sibling.
  Move(30, 30);
  EXPECT_TRUE(Shown("tip"));
  // The spot is destroyed while the pointer is over it, and the tip must not stay stuck on screen.
  Run("DestroyWindow('spot')");
  Move(300, 200);
  EXPECT_FALSE(Shown("tip"));
}

TEST_F(MenuWindowsTest, TheChooserHandsTheListToItsScriptAndReadsTheSelection) {
  // The list has a bare scene name and a table whose first item is the label; both labels reach
  // the script, including the embedded quotes.
  WriteAsset("quest/scenelist.lua", "scenelist = { 'meadow', { 'The \"old\" barn', 'quest/', 'barn' } }");
  Reindex();
  ReloadSceneList();
  Run("function UpdateSceneList(selected, count, labels)"
      "  gSeen = selected .. '/' .. count .. '/' .. labels[1] .. '/' .. labels[2] end");
  Run("SetCurrentScene(1)");
  Run("MakeDialog { TChooseScene { name = 'chooser', w = 320, h = 240,"
      "  Button { name = 'button0', w = 20, h = 20, type = kRadio },"
      "  Button { name = 'button1', y = 30, w = 20, h = 20, type = kRadio } } }");
  EXPECT_EQ(Global("gSeen"), "1/2/meadow/The \"old\" barn");
  // The logged call escapes each inner double quote with a backslash, so the label stays one
  // string literal.
  EXPECT_TRUE(Logged("TOTAL COMMAND = UpdateSceneList( 1, 2, {\"meadow\",\"The \\\"old\\\" barn\",} )"));
  Run("gPicked = GetCurrentSelectedScene()");
  // No radio button is on yet, and the selection reads 0.
  EXPECT_EQ(Global("gPicked"), "0");
  Run("SetButtonToggleState('button1', true) gPicked = GetCurrentSelectedScene()");
  EXPECT_EQ(Global("gPicked"), "1");
}

TEST_F(MenuWindowsTest, AMenuPartyEmitsAtItsPointAsTimeGoesBy) {
  CopyGameAsset("fx/embers.lua");
  CopyGameAsset("fx/ember.png");
  CopyGameAsset("fx/spark_burst.lua");
  Reindex();
  Run("MakeDialog { Window { name = 'panel', x = 20, y = 10, w = 300, h = 220,"
      "  tMenuParty { name = 'party', w = 300, h = 220, px = 100, py = 150, file = 'fx/embers.lua' } } }");
  auto* party = Find<tMenuParty>("party");
  ASSERT_NE(party, nullptr);
  ASSERT_NE(party->Sprite(), nullptr);
  Advance(100);
  size_t early = party->Sprite()->System().ParticleCount();
  Advance(600);
  // More particles after 700 ms than after 100 ms shows that emission continues as time is
  // advanced.
  EXPECT_GT(party->Sprite()->System().ParticleCount(), early);
  // The emitter's point is the panel's origin plus px and py: 20 + 100 = 120 and 10 + 150 = 160.
  EXPECT_FLOAT_EQ(party->Sprite()->Locus().x, 120);
  EXPECT_FLOAT_EQ(party->Sprite()->Locus().y, 160);
  // Without a file there is nothing to show, and it says so.
  Run("MakeDialog { tMenuParty { name = 'empty', w = 10, h = 10 } }");
  EXPECT_TRUE(Logged("tMenuParty 'empty': no particle file"));
}

}  // namespace
