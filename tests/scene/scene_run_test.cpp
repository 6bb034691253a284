// A scene at run time: fades and music fades, the draw-environment slide,
// chains and game over through the game state, sub-scenes and returning,
// pointing with its tooltip, the choice window of a conversation, and the
// deferred popup run in the window script.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/game_state.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/dcombo_file.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/choice_window.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/scene/scene_tooltip.h"
#include "game/adventure/scene/trl_task.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "gfx/renderer.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"
#include "tests/widgets/widget_fixture.h"

namespace {

std::vector<std::pair<std::string, std::string>>& Writes() {
  static std::vector<std::pair<std::string, std::string>> writes;
  return writes;
}

class WriteRecorder : public TGameStateHandler {
 public:
  bool OnSetState(const std::string& key, const std::string& value) override {
    Writes().emplace_back(key, value);
    return false;
  }
};

// Scene changes, saves and game ends, in order.
class RecordingGameState : public MemoryGameState {
 public:
  void SetScene(const std::string& name, bool push) override {
    calls.push_back("SetScene " + name + (push ? " push" : ""));
    MemoryGameState::SetScene(name, push);
  }
  bool SaveCurrent() override {
    calls.push_back("SaveCurrent");
    return true;
  }
  void EndGame() override {
    calls.push_back("EndGame");
    MemoryGameState::EndGame();
  }
  std::vector<std::string> calls;
};

class ScaleChannels : public SilentChannels {
 public:
  void SetMusicScale(float s) override { scales.push_back(s); }
  std::vector<float> scales;
};

class TestScreen : public LoggingGameScreen {
 public:
  bool MoviePlaying() override { return movie; }
  bool IsPaused() override { return paused; }
  bool movie = false, paused = false;
};

// A 40 × 40 zone above the actor's position.
std::string BoxZone() {
  DcomboData d;
  d.vertices = {{-20, -40}, {20, -40}, {20, 0}, {-20, 0}};
  d.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
  return WriteDcombo(d);
}

const char kRoom[] = R"(
  log = {}
  function note(text) table.insert(log, text) end
  scene_spec = {
    bg_image = "bg.png",
    actorlist = {
      { name = "hero", anim = "hero_anims.lua",
        command = function(self)
          self:SetMode(MODE.FOLLOWCLICKS)
          self:JumpToPoint({ x = 60, y = 60 })
        end },
      { name = "sign", halo = "box_zone", point_at_name = "SIGN_NAME", point_at_color = { r = 1, g = 0, b = 0, a = 1 },
        point_at_fn = function(self, on) note(on and "on" or "off") end,
        command = function(self) self:JumpToPoint({ x = 300, y = 150 }) end },
      { name = "guide",
        command = function(self)
          self:JumpToPoint({ x = 500, y = 300 })
          local why = coroutine.yield(RESUME.ON_SIGNAL)
          note("signalled " .. tostring(why))
        end },
    },
  }
)";

class SceneRunTest : public WidgetFixture {
 protected:
  void SetUp() override {
    displayWidth_ = 800;
    displayHeight_ = 600;
    WidgetFixture::SetUp();
    static bool recorder = false;
    if (!recorder) {
      recorder = true;
      TGameState::Get().AddHandler(std::make_unique<WriteRecorder>());
    }
    RegisterSceneClasses();
    SetAdventureGameState(&state_);
    SetAdventureChannels(&channels_);
    SetAdventureGameScreen(&screen_);
    CopyGameAsset("fonts/arial.mvec");
    // A 128 × 96 red picture.
    WritePicture("quest/room/bg", 128, 96, [](int, int) { return 0xFFFF0000u; });
    WriteAsset("quest/room/box_zone.dcombo", BoxZone());
    // The room's strings (a tooltip's name and the lookups of the scene).
    std::string rows;
    for (const auto& [label, text] : std::vector<std::pair<std::string, std::string>>{
             {"SIGN_NAME", "Nelda's sign"}, {"SIGN", "Keep out"}, {"GUARD_HI", "Guard:Hi there"}, {"COLON", ":Hi"},
             {"SCORE", "Score: %1% of %2%"}, {"LITERAL", "#not shown"}})
      rows += "<Row><Cell><Data ss:Type=\"String\">" + label + "</Data></Cell><Cell><Data ss:Type=\"String\">" +
              text + "</Data></Cell></Row>\n";
    WriteAsset("quest/room/strings_room.xml", "<Workbook><Worksheet><Table>\n" + rows + "</Table></Worksheet></Workbook>\n");
    WriteAsset("quest/room/hero_anims.lua", "function DoTalk() end function DoStand() end");
    WriteAsset("quest/scenelist.lua",
               "scenelist = { {'Room', 'quest/room/', 'room'}, {'Side', 'quest/room/', 'side'},"
               " {'Next', 'quest/room/', 'next'}, {'Broken', 'quest/room/', 'broken'} }");
    WriteAsset("quest/shared.lua", "");
    WriteAsset("quest/room/room.lua", kRoom);
    // The room's strings: the sign's name and the texts of the lookups.
    WriteAsset("quest/room/strings_room.xml",
               "<Workbook><Worksheet><Table>\n"
               "<Row><Cell><Data>SIGN_NAME</Data></Cell><Cell><Data>Nelda's sign</Data></Cell></Row>\n"
               "<Row><Cell><Data>SIGN</Data></Cell><Cell><Data>Keep out</Data></Cell></Row>\n"
               "<Row><Cell><Data>GUARD_HI</Data></Cell><Cell><Data>Guard:Hi there</Data></Cell></Row>\n"
               "<Row><Cell><Data>COLON</Data></Cell><Cell><Data>:Hi</Data></Cell></Row>\n"
               "<Row><Cell><Data>SCORE</Data></Cell><Cell><Data>Score: %1% of %2%</Data></Cell></Row>\n"
               "<Row><Cell><Data>LITERAL</Data></Cell><Cell><Data>#not shown</Data></Cell></Row>\n"
               "</Table></Worksheet></Workbook>\n");
    WriteAsset("quest/room/side.lua", "scene_spec = { actorlist = { { name = 'imp' } } }");
    WriteAsset("quest/room/next.lua", "scene_spec = { actorlist = { { name = 'gardener' } } }");
    WriteAsset("quest/room/broken.lua", "scene_spec = 5");
    ReloadSceneList();
    scene_ = std::make_unique<tScene>();
    ASSERT_TRUE(scene_->LoadSceneByName("room"));
    Steps(1);  // the actors' commands run
    Writes().clear();
  }
  void TearDown() override {
    scene_.reset();
    SetAdventureGameState(nullptr);
    SetAdventureChannels(nullptr);
    SetAdventureGameScreen(nullptr);
    GetGameWideValues().toolTipMarginX = GetGameWideValues().toolTipMarginY = 0;
    WidgetFixture::TearDown();
  }

  std::string RunIn(tScene& scene, const std::string& code) {
    lua_State* L = scene.State();
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
      lua_pop(L, 1);
      return error;
    }
    return "";
  }
  std::string Run(const std::string& code) { return RunIn(*scene_, code); }
  std::string Eval(tScene& scene, const std::string& expr) {
    EXPECT_EQ(RunIn(scene, "result_ = tostring((" + expr + "))"), "");
    lua_getglobal(scene.State(), "result_");
    std::string s = lua_tostring(scene.State(), -1) ? lua_tostring(scene.State(), -1) : "";
    lua_pop(scene.State(), 1);
    return s;
  }
  std::string Notes() { return Eval(*scene_, "table.concat(log, ' ')"); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) tScene::StepScenes(*scene_, now_ += 16);
  }
  // Draws the scene (and what it puts over the HUD) into a fresh frame.
  std::vector<uint32_t> Frame(bool overHud = true) {
    TRenderer& r = TRenderer::Get();
    EXPECT_TRUE(r.BeginDraw(true));
    scene_->Draw({0, 0});
    if (overHud) scene_->DrawOverHud({0, 0});
    platform::Surface& s = Back();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < s.Height(); ++y) pixels.insert(pixels.end(), s.Row(y), s.Row(y) + s.Width());
    r.EndDraw(false);
    return pixels;
  }
  static uint32_t At(const std::vector<uint32_t>& f, int x, int y) { return f[size_t(y) * 800 + x] & 0xFFFFFFu; }

  AnimationGameBindings bindings_;
  RecordingGameState state_;
  ScaleChannels channels_;
  TestScreen screen_;
  std::unique_ptr<tScene> scene_;
  uint32_t now_ = 1000;
};

TEST(SceneFadeStep, MovesByAtMostTheSpeedAndLandsOnTheTarget) {
  struct Case {
    float value, target, speed, expected;
  } cases[] = {
      {0, 1, 0.25f, 0.25f},  {0.9f, 1, 0.25f, 1},   {1, 0, 0.3f, 0.7f}, {0.1f, 0, 0.3f, 0},
      {0.5f, 0.5f, 0.1f, 0.5f}, {0.2f, 1, 0, 0.2f}, {0.2f, 1, -0.5f, 0.2f}, {0.2f, 1, NAN, 0.2f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(StepToward(c.value, c.target, c.speed), c.expected)
        << c.value << " -> " << c.target << " by " << c.speed;
}

TEST_F(SceneRunTest, TheFadeStepsOncePerDrawnFrameAndStandsStillWhilePaused) {
  ASSERT_EQ(Run("scene:SetFadeSpeed(0.3); scene:SetFadeColor({ r = 0, g = 0, b = 0, a = 0 });"
                "scene:SetFadeTarget({ r = 1, g = 0.5, b = 0, a = 1 })"),
            "");
  EXPECT_EQ(Eval(*scene_, "scene:IsFadeDone()"), "false");
  Steps(5);  // updates do not move the fade
  EXPECT_FLOAT_EQ(scene_->Fade().color.a, 0);
  struct Expect {
    float r, g, b, a;
  } frames[] = {{0.3f, 0.3f, 0, 0.3f}, {0.6f, 0.5f, 0, 0.6f}, {0.9f, 0.5f, 0, 0.9f}, {1, 0.5f, 0, 1}};
  for (const Expect& e : frames) {
    Frame();
    const TColor& c = scene_->Fade().color;
    EXPECT_FLOAT_EQ(c.r, e.r);
    EXPECT_FLOAT_EQ(c.g, e.g);
    EXPECT_FLOAT_EQ(c.b, e.b);
    EXPECT_FLOAT_EQ(c.a, e.a);
  }
  EXPECT_EQ(Eval(*scene_, "scene:IsFadeDone()"), "true");
  ASSERT_EQ(Run("scene:SetFadeTarget({ r = 0, g = 0, b = 0, a = 0 })"), "");
  screen_.paused = true;
  Frame();
  EXPECT_FLOAT_EQ(scene_->Fade().color.a, 1);
  screen_.paused = false;
  Frame();
  EXPECT_FLOAT_EQ(scene_->Fade().color.a, 0.7f);
}

// An opaque blue fade covers the scene under the HUD, or only once the
// over-HUD part is drawn.
TEST_F(SceneRunTest, TheFadeFillsUnderOrOverTheHud) {
  ASSERT_EQ(Run("scene:SetFadeColor({ r = 0, g = 0, b = 1, a = 1 }); scene:SetFadeTarget({ r = 0, g = 0, b = 1, a = 1 })"), "");
  std::vector<uint32_t> f = Frame(false);
  EXPECT_EQ(At(f, 50, 50), 0x0000FFu);
  EXPECT_EQ(At(f, 700, 500), 0x0000FFu);
  ASSERT_EQ(Run("scene:SetFadeOverHud(true)"), "");
  f = Frame(false);
  EXPECT_EQ(At(f, 50, 50), 0xFF0000u);  // the background shows
  f = Frame(true);
  EXPECT_EQ(At(f, 50, 50), 0x0000FFu);
  // Half-transparent black darkens the red by half.
  ASSERT_EQ(Run("scene:SetFadeOverHud(false); scene:SetFadeColor({ r = 0, g = 0, b = 0, a = 0.5 });"
                "scene:SetFadeTarget({ r = 0, g = 0, b = 0, a = 0.5 })"),
            "");
  f = Frame();
  EXPECT_NEAR(int(At(f, 50, 50) >> 16), 128, 2);
}

TEST_F(SceneRunTest, TheMusicVolumeFadesOncePerUpdateThroughTheChannels) {
  ASSERT_EQ(Run("scene:SetMusicVolumeCurrent(1); scene:SetMusicVolumeTarget(0.2); scene:SetMusicVolumeSpeed(0.3)"), "");
  EXPECT_EQ(Eval(*scene_, "scene:IsMusicVolumeFadeDone()"), "false");
  channels_.scales.clear();
  Steps(4);
  ASSERT_EQ(channels_.scales.size(), 4u);
  EXPECT_FLOAT_EQ(channels_.scales[0], 0.7f);
  EXPECT_FLOAT_EQ(channels_.scales[1], 0.4f);
  EXPECT_FLOAT_EQ(channels_.scales[2], 0.2f);
  EXPECT_FLOAT_EQ(channels_.scales[3], 0.2f);
  EXPECT_EQ(Eval(*scene_, "scene:IsMusicVolumeFadeDone()"), "true");
  // Values out of range or not numbers stay within 0..1.
  ASSERT_EQ(Run("scene:SetMusicVolumeTarget(5); scene:SetMusicVolumeSpeed(1/0)"), "");
  Steps(1);
  EXPECT_FLOAT_EQ(channels_.scales.back(), 0.2f);  // an infinite speed moves nothing
  ASSERT_EQ(Run("scene:SetMusicVolumeSpeed(2)"), "");
  Steps(1);
  EXPECT_FLOAT_EQ(channels_.scales.back(), 1.0f);
}

// From position 0 at the default speed the picture grows from the 80 × 60
// thumbnail at (640, 480) to the whole screen in 30 updates.
TEST_F(SceneRunTest, TheDrawEnvironmentSlidesToFullScreenIn30Updates) {
  // Once the slide is still its speed is 0: moving again takes both.
  EXPECT_EQ(Eval(*scene_, "scene:IsDrawEnvSlideDone()"), "true");
  ASSERT_EQ(Run("scene:SetDrawEnvSlidePos(0); scene:SetDrawEnvSlideSpeed(1/30)"), "");
  EXPECT_EQ(Eval(*scene_, "scene:IsDrawEnvSlideDone()"), "false");
  std::vector<uint32_t> f = Frame();
  // The 128 × 96 background shrinks to 12.8 × 9.6 at (640, 480).
  EXPECT_EQ(At(f, 645, 485), 0xFF0000u);
  EXPECT_NE(At(f, 50, 50), 0xFF0000u);
  EXPECT_NE(At(f, 660, 485), 0xFF0000u);
  Steps(15);
  TVec2 half = scene_->Slide().Map({800, 600});
  EXPECT_NEAR(half.x, 320 + 440, 0.01);
  EXPECT_NEAR(half.y, 240 + 330, 0.01);
  Steps(15);
  EXPECT_EQ(scene_->Slide().t, 1.0f);
  EXPECT_EQ(Eval(*scene_, "scene:IsDrawEnvSlideDone()"), "false");
  f = Frame();
  EXPECT_EQ(At(f, 50, 50), 0xFF0000u);
  EXPECT_EQ(At(f, 127, 95), 0xFF0000u);
  EXPECT_NE(At(f, 129, 97), 0xFF0000u);
  Steps(1);  // the position stopped moving: the slide is done
  EXPECT_EQ(Eval(*scene_, "scene:IsDrawEnvSlideDone()"), "true");
  // Sliding back out at a speed the script sets.
  ASSERT_EQ(Run("scene:SetDrawEnvSlideSpeed(-0.5)"), "");
  Steps(2);
  EXPECT_EQ(scene_->Slide().t, 0.0f);
}

TEST_F(SceneRunTest, AChainMovesTheGameAndReloadsTheSceneAtTheNextUpdate) {
  ASSERT_EQ(Run("scene:ChainTo('next')"), "");
  EXPECT_EQ(scene_->Name(), "room");  // nothing happens inside the script call
  Steps(1);
  EXPECT_EQ(state_.calls, (std::vector<std::string>{"SetScene next push", "SaveCurrent"}));
  EXPECT_EQ(scene_->Name(), "next");
  EXPECT_NE(scene_->FindActor("gardener"), nullptr);
  EXPECT_EQ(scene_->FindActor("hero"), nullptr);
  // A chain to a scene that does not load leaves it empty and running.
  ASSERT_EQ(Run("scene:ChainTo('broken')"), "");
  Steps(3);
  EXPECT_TRUE(Logged("scene_spec wasn't a table"));
  EXPECT_EQ(scene_->Name(), "broken");
  EXPECT_TRUE(scene_->Actors().empty());
  Frame();
}

TEST_F(SceneRunTest, GameOverEndsTheGameAndSkipsTheRestOfThatUpdate) {
  PushLayer("game");
  ASSERT_EQ(Run("scene:ChainTo('next'); scene:GameOver()"), "");
  uint32_t frames = scene_->FindActor("hero")->frameCounter;
  Steps(1);
  EXPECT_TRUE(Logged("GAME WAS OVER"));
  EXPECT_EQ(state_.calls, (std::vector<std::string>{"EndGame"}));
  EXPECT_EQ(scene_->FindActor("hero")->frameCounter, frames);
  EXPECT_EQ(scene_->Name(), "room");
  // The game screen's layer gets its close message.
  std::string layer = manager_->TopModal()->Identifier();
  manager_->DeliverMessages();
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back(), "1:" + layer);
  Steps(1);  // the next update serves the chain
  EXPECT_EQ(scene_->Name(), "next");
  EXPECT_EQ(CountLogged("GAME WAS OVER"), 1);
}

TEST_F(SceneRunTest, ASubSceneOpensAboveTheMainSceneAndClosesOnReturn) {
  ASSERT_EQ(Run("scene:SetSaySpec({ lineheight = 31 }); scene:ChainToSubScene('side')"), "");
  EXPECT_EQ(tScene::Sub(), nullptr);
  Steps(1);
  tScene* sub = tScene::Sub();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(tScene::Current(), sub);
  EXPECT_EQ(tScene::Main(), scene_.get());
  EXPECT_EQ(sub->Name(), "side");
  EXPECT_EQ(sub->SaySpec().lineHeight, 31);  // a copy of the opener's say settings
  ASSERT_NE(sub->FindActor("imp"), nullptr);

  // While it is open only the sub-scene is updated and takes clicks.
  uint32_t heroFrames = scene_->FindActor("hero")->frameCounter;
  uint32_t impFrames = sub->FindActor("imp")->frameCounter;
  Steps(3);
  EXPECT_EQ(scene_->FindActor("hero")->frameCounter, heroFrames);
  EXPECT_EQ(sub->FindActor("imp")->frameCounter, impFrames + 3);
  Writes().clear();
  scene_->OnMouseDown({300, 140});
  EXPECT_TRUE(Writes().empty());  // not even "TotalClicks"
  sub->OnMouseDown({300, 140});
  EXPECT_EQ(Writes().size(), 1u);

  // A second request reloads the same sub-scene object.
  ASSERT_EQ(RunIn(*sub, "scene:ChainToSubScene('next')"), "");
  Steps(1);
  EXPECT_EQ(tScene::Sub(), sub);
  EXPECT_EQ(sub->Name(), "next");

  // Returning closes it at the end of the next step.
  ASSERT_EQ(RunIn(*sub, "scene:ReturnFromScene()"), "");
  EXPECT_EQ(tScene::Sub(), sub);
  Steps(1);
  EXPECT_EQ(tScene::Sub(), nullptr);
  EXPECT_EQ(tScene::Current(), scene_.get());
  Steps(1);
  EXPECT_EQ(scene_->FindActor("hero")->frameCounter, heroFrames + 1);
  EXPECT_TRUE(state_.calls.empty());  // sub-scenes are no scene changes of the game
}

// After the display device was lost both scenes re-create their pictures.
TEST_F(SceneRunTest, TheReloadAfterALostDeviceReachesTheSubSceneToo) {
  ASSERT_EQ(Run("scene:ChainToSubScene('side')"), "");
  Steps(1);
  ASSERT_NE(tScene::Sub(), nullptr);
  tTRLTask().DoTask();
  EXPECT_TRUE(Logged("tGirl[hero]::ReloadTextures()"));
  EXPECT_TRUE(Logged("tGirl[imp]::ReloadTextures()"));
}

TEST_F(SceneRunTest, ReturningWithoutASubSceneChainsToTheGameStatesReturnScene) {
  state_.SetString("returnfromscene", "next");
  ASSERT_EQ(Run("scene:ReturnFromScene()"), "");
  Steps(1);
  EXPECT_EQ(scene_->Name(), "next");
  EXPECT_EQ(state_.calls, (std::vector<std::string>{"SetScene next push", "SaveCurrent"}));
}

// While a movie plays scene requests wait and actors stand still; the fade
// of the music and the slide go on.
TEST_F(SceneRunTest, AMoviePutsSceneChangesAndActorsOnHold) {
  screen_.movie = true;
  ASSERT_EQ(Run("scene:ChainTo('next'); scene:SetDrawEnvSlidePos(0); scene:SetDrawEnvSlideSpeed(0.1)"), "");
  uint32_t frames = scene_->FindActor("hero")->frameCounter;
  Steps(2);
  EXPECT_EQ(scene_->Name(), "room");
  EXPECT_EQ(scene_->FindActor("hero")->frameCounter, frames);
  EXPECT_GT(scene_->Slide().t, 0.0f);
  scene_->OnMouseMove({300, 130});
  EXPECT_EQ(scene_->Pointed(), nullptr);
  screen_.movie = false;
  Steps(1);
  EXPECT_EQ(scene_->Name(), "next");
}

TEST_F(SceneRunTest, PointingCallsPointAtFnInPairsAndShowsTheTooltip) {
  scene_->OnMouseMove({100, 100});
  EXPECT_EQ(scene_->Tooltip(), nullptr);
  scene_->OnMouseMove({300, 130});  // on the sign
  scene_->OnMouseMove({305, 135});  // still on it: only the tooltip moves
  ASSERT_NE(scene_->Tooltip(), nullptr);
  EXPECT_EQ(scene_->Pointed(), scene_->FindActor("sign"));
  const std::string& text = scene_->Tooltip()->Text();
  EXPECT_EQ(text.substr(text.size() - 12), "Nelda's sign");
  EXPECT_NE(text.find("<outline"), std::string::npos) << text;
  scene_->OnMouseMove({100, 100});
  EXPECT_EQ(scene_->Tooltip(), nullptr);
  scene_->OnMouseMove({300, 130});
  EXPECT_EQ(Notes(), "on off on");
  // An actor without a name to show points without a tooltip.
  ASSERT_EQ(Run("scene.sign.point_at_name = nil"), "");
  scene_->OnMouseMove({100, 100});
  scene_->OnMouseMove({300, 130});
  EXPECT_EQ(scene_->Tooltip(), nullptr);
  EXPECT_EQ(Notes(), "on off on off on");
}

// An actor that starts following clicks has the pointing run again in the
// next step, at the stored mouse position: an actor that moved under the
// still mouse is pointed at.
TEST_F(SceneRunTest, PointingRunsAgainWhenAnActorStartsFollowingClicks) {
  scene_->OnMouseMove({100, 100});
  scene_->FindActor("sign")->JumpToPoint({100, 120});
  Frame();  // zones follow their actors when drawn
  Steps(1);
  EXPECT_EQ(scene_->Pointed(), nullptr);
  ASSERT_EQ(Run("scene.hero:SetMode(MODE.CUTSCENE); scene.hero:SetMode(MODE.FOLLOWCLICKS)"), "");
  Steps(1);
  EXPECT_EQ(scene_->Pointed(), scene_->FindActor("sign"));
  EXPECT_EQ(Notes(), "on");
  EXPECT_NE(scene_->Tooltip(), nullptr);
}

// The tooltip box: centred on the cursor, its bottom 10 above it, widened by
// the margins, shifted into the text bounds.
TEST_F(SceneRunTest, TheTooltipBoxKeepsInsideTheTextBounds) {
  GetGameWideValues().toolTipMarginX = 6;
  GetGameWideValues().toolTipMarginY = 3;
  scene_->OnMouseMove({300, 130});
  ASSERT_NE(scene_->Tooltip(), nullptr);
  TRect box = scene_->Tooltip()->Box();
  EXPECT_NEAR((box.left + box.right) / 2.0, 300, 1.5);
  EXPECT_EQ(box.bottom, 130 - 10 + 3);
  EXPECT_GT(box.Width(), 2 * 6 + 40);
  EXPECT_LT(box.Width(), 200 + 2 * 6 + 2);
  int width = box.Width(), height = box.Height();
  struct Case {
    const char* bounds;  // script call setting the text bounds
    TVec2 cursor;
    int left, top;  // -1: not checked
  } cases[] = {
      {"scene:SetTextBoundsXY(10, 10)", {12, 300}, 10, -1},
      {"scene:SetTextBoundsXY(10, 10)", {795, 300}, 790 - width, -1},
      {"scene:SetTextBoundsXY(10, 10)", {400, 15}, -1, 10},
      {"scene:SetTextBoundsLTRB(100, 50, 200, 20)", {110, 60}, 100, 50},
      {"scene:SetTextBounds({ x = 0, y = 0, w = 400, h = 300 })", {390, 500}, 400 - width, 300 - height},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.bounds), "");
    tSceneTooltip* tip = scene_->Tooltip();
    tip->Place(c.cursor, scene_->TextBounds(), 6, 3);
    TRect b = tip->Box();
    EXPECT_EQ(b.Width(), width);
    if (c.left >= 0) EXPECT_EQ(b.left, c.left) << c.bounds << " at " << c.cursor.x;
    if (c.top >= 0) EXPECT_EQ(b.top, c.top) << c.bounds << " at " << c.cursor.y;
    // The text moved with the box.
    TVec2 text = tip->TextPos();
    EXPECT_NEAR(text.x + 100, (b.left + b.right) / 2.0, 1.5);
  }
}

// The tooltip is drawn only while some actor follows clicks, in the
// tooltip colours.
TEST_F(SceneRunTest, TheTooltipDrawsItsBoxInTheTooltipColours) {
  GetGameWideValues().toolTipFill = {0, 1, 0, 1};
  GetGameWideValues().toolTipMarginX = 6;
  GetGameWideValues().toolTipMarginY = 3;
  scene_->OnMouseMove({300, 130});
  ASSERT_NE(scene_->Tooltip(), nullptr);
  TRect box = scene_->Tooltip()->Box();
  std::vector<uint32_t> f = Frame();
  EXPECT_EQ(At(f, box.left + 2, box.top + 1), 0x00FF00u);
  ASSERT_EQ(Run("scene.hero:SetMode(MODE.CUTSCENE)"), "");
  f = Frame();
  EXPECT_NE(At(f, box.left + 2, box.top + 1), 0x00FF00u);
  GetGameWideValues().toolTipFill = {0, 0, 0, 0};
}

class ChoiceTest : public SceneRunTest {
 protected:
  void SetUp() override {
    SceneRunTest::SetUp();
    ASSERT_EQ(Run("scene:SetSaySpec({ box = { x = 100, y = 200, w = 600, h = 100 }, outline_size = 0 });"
                  "scene:ConversationMode(scene.guide)"),
              "");
  }
  // The rectangle of lit pixels of the drawn choice window, rows y0..y1.
  TRect Lit(int y0, int y1) {
    std::vector<uint32_t> f = Frame();
    TRect r{800, 600, -1, -1};
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 800; ++x)
        if ((f[size_t(y) * 800 + x] & 0xFFFFFFu) == 0xFFFFFFu) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    return r;
  }
};

TEST_F(ChoiceTest, TheConversationActorsLineIsTheChoiceWindow) {
  EXPECT_TRUE(scene_->ConversationOn());
  EXPECT_EQ(scene_->ConversationActor(), scene_->FindActor("guide"));
  ASSERT_EQ(Run("scene.guide:SayRaw(\"<a id='rose'>The rose</a><br><a id='gate'>The gate</a>\", -1)"), "");
  ASSERT_NE(scene_->ChoiceWindow(), nullptr);
  EXPECT_FALSE(scene_->FindActor("guide")->speech.text);  // nothing at the actor
  // Another actor's line closes it.
  ASSERT_EQ(Run("scene.hero:SayRaw('Hmm.', -1)"), "");
  EXPECT_EQ(scene_->ChoiceWindow(), nullptr);
  // Leaving conversation mode sends the lines back to the bubbles.
  ASSERT_EQ(Run("scene:ConversationMode(false); scene.guide:SayRaw('Bye', -1)"), "");
  EXPECT_FALSE(scene_->ConversationOn());
  EXPECT_EQ(scene_->ChoiceWindow(), nullptr);
  EXPECT_TRUE(scene_->FindActor("guide")->speech.text);
  ASSERT_EQ(Run("scene:ConversationMode(1)"), "");
  EXPECT_TRUE(scene_->ConversationOn());
  EXPECT_EQ(scene_->ConversationActor(), nullptr);
}

TEST_F(ChoiceTest, AClickOnALinkChoosesItAndOffTheLinksDoesNothing) {
  ASSERT_EQ(Run("scene.guide:SayRaw(\"<a id='rose'>The rose</a><br><a id='gate'>The gate</a>\", -1)"), "");
  TRect rose = Lit(200, 250);
  ASSERT_GT(rose.right, rose.left);
  TVec2 onRose{(rose.left + rose.right) / 2.0f, (rose.top + rose.bottom) / 2.0f};
  // Off the links: nothing is chosen, the window stays, the actors hear
  // nothing of it.
  scene_->OnMouseMove({float(rose.left - 20), onRose.y});
  EXPECT_EQ(scene_->ChoiceWindow()->HoverLink(), "");
  scene_->OnMouseDown({float(rose.left - 20), onRose.y});
  scene_->OnMouseUp({float(rose.left - 20), onRose.y});
  EXPECT_NE(scene_->ChoiceWindow(), nullptr);
  EXPECT_TRUE(Writes().empty());
  EXPECT_FALSE(scene_->ChoiceMade());
  // Over a link: highlighted; clicked: chosen.
  scene_->OnMouseMove(onRose);
  EXPECT_EQ(scene_->ChoiceWindow()->HoverLink(), "rose");
  std::vector<uint32_t> lit = Frame();
  int warm = 0;
  for (int y = rose.top; y < rose.bottom; ++y)
    for (int x = rose.left; x < rose.right; ++x) warm += At(lit, x, y) == 0xFFD24Au;
  EXPECT_GT(warm, 10);  // the hovered choice is drawn in the highlight colour
  EXPECT_EQ(scene_->Tooltip(), nullptr);
  Steps(1);
  EXPECT_EQ(Notes(), "");  // the guide still waits for its signal
  scene_->OnMouseDown(onRose);
  EXPECT_EQ(scene_->ChoiceWindow(), nullptr);
  EXPECT_TRUE(scene_->ChoiceMade());
  EXPECT_EQ(state_.GetString("conv"), "rose");
  ASSERT_FALSE(Writes().empty());
  EXPECT_EQ(Writes()[0].first, "ChoicesMade");
  Writes()[0].second.clear();
  std::vector<std::pair<std::string, std::string>> expected = {{"ChoicesMade", ""},
                                                               {"begin-status", "ClickedChoice"},
                                                               {"add-value", "room"},
                                                               {"add-value", "rose"},
                                                               {"end-status", "ClickedChoice"}};
  EXPECT_EQ(Writes(), expected);
  Steps(1);
  EXPECT_EQ(Notes(), "signalled " + std::to_string(kNow));  // a signal resumes with NOW
}

// Links are chosen where they are drawn, whatever the alignment of the
// text in the box.
TEST_F(ChoiceTest, LinksAreClickedWhereTheyAreDrawn) {
  struct Case {
    int flags;
    const char* name;
  } cases[] = {{0, "top left"}, {5, "centred"}, {10, "bottom right"}, {4, "centred vertically"}};
  for (const Case& c : cases) {
    ASSERT_EQ(Run("scene:ModifySaySpec({ flags = " + std::to_string(c.flags) +
                  " }); scene.guide:SayRaw(\"<a id='only'>Only this</a>\", -1)"),
              "");
    TRect lit = Lit(200, 300);
    ASSERT_GT(lit.right, lit.left) << c.name;
    TVec2 centre{(lit.left + lit.right) / 2.0f, (lit.top + lit.bottom) / 2.0f};
    EXPECT_EQ(scene_->ChoiceWindow()->LinkAt(centre), "only") << c.name;
    EXPECT_EQ(scene_->ChoiceWindow()->LinkAt({float(lit.left + 1), centre.y}), "only") << c.name;
    EXPECT_EQ(scene_->ChoiceWindow()->LinkAt({float(lit.right - 2), centre.y}), "only") << c.name;
    EXPECT_EQ(scene_->ChoiceWindow()->LinkAt({float(lit.left - 8), centre.y}), "") << c.name;
    EXPECT_EQ(scene_->ChoiceWindow()->LinkAt({float(lit.right + 8), centre.y}), "") << c.name;
    EXPECT_EQ(scene_->ChoiceWindow()->LinkAt({centre.x, float(lit.top - 12)}), "") << c.name;
    EXPECT_EQ(scene_->ChoiceWindow()->LinkAt({centre.x, float(lit.bottom + 12)}), "") << c.name;
  }
}

// In conversation mode nobody plays the talk animation; leaving it gives
// the talking actor its talk animation back.
TEST_F(ChoiceTest, ConversationModeStopsTheTalkAnimation) {
  tGirl* hero = scene_->FindActor("hero");
  ASSERT_EQ(Run("scene.hero:SayRaw('Well then', -1)"), "");
  EXPECT_TRUE(hero->flags & AFLAG_TALKING);
  EXPECT_EQ(hero->playing, "DoStand");
  ASSERT_EQ(Run("scene:ConversationMode(false)"), "");
  EXPECT_EQ(hero->playing, "DoTalk");
  ASSERT_EQ(Run("scene:ConversationMode(true)"), "");
  EXPECT_EQ(hero->playing, "DoStand");
}

// The scene's lookups read the scene's own string table.
TEST_F(SceneRunTest, StringLookupsOfTheScene) {
  struct Case {
    const char* expr;
    const char* want;
  } cases[] = {
      {"scene:grabstring('SIGN')", "Keep out"},
      {"scene:grabstring('NOPE')", "nil"},
      {"scene:grabstring('LITERAL')", "nil"},
      {"scene:grabformattedstring('SCORE', { '7', '9' })", "Score: 7 of 9"},
      {"scene:grabformattedstring('SCORE', { '1', '2', '3', '4', '5', '6' })", "nil"},
      {"table.concat({ scene:grabspeechline('GUARD_HI') }, '|')", "Guard|Hi there"},
      {"table.concat({ scene:grabspeechline('COLON') }, '|')", "|:Hi"},
      {"table.concat({ scene:grabspeechline('NOPE') }, '|')", "|"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(*scene_, c.expr), c.want) << c.expr;
  EXPECT_TRUE(Logged("Too many params (6) to grabformattedstring"));
  EXPECT_NE(Run("scene:grabstring(5)"), "");
  EXPECT_TRUE(Logged("BAD CALL OF grabstring"));
  EXPECT_NE(Run("scene:grabspeechline({})"), "");
  EXPECT_TRUE(Logged("BAD CALL OF GRABSPEECHLINE"));
}

TEST(ScriptStringLiteral, ReadsBackAsTheSameTextAndNeverAsCode) {
  const std::string texts[] = {"Nelda's note", "]]", "say \"hi\"", "back\\slash", "two\nlines",
                               std::string("nul\0byte", 8), "\"); os.exit(1) --", "\x01\x7f" "9", ""};
  lua_State* L = lua_open();
  for (const std::string& text : texts) {
    std::string code = "x = " + ScriptStringLiteral(text);
    ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "=literal"), 0) << code;
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << code;
    lua_getglobal(L, "x");
    EXPECT_EQ(std::string(lua_tostring(L, -1), lua_strlen(L, -1)), text);
    lua_pop(L, 1);
  }
  lua_close(L);
}

// The popup runs in the window script at the next update with its texts
// exactly as given.
TEST_F(SceneRunTest, ThePopupIsShownWithItsTextsAsWritten) {
  Run("");
  script_->DoString("function DisplayDialog(t) shown = t end");
  ASSERT_EQ(Run("scene:DoPopup('note.png', \"Nelda's note\", 'ends with ]] and [[ ') "), "");
  Steps(1);
  EXPECT_TRUE(Logged("DEFERRED POPUP (note.png, Nelda's note, ends with ]] and [[ )"));
  // Delivered as a command: the window script runs it when it next waits.
  script_->DoString("local f = table.remove(gCommandQueue); if f then f() end");
  script_->DoString("shownTitle = shown and shown.title; shownBody = shown and shown.body;"
                    "shownGfx = shown and shown.popupgfx; shownFile = shown and shown[1]");
  EXPECT_EQ(Global("shownTitle"), "Nelda's note");
  EXPECT_EQ(Global("shownBody"), "ends with ]] and [[ ");
  EXPECT_EQ(Global("shownGfx"), "note.png");
  EXPECT_EQ(Global("shownFile"), "scripts/popup.lua");
  Steps(1);
  EXPECT_EQ(CountLogged("DEFERRED POPUP"), 1);
}

TEST_F(SceneRunTest, GameScreenCommandsGoThroughTheGameScreen) {
  ASSERT_EQ(Run("scene:PauseGame(); scene:QuitGame(); scene:QuitToLastMenu(); scene:DisplayFlash('intro');"
                "scene:AdjustBGVoxAlpha(0.5)"),
            "");
  for (const char* line : {"PauseGame: no game screen", "QuitGame: no game screen",
                           "QuitToLastMenu: no game screen", "DisplayFlash(intro): no game screen",
                           "AdjustBGVoxAlpha(0.500000)"})
    EXPECT_TRUE(Logged(line)) << line;
}

}  // namespace
