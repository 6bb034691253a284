// The game screen: its fixed-step clock, the HUD children it steps (diary
// pulse, "bye", "return", the strip's chrome, the description line), the
// HUD script functions and offset, the pause with its game clock, the
// pause dialog on Escape, the game messages, full-screen movies, and what
// goes when the game screen goes.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/game_state.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/cursor_list.h"
#include "game/adventure/scene/game_window.h"
#include "game/adventure/scene/scene.h"
#include "game/windows/game_screen_functions.h"
#include "script/lang/lua.h"
#include "tests/game_windows/game_windows_fixture.h"
#include "ui/widget_interfaces.h"
#include "ui/widgets/image.h"

namespace {

// ---- The fixed steps ---------------------------------------------------------

TEST(GameStepperTable, StepsForEachElapsedTimeAndWhereTheNextUpdateStarts) {
  // Each case starts the clock at 1000 ms, asks how many 16 ms steps are due after the elapsed
  // time, then reports them run in 1 ms. Last is where the next update measures from. At 40 ms two
  // steps run, Last is 1032, and the 8 ms left over carry on. At 161 ms and beyond, the ten-step
  // limit is reached and the leftover time is dropped, so Last becomes the current time.
  struct Case {
    uint32_t elapsed;
    int steps;
    uint32_t last;  // lastStep afterwards, from 1000
  } cases[] = {
      {0, 0, 1000},      {15, 0, 1000},       {16, 1, 1016},      {40, 2, 1032},  // 8 ms kept
      {160, 10, 1160},   {161, 10, 1161},     {3000, 10, 4000},  // a long stall: 10 steps, backlog gone
  };
  for (const Case& c : cases) {
    TGameStepper s;
    s.Start(1000);
    int steps = s.StepsDue(1000 + c.elapsed);
    // Ran is given the time, the count of steps run and how long they took, here 1 ms; Last is
    // read only after it.
    s.Ran(1000 + c.elapsed, steps, 1);
    EXPECT_EQ(steps, c.steps) << "elapsed " << c.elapsed;
    EXPECT_EQ(s.Last(), c.last) << "elapsed " << c.elapsed;
  }
}

// Calls arrive every 12 ms, quicker than the 16 ms step, so some calls run nothing. Because
// leftover time is kept, the total follows the time passed: the last call is 996 ms after the
// start, and 996 / 16 gives 62, with the test allowing 62 or 63. The three start times check that
// the phase makes no difference.
TEST(GameStepperTable, TwelveMillisecondPaceStepsSixtyTwoOrSixtyThreeTimesASecond) {
  for (uint32_t start : {0u, 5u, 11u}) {
    TGameStepper s;
    s.Start(start);
    int steps = 0;
    for (uint32_t t = start + 12; t <= start + 1000; t += 12) {
      int n = s.StepsDue(t);
      s.Ran(t, n, 0);
      steps += n;
    }
    EXPECT_GE(steps, 62) << start;
    EXPECT_LE(steps, 63) << start;
  }
}

// Six steps are due at 100 ms, worth 96 ms with 4 ms over. Reported as taking 65 ms, the run drops
// that leftover, so Last is 100. From there 40 ms gives two steps, and reported at 64 ms the 8 ms
// leftover is kept, so Last is 132. The dividing line lies between 64 and 65 ms.
TEST(GameStepperTable, SlowStepsDropTheBacklog) {
  TGameStepper s;
  s.Start(0);
  int steps = s.StepsDue(100);
  EXPECT_EQ(steps, 6);
  s.Ran(100, steps, 65);
  EXPECT_EQ(s.Last(), 100u) << "steps that took 65 ms leave no remainder to catch up";
  s.Ran(140, s.StepsDue(140), 64);
  EXPECT_EQ(s.Last(), 132u) << "64 ms is still quick enough to keep the remainder";
}

// ---- The game screen ---------------------------------------------------------

// A strip whose state the test sets; it notes its updates.
class FakeStrip : public TGameStripHooks {
 public:
  // Answers only for the window named BAG_INV_strip; for any other window the game asks about, it
  // reports no strip state.
  bool GetState(TWindow* strip, State& out) override {
    if (strip->GetName() != "BAG_INV_strip") return false;
    out = state;
    return true;
  }
  // Counts each update and runs the one-off hook, which lets a test act while the game is in the
  // middle of its step.
  std::string Update(TWindow*) override {
    ++updates;
    if (duringUpdate) duringUpdate();
    return description;
  }
  std::function<void()> duringUpdate;
  State state;
  std::string description;
  int updates = 0;
};

// Counts voice-cache purges so a test can see when the end of the game screen purges the cache.
class CountingChannels : public FakeChannels {
 public:
  void PurgeVoiceCache() override { ++purges; }
  int purges = 0;
};

// The HUD that MakeGame builds. The names are the children the game screen looks up and steps: the
// strip, its background and its arrows sit along the bottom of the 800 by 600 screen, with
// inv_desc just above them.
const char kHudLayout[] =
    "MakeDialog{ TGame{ name='game', w=800, h=600,"
    "  Window{ name='HUDBG', w=800, h=600 },"
    "  Window{ name='INTERCEPTSPEC', w=800, h=100 },"
    "  Window{ name='BAG_INV_strip', x=150, y=540, w=500, h=50 },"
    "  Window{ name='BAG_INV_bg', x=150, y=540, w=500, h=50 },"
    "  Window{ name='BAG_INV_left', x=110, y=540, w=30, h=50 },"
    "  Window{ name='BAG_INV_right', x=660, y=540, w=30, h=50 },"
    "  Text{ name='inv_desc', x=150, y=505, w=500, h=30, label='#' },"
    "  Button{ name='DiaryButton', x=710, y=510, w=72, h=72, Bitmap{ name='image0', w=64, h=64 } },"
    "  Window{ name='return', w=60, h=30 },"
    "  Window{ name='bye', y=40, w=60, h=30 },"
    "} }";

class GameScreenTest : public GameWindowsFixture {
 protected:
  // The display size is set before the base SetUp runs. The counting channels replace the
  // fixture's own. The game-wide values and the pause are reset because they are held outside the
  // fixture and would otherwise carry over from one test to the next.
  void SetUp() override {
    displayWidth_ = 800;
    displayHeight_ = 600;
    GameWindowsFixture::SetUp();
    SetAdventureChannels(&counting_);
    RegisterGameBindings(script_->GetState());
    RegisterGameScreenFunctions(script_->GetState());
    GetGameWideValues() = GameWideValues();
    ResetGamePause();
    TGame::SetStripHooks(&strip_);
  }
  // Undoes SetUp in reverse, starting with the strip hooks, so no later step reaches strip_, which
  // dies with the fixture.
  void TearDown() override {
    TGame::SetStripHooks(nullptr);
    ResetGamePause();
    GetGameWideValues() = GameWideValues();
    GameWindowsFixture::TearDown();
  }
  // Runs the HUD layout and returns the window named 'game', or null if it was not made.
  TGame* MakeGame() {
    Run(kHudLayout);
    return Find<TGame>("game");
  }
  bool Shown(const char* name) {
    TWindow* w = manager_->TopModal()->FindChild(name, -1);
    return w && w->IsVisible();
  }
  // A missing window reports (-9999, -9999), so a position check fails instead of dereferencing
  // null.
  TWindowPoint Where(const char* name) {
    TWindow* w = manager_->TopModal()->FindChild(name, -1);
    return w ? TWindowPoint{w->GetRect().left, w->GetRect().top} : TWindowPoint{-9999, -9999};
  }
  std::string Description() {
    auto* line = dynamic_cast<TLabelled*>(manager_->TopModal()->FindChild("inv_desc", -1));
    return line ? line->GetLabel() : "<none>";
  }
  // Script globals come back as strings, so the expression goes through tostring and is compared
  // with 'true'; nil and false both give false.
  bool RunsTrue(const std::string& expression) {
    Run("gAnswer = tostring(" + expression + ")");
    return Global("gAnswer") == "true";
  }

  FakeStrip strip_;
  CountingChannels counting_;
};

// Bye follows conversation mode alone. Return shows whenever canreturnfromscene is nonzero,
// including 2 outside a conversation.
TEST_F(GameScreenTest, ByeAndReturnFollowConversationModeAndTheReturnFlag) {
  TGame* game = MakeGame();
  ASSERT_NE(game, nullptr);
  struct Case {
    bool conversation;
    int canReturn;
    bool bye, back;
  } cases[] = {{false, 0, false, false}, {true, 0, true, false}, {true, 1, true, true}, {false, 2, false, true}};
  for (const Case& c : cases) {
    game->Scene()->SetConversation(c.conversation, nullptr);
    state_.SetValue("canreturnfromscene", c.canReturn);
    // The new state takes effect on the step, not when it is set.
    game->Step(16);
    EXPECT_EQ(Shown("bye"), c.bye) << c.conversation << c.canReturn;
    EXPECT_EQ(Shown("return"), c.back) << c.conversation << c.canReturn;
  }
}

// The background shows when there are items. The left arrow shows once the strip is scrolled past
// the first item, with target above 0, even with no items. The right arrow shows while items
// remain past the visible ones, that is target + visible < items: 8 items at target 1 leave one
// hidden (shown), at target 2 none (hidden).
TEST_F(GameScreenTest, StripChromeFollowsItemsAndScrollPosition) {
  TGame* game = MakeGame();
  ASSERT_NE(game, nullptr);
  struct Case {
    int items, target, visible;
    bool bg, left, right;
  } cases[] = {
      {0, 0, 6, false, false, false}, {3, 0, 6, true, false, false}, {8, 0, 6, true, false, true},
      {8, 1, 6, true, true, true},    {8, 2, 6, true, true, false},  {0, 2, 6, false, true, false},
  };
  for (const Case& c : cases) {
    strip_.state = {c.items, c.target, c.visible};
    game->Step(16);
    EXPECT_EQ(Shown("BAG_INV_bg"), c.bg) << c.items << "/" << c.target;
    EXPECT_EQ(Shown("BAG_INV_left"), c.left) << c.items << "/" << c.target;
    EXPECT_EQ(Shown("BAG_INV_right"), c.right) << c.items << "/" << c.target;
  }
  // One strip update per step over the six cases.
  EXPECT_EQ(strip_.updates, 6);
}

TEST_F(GameScreenTest, DescriptionLineShowsTheDefaultTextWhileTheSceneWantsNone) {
  TGame* game = MakeGame();
  ASSERT_NE(game, nullptr);
  Run("SetDefaultInventoryWindowText('Your bag')");
  EXPECT_TRUE(Logged("SetDefaultInventoryWindowText(Your bag)"));
  // An empty scene has no actor following clicks: the strip's description
  // is dropped and the default text shows.
  strip_.state = {2, 0, 6};
  strip_.description = "A rusty key";
  game->Step(16);
  EXPECT_EQ(Description(), "Your bag");
  Run("SetDefaultInventoryWindowText('')");
  // The cleared default text takes effect on the next step.
  game->Step(32);
  EXPECT_EQ(Description(), "");
}

// At rest the picture's alpha is 0.7. While flash_diary is set, alpha follows (sin(n / 5) + 1) /
// 2, where n is the frame count and n / 5 is whole-number division, so the value changes every
// five frames; frame 10, for example, gives (sin 2 + 1) / 2, about 0.95. Forty steps must reach
// below 0.1 and above 0.9.
TEST_F(GameScreenTest, DiaryPicturePulsesWhileFlashDiaryIsSetAndRestsAtSevenTenths) {
  TGame* game = MakeGame();
  ASSERT_NE(game, nullptr);
  auto* picture = Find<TImage>("image0");
  ASSERT_NE(picture, nullptr);
  game->Step(16);
  EXPECT_FLOAT_EQ(picture->GetAlpha(), 0.7f);
  state_.SetValue("flash_diary", 1);
  float low = 1, high = 0;
  for (int i = 0; i < 40; ++i) {
    game->Step(16);
    uint32_t n = game->Frames();
    EXPECT_NEAR(picture->GetAlpha(), (std::sin(float(n / 5)) + 1) / 2, 1e-6) << n;
    low = std::min(low, picture->GetAlpha());
    high = std::max(high, picture->GetAlpha());
  }
  EXPECT_LT(low, 0.1f);
  EXPECT_GT(high, 0.9f);
  state_.SetValue("flash_diary", 0);
  game->Step(16);
  EXPECT_FLOAT_EQ(picture->GetAlpha(), 0.7f);
}

TEST_F(GameScreenTest, HudFunctionsShowHideAndPlaceTheHud) {
  TGame* game = MakeGame();
  ASSERT_NE(game, nullptr);
  // The click mask, 100 high, stays on the bottom of the 600-high screen.
  Run("SetHUDOffset({ x = 5, y = -20 })");
  EXPECT_EQ(Where("INTERCEPTSPEC").x, 5);
  // HUDBG moves by exactly the offset, while the mask's top is 600 - 100 + offset.y: -20 gives 480
  // and 10 gives 510.
  EXPECT_EQ(Where("INTERCEPTSPEC").y, 480);
  EXPECT_EQ(Where("HUDBG").x, 5);
  EXPECT_EQ(Where("HUDBG").y, -20);
  Run("local p = GetHUDOffset(); gX = p.x; gY = p.y");
  EXPECT_EQ(Global("gX"), "5");
  EXPECT_EQ(Global("gY"), "-20");
  // x, y works as well.
  Run("SetHUDOffset(0, 10)");
  EXPECT_EQ(Where("INTERCEPTSPEC").y, 510);

  // Turning the HUD off hides the background and the click mask but leaves the diary button, which
  // has its own switch; each switch is logged with its flag as 0 or 1.
  Run("SetHUDEnable(false)");
  EXPECT_TRUE(Logged("SetHUDEnable(0)"));
  EXPECT_FALSE(RunsTrue("IsHUDEnabled()"));
  EXPECT_FALSE(Shown("HUDBG"));
  EXPECT_FALSE(Shown("INTERCEPTSPEC"));
  EXPECT_TRUE(Shown("DiaryButton"));
  Run("SetDiaryEnable(false)");
  EXPECT_TRUE(Logged("SetDiaryEnable(0)"));
  EXPECT_FALSE(RunsTrue("IsDiaryEnabled()"));
  EXPECT_FALSE(Shown("DiaryButton"));
  Run("SetHUDEnable(true); SetDiaryEnable(true)");
  EXPECT_TRUE(Logged("SetHUDEnable(1)"));
  EXPECT_TRUE(Shown("HUDBG"));
  EXPECT_TRUE(Shown("INTERCEPTSPEC"));
  EXPECT_TRUE(Shown("DiaryButton"));
}

// The flags and the offset are kept while no game screen exists and are applied when MakeGame
// builds one: an offset of -50 puts the click mask at 600 - 100 - 50 = 450.
TEST_F(GameScreenTest, HudFlagsLiveWithoutAGameScreenAndApplyWhenOneIsMade) {
  ASSERT_EQ(TGame::Get(), nullptr);
  EXPECT_FALSE(RunsTrue("IsGameRunning()"));
  Run("SetHUDEnable(false); SetDiaryEnable(false); SetHUDOffset(0, -50)");
  EXPECT_FALSE(RunsTrue("IsHUDEnabled()"));
  EXPECT_FALSE(RunsTrue("IsDiaryEnabled()"));
  MakeGame();
  EXPECT_TRUE(RunsTrue("IsGameRunning()"));
  EXPECT_FALSE(Shown("HUDBG"));
  EXPECT_FALSE(Shown("DiaryButton"));
  EXPECT_EQ(Where("INTERCEPTSPEC").y, 450);
}

// Only the first TGame alive is what Get and GetAdventureGameScreen return. A second one made
// meanwhile does not replace it, and its destruction neither clears Get nor purges the voice
// cache.
TEST_F(GameScreenTest, FirstGameScreenIsTheOneReachedAndItsEndPurgesTheVoiceCache) {
  TGame* game = MakeGame();
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(TGame::Get(), game);
  EXPECT_EQ(&GetAdventureGameScreen(), static_cast<AdventureGameScreen*>(game));
  {
    TGame second;  // made while the first exists: not the one reached
    EXPECT_EQ(TGame::Get(), game);
  }
  EXPECT_EQ(counting_.purges, 0);
  EXPECT_EQ(TGame::Get(), game);
  // Closing the layer and sending idle deletes it, and the game with it. Only then is Get null and
  // the cache purged once, and the game screen falls back to a logging one.
  manager_->CloseModal(manager_->TopModal()->Identifier());
  Send(kEventIdle);
  EXPECT_EQ(TGame::Get(), nullptr);
  EXPECT_EQ(counting_.purges, 1);
  EXPECT_FALSE(RunsTrue("IsGameRunning()"));
  EXPECT_NE(dynamic_cast<LoggingGameScreen*>(&GetAdventureGameScreen()), nullptr);
}

// EnterPause nests: each call adds a level, each ExitPause removes one, and the depth stays at 0
// after extra exits. EnterPause(true) switches to the 'cursor' cursor, while false leaves the
// current one. The game clock stands still over the 1300 ms paused and runs on from there after
// the last exit.
TEST_F(GameScreenTest, PauseNestsStopsTheGameClockAndShowsThePointerOnRequest) {
  // Pictures for the files of the two cursors registered next.
  for (const char* name : {"arrow.sw", "arrow.hw", "other.sw", "other.hw"})
    WritePicture(name, 4, 4, [](int, int) { return 0xFFFFFFFFu; });
  TCursorList::Get().Register("cursor", "arrow.sw", "arrow.hw", 0, 0);
  TCursorList::Get().Register("other", "other.sw", "other.hw", 0, 0);
  ASSERT_TRUE(TCursorList::Get().Activate("other"));

  int32_t before = GameTimeMs();
  Run("EnterPause(false)");
  EXPECT_TRUE(RunsTrue("IsPaused()"));
  EXPECT_EQ(TCursorList::Get().Current(), "other");
  Advance(500);
  Run("EnterPause(true)");
  EXPECT_EQ(TCursorList::Get().Current(), "cursor");
  Advance(500);
  Run("ExitPause()");
  EXPECT_TRUE(RunsTrue("IsPaused()")) << "one ExitPause for two EnterPause";
  EXPECT_EQ(GameTimeMs(), before);
  Advance(300);
  Run("ExitPause()");
  EXPECT_FALSE(RunsTrue("IsPaused()"));
  Advance(40);
  EXPECT_EQ(GameTimeMs(), before + 40) << "the clock goes on from where it stopped";
  // More exits than entries do not run the clock ahead.
  Run("ExitPause()");
  EXPECT_FALSE(RunsTrue("IsPaused()"));
  EXPECT_EQ(GamePauseDepth(), 0);
}

// Escape, both sent as a key press and typed, opens scripts/pause.lua over the game layer and
// pauses the game; while paused, OnTimer after 200 ms adds no frame. Closing the dialog ends the
// pause only once idle has deleted the layer and the messages have been delivered.
TEST_F(GameScreenTest, EscapeOpensThePauseDialogAndClosingItEndsThePause) {
  WriteScript("scripts/pause.lua", "MakeDialog{ Window{ name='pause_panel', w=100, h=50 } }");
  TGame* game = MakeGame();
  ASSERT_NE(game, nullptr);
  TModalWindow* gameLayer = manager_->TopModal();
  // The main script waits for messages, as the game's loop does.
  StartMain("while true do local m = WaitForMessage() end");
  manager_->SetFocus(game);
  Send(kEventKeyDown, 0, 0, 27);
  Type("\x1b");
  ASSERT_NE(manager_->TopModal(), gameLayer);
  EXPECT_EQ(manager_->TopModal()->GetName(), "scripts/pause.lua");
  EXPECT_TRUE(IsGamePaused());
  EXPECT_TRUE(GetAdventureGameScreen().IsPaused()) << "scenes see the pause through the game screen";
  // The game does not step while paused.
  uint32_t frames = game->Frames();
  Advance(200);
  game->OnTimer();
  EXPECT_EQ(game->Frames(), frames);
  manager_->CloseModal(manager_->TopModal()->Identifier());
  Send(kEventIdle);
  manager_->DeliverMessages();
  EXPECT_EQ(manager_->TopModal(), gameLayer);
  EXPECT_FALSE(IsGamePaused());
}

// A focus loss, passed as false, pauses only when the game layer is on top, and only once: further
// losses push no second pause dialog, leave the depth at 1 and are logged a single time.
TEST_F(GameScreenTest, LosingTheFocusPausesOnceAndOnlyWhenTheGameIsOnTop) {
  WriteScript("scripts/pause.lua", "MakeDialog{ Window{ name='pause_panel', w=100, h=50 } }");
  TModalWindow* gameLayer = PushLayer("game_layer");
  ASSERT_NE(MakeGame(), nullptr);
  StartMain("while true do local m = WaitForMessage() end");
  // Another layer above the game: no pause.
  TModalWindow* other = PushLayer("other");
  PauseOnFocusLoss(false);
  EXPECT_FALSE(IsGamePaused());
  EXPECT_EQ(manager_->TopModal(), other);
  manager_->CloseModal(other->Identifier());
  Send(kEventIdle);
  manager_->DeliverMessages();
  ASSERT_EQ(manager_->TopModal(), gameLayer);
  // The game on top: the first inactive event pauses, the next ones do not
  // pause again.
  PauseOnFocusLoss(true);
  PauseOnFocusLoss(false);
  EXPECT_TRUE(IsGamePaused());
  TModalWindow* pause = manager_->TopModal();
  EXPECT_EQ(pause->GetName(), "scripts/pause.lua");
  PauseOnFocusLoss(false);
  EXPECT_EQ(manager_->TopModal(), pause);
  EXPECT_EQ(GamePauseDepth(), 1);
  EXPECT_EQ(CountLogged("The game lost the focus: pause"), 1);
  manager_->CloseModal(pause->Identifier());
  Send(kEventIdle);
  manager_->DeliverMessages();
  EXPECT_FALSE(IsGamePaused());
  PauseOnFocusLoss(true);
}

// Only known game commands act, so 'dance' leaves the layer in place. A QuitToLastMenu asked for
// during the step, here from inside the strip's update, does not close the layer at once. After
// Step returns, the request is logged as quit_last and stored in gGameMessage, and the game layer
// is gone, leaving the fixture's screen on top.
TEST_F(GameScreenTest, GameMessagesCloseTheGameLayerButOnlyAfterTheStep) {
  TModalWindow* gameLayer = PushLayer("game_layer");
  TGame* game = MakeGame();
  ASSERT_NE(game, nullptr);
  Run("SendGameMessage('dance')");
  EXPECT_EQ(manager_->TopModal(), gameLayer) << "other commands are ignored";
  // A request made during the step (here while the strip updates) waits
  // until the step is over.
  bool stillThere = false;
  // The hook clears itself, so it runs on this one step only.
  strip_.duringUpdate = [&] {
    GetAdventureGameScreen().QuitToLastMenu();
    stillThere = manager_->TopModal() == gameLayer;
    strip_.duringUpdate = nullptr;
  };
  game->Step(16);
  EXPECT_TRUE(stillThere);
  EXPECT_TRUE(Logged("SendGameMessage(quit_last)"));
  EXPECT_EQ(Global("gGameMessage"), "quit_last");
  EXPECT_EQ(manager_->TopModal(), screen_);
}

// A movie player that plays until told to stop; it can refuse to start.
class FakeMoviePlayer : public TScriptMoviePlayer {
 public:
  bool Start(const std::string& file, bool, bool) override {
    started.push_back(file);
    playing = canStart;
    return canStart;
  }
  bool IsPlaying() override { return playing; }
  void Stop() override { playing = false; }
  std::vector<std::string> started;
  bool canStart = true;
  bool playing = false;
};

// GlobalFlash only queues a name. The hook starts a movie only when called with the button up
// (false), and only the last queued name plays. A playing movie pauses the game and puts
// scripts/flashwindow.lua on top. Once the player stops, the next hook call, idle and delivery
// remove the window and end the pause without starting anything again.
TEST_F(GameScreenTest, MovieStartsWhenTheButtonIsUpPausesAndItsWindowGoesWhenItEnds) {
  WriteScript("scripts/flashwindow.lua", "MakeDialog{ Window{ name='flash_panel', w=100, h=50 } }");
  FakeMoviePlayer player;
  script_->SetMoviePlayer(&player);
  StartMain("while true do local m = WaitForMessage() end");
  TModalWindow* below = manager_->TopModal();
  Run("GlobalFlash('intro.ogv'); GlobalFlash('dawn.ogv')");
  EXPECT_TRUE(Logged("GlobalFlash(dawn.ogv)"));
  RunGameMovieHook(true);
  EXPECT_TRUE(player.started.empty()) << "not while the mouse button is held";
  RunGameMovieHook(false);
  EXPECT_EQ(player.started, std::vector<std::string>{"dawn.ogv"}) << "the last name waiting plays, once";
  EXPECT_TRUE(IsGameMoviePlaying());
  EXPECT_TRUE(IsGamePaused());
  EXPECT_EQ(manager_->TopModal()->GetName(), "scripts/flashwindow.lua");
  RunGameMovieHook(false);
  EXPECT_EQ(manager_->TopModal()->GetName(), "scripts/flashwindow.lua") << "still playing";
  player.playing = false;
  RunGameMovieHook(false);
  Send(kEventIdle);
  manager_->DeliverMessages();
  EXPECT_FALSE(IsGameMoviePlaying());
  EXPECT_EQ(manager_->TopModal(), below);
  EXPECT_FALSE(IsGamePaused());
  EXPECT_EQ(player.started.size(), 1u);

  // One that cannot start counts as ended: no window, no pause.
  player.canStart = false;
  Run("GlobalFlash('broken.ogv')");
  RunGameMovieHook(false);
  EXPECT_TRUE(Logged("Movie broken.ogv cannot play"));
  EXPECT_EQ(manager_->TopModal(), below);
  EXPECT_FALSE(IsGameMoviePlaying());
  EXPECT_FALSE(IsGamePaused());
  // The failed name is not left waiting for the next hook call.
  EXPECT_EQ(PendingGameMovie(), "");
  // The player is a local, so it is unhooked before it goes out of scope.
  script_->SetMoviePlayer(nullptr);
}

// zvSetStatus is logged and stored as the game state's 'status' value.
TEST_F(GameScreenTest, StatusAndVoiceFunctions) {
  Run("zvSetStatus('In the hedge')");
  EXPECT_TRUE(Logged("zvSetStatus(In the hedge)"));
  EXPECT_EQ(TGameState::Get().GetState("status"), "In the hedge");
  // Without a profile store voice is on.
  EXPECT_TRUE(RunsTrue("IsVoiceEnabled()"));
}

}  // namespace
