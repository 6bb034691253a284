// tSubGame: the window that shows whatever sub-scene is open, sized by the
// sub-scene, stepping it on its own timer and passing it presses and moves
// that fall inside it.
#include <gtest/gtest.h>

#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "game/windows/sub_game.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "tests/game_windows/game_windows_fixture.h"

namespace {

class SubGameTest : public GameWindowsFixture {
 protected:
  void SetUp() override {
    GameWindowsFixture::SetUp();
    RegisterSceneClasses();
    WriteAsset("quest/scenelist.lua", "scenelist = { {'Hall', 'quest/hall/', 'hall'}, {'Nook', 'quest/hall/', 'nook'} }");
    WriteAsset("quest/shared.lua", "");
    WriteAsset("quest/hall/hall.lua", "scene_spec = { actorlist = { { name = 'host' } } }");
    // The nook places itself off whole pixels.
    WriteAsset("quest/hall/nook.lua", R"(
      scene_spec = { actorlist = { { name = 'imp',
        command = function(self)
          scene:SetScreenPosition({ x = 100.7, y = 50.2 })
          scene:SetScreenSize({ x = 600.9, y = 400.5 })
        end } } }
    )");
    ReloadSceneList();
    main_ = std::make_unique<tScene>();
    ASSERT_TRUE(main_->LoadSceneByName("hall"));
    Run("MakeDialog{ Catcher{ name='below', w=800, h=600, tSubGame{ name='sub', x=0, y=0, w=320, h=240 } } }");
    window_ = Find<tSubGame>("sub");
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    main_.reset();
    GameWindowsFixture::TearDown();
  }
  void OpenNook() {
    lua_State* L = main_->State();
    ASSERT_EQ(luaL_loadbuffer(L, "scene:ChainToSubScene('nook')", 29, "=test"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    tScene::StepScenes(*main_, 5000);
    ASSERT_NE(tScene::Sub(), nullptr);
  }

  AnimationGameBindings bindings_;
  std::unique_ptr<tScene> main_;
  tSubGame* window_ = nullptr;
};

TEST_F(SubGameTest, WithoutASubSceneItDrawsNothingAndLeavesPressesToTheWindowsBelow) {
  DrawFrame();
  EXPECT_EQ(window_->GetRect().right, 320);  // not resized
  Click(20, 20);
  EXPECT_EQ(Caught(), (std::vector<std::string>{"below:20,20"}));
  Advance(100);  // its timer runs and does nothing
}

TEST_F(SubGameTest, TheWindowFollowsTheSubScenesRectangleTruncatedFromTheNextFrame) {
  OpenNook();
  tScene* nook = tScene::Sub();
  DrawFrame();
  TWindowRect r = window_->GetRect();
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.Width(), 600);
  EXPECT_EQ(r.Height(), 400);
  // Inside: the sub-scene gets the press in its own coordinates; outside:
  // the window below does.
  Click(150, 80);
  EXPECT_TRUE(Caught().empty());
  EXPECT_FLOAT_EQ(nook->GetClickedAtScreen().x, 50);
  EXPECT_FLOAT_EQ(nook->GetClickedAtScreen().y, 30);
  Click(60, 20);
  EXPECT_EQ(Caught(), (std::vector<std::string>{"below:60,20"}));
  EXPECT_FLOAT_EQ(nook->GetClickedAtScreen().x, 50);
  Move(300, 200);
  EXPECT_FLOAT_EQ(nook->GetCursorPos().x, 200);
  // Its 20 ms timer updates the sub-scene; the main scene stays as it was.
  uint32_t imp = nook->FindActor("imp")->frameCounter, host = main_->FindActor("host")->frameCounter;
  for (int i = 0; i < 5; ++i) Advance(20);
  EXPECT_GE(nook->FindActor("imp")->frameCounter, imp + 4);
  EXPECT_EQ(main_->FindActor("host")->frameCounter, host);
}

TEST_F(SubGameTest, AfterReturningTheOpenWindowServesNothingAndTheMainSceneIsOnTop) {
  OpenNook();
  DrawFrame();
  lua_State* L = tScene::Sub()->State();
  ASSERT_EQ(luaL_loadbuffer(L, "scene:ReturnFromScene()", 23, "=test"), 0);
  ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
  tScene::StepScenes(*main_, 5016);
  EXPECT_EQ(tScene::Sub(), nullptr);
  EXPECT_EQ(tScene::Current(), main_.get());
  DrawFrame();
  Advance(100);
  Click(150, 80);
  EXPECT_EQ(Caught(), (std::vector<std::string>{"below:150,80"}));
}

}  // namespace
