// Scenes on a headless display: what the game screen shows survives a lost
// display device, and an actor's still image mapped onto its polygon.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/task_list.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/game_window.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "gfx/texture.h"
#include "platform/draw_device.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

class SceneDrawTest : public GfxFixture {
 protected:
  void SetUp() override {
    GfxFixture::SetUp();
    RegisterSceneClasses();
    // A 128 × 96 background of bands and stripes, and a 16 × 16 picture
    // with four coloured quarters, so any misplaced texel shows.
    WriteAsset("quest/room/bg.png", MakePng(Pixels(128, 96,
                                                   [](int x, int y) {
                                                     uint32_t r = uint32_t(x * 2), g = uint32_t(y * 2);
                                                     uint32_t b = (x / 8 + y / 8) % 2 ? 0xC0 : 0x30;
                                                     return 0xFF000000u | r << 16 | g << 8 | b;
                                                   }),
                                            128, 96, false));
    WriteAsset("quest/room/box.png", MakePng(Pixels(16, 16,
                                                    [](int x, int y) {
                                                      static const uint32_t q[4] = {0xFFFF2020u, 0xFF20FF20u,
                                                                                    0xFF2020FFu, 0xFFFFFF20u};
                                                      return q[(y / 8) * 2 + x / 8];
                                                    }),
                                             16, 16, true));
    // The HUD pieces: a 4 × 4 white "dot" and an 8 × 4 grey "dash"; the
    // room's own atlas has a black "dot" of its own and a green "leaf".
    WriteAsset("quest/hud/pieces.png", MakePng(Pixels(16, 4, [](int x, int) {
                                                 return x < 4 ? 0xFFFFFFFFu : x < 8 ? 0u : 0xFF808080u;
                                               }),
                                               16, 4, true));
    WriteAsset("quest/hud/pieces.xml", R"(<sequence name="pieces"><img name="pieces.png" w="16" h="4"/><framelist>
      <frame name="dot.png" x="0" y="0" w="4" h="4" regx="0" regy="0"/>
      <frame name="dash.png" x="8" y="0" w="8" h="4" regx="0" regy="0"/>
      </framelist></sequence>)");
    WriteAsset("quest/room/own.png", MakePng(Pixels(8, 4, [](int x, int) {
                                               return x < 4 ? 0xFF000000u : 0xFF00FF00u;
                                             }),
                                             8, 4, true));
    WriteAsset("quest/room/own.xml", R"(<sequence name="own"><img name="own.png" w="8" h="4"/><framelist>
      <frame name="dot.png" x="0" y="0" w="4" h="4" regx="0" regy="0"/>
      <frame name="leaf.png" x="4" y="0" w="4" h="4" regx="0" regy="0"/>
      </framelist></sequence>)");
    WriteAsset("quest/scenelist.lua", "scenelist = { {'Room', 'quest/room/', 'room'} }");
    WriteAsset("quest/shared.lua", "");
    WriteAsset("quest/room/room.lua", R"(
      scene_spec = {
        atlas = "own.xml",
        bg_image = "bg.png",
        actorlist = {
          { name = "box", image = "box.png",
            command = function(self) self:JumpToPoint({ x = 40, y = 50 }) end },
          { name = "other", image = "box.png",
            command = function(self) self:JumpToPoint({ x = 90, y = 30 }) end },
          { name = "piece",
            command = function(self) self:JumpToPoint({ x = 100, y = 80 }) end },
        },
      }
    )");
    ReloadSceneList();
  }

  // Draws the scene into a fresh frame; the back buffer's pixels.
  std::vector<uint32_t> Frame(tScene& scene) {
    TRenderer& r = TRenderer::Get();
    EXPECT_TRUE(r.BeginDraw(true));
    scene.Draw({0, 0});
    platform::Surface& s = Back();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < s.Height(); ++y) pixels.insert(pixels.end(), s.Row(y), s.Row(y) + s.Width());
    r.EndDraw(false);
    return pixels;
  }

  AnimationGameBindings bindings_;
};

TEST_F(SceneDrawTest, TheSceneLooksTheSameAfterTheDisplayDeviceWasLost) {
  OpenDisplay(128, 96);
  TTaskList tasks;
  TGame game;
  game.SetTaskList(&tasks);
  tScene& scene = *game.Scene();
  ASSERT_TRUE(scene.LoadSceneByName("room"));
  std::vector<uint32_t> before;
  for (int i = 0; i < 4; ++i) before = Frame(scene);
  ASSERT_EQ(before[52 * 128 + 42], 0xFFFF2020u);  // the box's red quarter
  std::shared_ptr<TTexture> bg = TTexture::Get("quest/room/bg.png");
  ASSERT_TRUE(bg && bg->DeviceSurface());

  // The device goes while the game is in the background: its surfaces are
  // released and drawing stops.
  data_.active = false;
  platform::Faults().lost = true;
  EXPECT_FALSE(TRenderer::Get().BeginDraw(true));
  EXPECT_TRUE(display_->broken);
  EXPECT_FALSE(bg->DeviceSurface());
  EXPECT_EQ(tasks.Size(), 0u);

  // Back in front with a usable device: the restore lists the reload, which
  // runs at the next tick of the task list.
  platform::Faults().lost = false;
  data_.active = true;
  display_->Restore();
  EXPECT_FALSE(display_->broken);
  ASSERT_EQ(tasks.Size(), 1u);
  EXPECT_FALSE(Logged("tTRLTask::DoTask()"));
  tasks.Tick(0);
  EXPECT_EQ(tasks.Size(), 0u);
  EXPECT_EQ(CountLogged("-------------> tTRLTask::DoTask()"), 2);  // in and out
  EXPECT_TRUE(Logged("-------------> tTRLTask::DoTask() OUT"));
  EXPECT_TRUE(Logged("tGirl[box]::ReloadTextures() m_bTextImage 0"));
  EXPECT_TRUE(Logged("tGirl[other]::ReloadTextures() m_bTextImage 0"));
  EXPECT_TRUE(Logged("tGirl[piece]::ReloadTextures() m_bTextImage 0"));
  std::vector<uint32_t> after = Frame(scene);
  EXPECT_TRUE(after == before) << "the frame after the restore differs from the one before";
}

// Runs `code` in the scene's state; the error text, "" on success.
std::string RunIn(tScene& scene, const std::string& code) {
  lua_State* L = scene.State();
  if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
    std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return error;
  }
  return "";
}

// The box's four quarters stretched onto a trapezoid (wider at the bottom,
// its top edge tilted), then the same quadrilateral with the actor scaled
// by half and turned a quarter; the other box stays a plain square.
TEST_F(SceneDrawTest, AStillImageIsMappedOntoItsPolygon) {
  OpenDisplay(128, 96);
  tScene scene;
  ASSERT_TRUE(scene.LoadSceneByName("room"));
  ASSERT_EQ(RunIn(scene, "scene.box:SetPolygon({ x = -6, y = -24 }, { x = 18, y = -30 }, { x = 34, y = 20 },"
                       "{ x = -22, y = 20 })"),
            "");
  Frame(scene);
  ExpectGoldenAt("scene/polygon", 3);
  // A picture loaded later takes the polygon too; the actor's transform
  // applies to the corners.
  ASSERT_EQ(RunIn(scene, "scene.box:LoadImage('box.png'); scene.box:SetScale(0.5);"
                       "scene.box:SetRadians(1.5707963)"),
            "");
  Frame(scene);
  ExpectGoldenAt("scene/polygon_turned", 3);
}

// Every scene loads the HUD pieces before its own atlases, so a name both
// have shows the HUD's picture.
TEST_F(SceneDrawTest, TheHudPiecesAtlasComesBeforeTheScenesOwn) {
  OpenDisplay(128, 96);
  tScene scene;
  ASSERT_TRUE(scene.LoadSceneByName("room"));
  EXPECT_FALSE(Logged("Failed to load atlas"));
  struct Case {
    const char* image;
    bool found;
    uint32_t colour;
  } cases[] = {{"dot", true, 0xFFFFFFFFu}, {"dash", true, 0xFF808080u}, {"leaf", true, 0xFF00FF00u},
               {"nothing", false, 0}};
  for (const Case& c : cases) {
    int frame = -1;
    EXPECT_EQ(scene.FindAtlasImage(c.image, frame) != nullptr, c.found) << c.image;
    if (!c.found) continue;
    ASSERT_EQ(RunIn(scene, std::string("scene.piece:LoadImage('") + c.image + "')"), "");
    std::vector<uint32_t> frameBuffer = Frame(scene);
    EXPECT_EQ(frameBuffer[81 * 128 + 101], c.colour) << c.image;  // the piece's top-left at (100, 80)
  }
}

TEST_F(SceneDrawTest, ASceneWithoutHudPiecesSaysSoAndLoads) {
  std::filesystem::remove(Scratch("assets/quest/hud/pieces.xml"));
  Reindex();
  ReloadSceneList();
  OpenDisplay(128, 96);
  tScene scene;
  EXPECT_TRUE(scene.LoadSceneByName("room"));
  EXPECT_TRUE(Logged("Failed to load atlas quest/hud/pieces.xml"));
  int frame = -1;
  EXPECT_TRUE(scene.FindAtlasImage("leaf", frame));
}

TEST_F(SceneDrawTest, ARestoreAfterTheGameScreenWentListsNothing) {
  OpenDisplay(128, 96);
  TTaskList tasks;
  {
    TGame game;
    game.SetTaskList(&tasks);
  }
  display_->Device()->MarkLost();
  display_->Restore();
  EXPECT_EQ(tasks.Size(), 0u);
}

}  // namespace
