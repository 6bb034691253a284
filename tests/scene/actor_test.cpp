// Actors on a small scene: facing and turning, walking on the ground mesh,
// animation choice, depth, speed and scale, procedures and clicks; the
// scene's room scale and paths; the game screen's fixed steps.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/debug_flags.h"
#include "app/settings.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/dcombo_file.h"
#include "gfx/animated_texture.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/game_window.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "tests/common/log_and_files.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The ground: a 400 × 300 rectangle in four triangles (depths 10, 20, 30,
// 40); vertex "mid" at (200, 300); the two left triangles labelled "left".
std::string GroundMesh() {
  DcomboData d;
  d.vertices = {{0, 0}, {200, 0}, {400, 0}, {0, 300}, {200, 300}, {400, 300}};
  d.vertexLabels = {{4, "mid"}};
  d.version = 2;
  d.triangles = {{{0, 1, 4}, 0, 10}, {{0, 4, 3}, 0, 20}, {{1, 2, 5}, -1, 30}, {{1, 5, 4}, -1, 40}};
  d.triangleLabels = {{0, "left"}};
  return WriteDcombo(d);
}

// The lamp's zone: a 20 × 40 box above its foot, "walkto" 30 below it.
std::string LampZone() {
  DcomboData d;
  d.vertices = {{-10, -40}, {10, -40}, {10, 0}, {-10, 0}, {0, 30}};
  d.vertexLabels = {{4, "walkto"}};
  d.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
  return WriteDcombo(d);
}

class SceneTest : public ::testing::Test, public LogAndMemoryFiles {
 protected:
  SceneTest() {
    RegisterSceneClasses();
    SetSetting("walkspeed", "0");
    SetSetting("cheatmode", "0");
    AddFile("quest/scenelist.lua", "scenelist = { {'Test room', 'quest/room/', 'room'} }");
    AddFile("quest/shared.lua", "shared_loaded = true");
    AddFile("quest/room/room.lua", R"(
      log = {}
      scene_spec = {
        ground = "ground",
        actorlist = {
          { name = "girl", anim = "girl_anims.lua",
            command = function(self)
              self:SetMode(MODE.FOLLOWCLICKS)
              self:JumpToPoint({ x = 100, y = 100 })
              local r = coroutine.yield(RESUME.ON_DELAY, 3)
              table.insert(log, r)
            end },
          { name = "lamp", halo = "lamp_zone",
            command = function(self) self:JumpToPoint({ x = 300, y = 150 }) end,
            on_arrive = function(actor, object) arrived = actor.name .. " at " .. object.name end },
        },
      }
    )");
    AddFile("quest/room/ground.dcombo", GroundMesh());
    AddFile("quest/room/lamp_zone.dcombo", LampZone());
    // Only west-facing walks, a plain stand and a few emotional stands.
    AddFile("quest/room/girl_anims.lua", R"(
      function DoWalkW() end
      function DoWalk() end
      function DoStand() end
      function DoStandS_happy() end
      function DoStandSW_happy() end
      function DoStand_happy() end
      function DoStandS() end
    )");
    ReloadSceneList();
    EXPECT_TRUE(scene.LoadSceneByName("room")) << AllLog();
    girl = scene.FindActor("girl");
    lamp = scene.FindActor("lamp");
  }

  // Runs `code` in the scene's state.
  std::string Run(const std::string& code) {
    lua_State* L = scene.State();
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
      lua_pop(L, 1);
      return error;
    }
    return "";
  }

  // Steps the scene `n` times, 16 ms apart.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) scene.Update(now_ += 16);
  }

  AnimationGameBindings bindings;
  tScene scene;
  tGirl* girl = nullptr;
  tGirl* lamp = nullptr;
  uint32_t now_ = 1000;
};

TEST(ActorDirections, EightWaySectorBordersFallAsTheAngleRuleSays) {
  const float e = 1e-4f;
  struct Case {
    float angle;
    int dir;
  } cases[] = {
      {kPi, kDirE},  {0, kDirW},  {-kPi / 2, kDirN}, {kPi / 2, kDirS},  {-kPi / 4, kDirNW}, {-3 * kPi / 4, kDirNE},
      // Borders: E/NE at −7π/8, N/NW at −3π/8, W/SW at π/8, S/SE at 5π/8.
      {-7 * kPi / 8 - e, kDirE}, {-7 * kPi / 8 + e, kDirNE}, {-3 * kPi / 8 - e, kDirN}, {-3 * kPi / 8 + e, kDirNW},
      {kPi / 8 - e, kDirW},      {kPi / 8 + e, kDirSW},      {5 * kPi / 8 - e, kDirS},  {5 * kPi / 8 + e, kDirSE},
  };
  for (const Case& c : cases) EXPECT_EQ(Dir8OfAngle(c.angle), c.dir) << c.angle;
  EXPECT_EQ(Dir4OfAngle(-kPi / 4 + e), kDirW);
  EXPECT_EQ(Dir4OfAngle(-kPi / 4 - e), kDirN);
  EXPECT_EQ(MirrorDir(kDirNE), kDirNW);
  EXPECT_EQ(MirrorDir(kDirS), kDirS);
}

TEST_F(SceneTest, SceneLoadsItsSpecGroundAndActorsAndRunsTheirCommands) {
  ASSERT_NE(girl, nullptr);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(scene.Folder(), "quest/room/");
  EXPECT_EQ(scene.Ground().Triangles().size(), 4u);
  EXPECT_EQ(girl->mode, kModeFollowClicks);
  EXPECT_EQ(girl->pos.x, 100);
  EXPECT_EQ(lamp->pos.x, 300);
  EXPECT_EQ(Run("assert(scene.girl:GetPosition().y == 100); assert(scene.mesh:VertExists('mid'));"
                "assert(scene.lamp.actorspec.name == 'lamp'); assert(shared_loaded)"),
            "");
}

TEST_F(SceneTest, ALoadByNameEndsAnySideTrip) {
  AdventureGameState& game = GetAdventureGameState();
  game.SetValue("canreturnfromscene", 1);
  game.SetValue("door", 1);
  ASSERT_TRUE(scene.LoadSceneByName("room")) << AllLog();
  EXPECT_EQ(game.GetValue("canreturnfromscene"), 0);
  EXPECT_EQ(game.GetValue("door"), 1);
}

TEST_F(SceneTest, ScenePathsResolveAgainstTheSceneFolder) {
  EXPECT_EQ(scene.ResolvePath("./a/b.png"), "quest/room/a/b.png");
  EXPECT_EQ(scene.ResolvePath("b.png"), "quest/room/b.png");
  EXPECT_EQ(scene.ResolvePath("other/b.png"), "other/b.png");
}

// Sound channels that only count how often cached voice lines are dropped.
class PurgeCounter final : public AdventureChannels {
 public:
  void PlaySFX(const std::string&, bool) override {}
  void PlayVox(const std::string&, const std::string&) override {}
  void PlayBGVox(const std::string&, const std::string&) override {}
  void KillVox() override {}
  void KillBGVox() override {}
  void SetMusicScale(float) override {}
  void PurgeVoiceCache() override { ++purges; }
  bool IsMusicDone() override { return true; }
  bool IsMusicTimeUp() override { return true; }
  bool IsVoxDone() override { return true; }
  bool IsVoxTimeUp() override { return true; }
  bool IsBGVoxDone() override { return true; }
  bool IsBGVoxTimeUp() override { return true; }
  int purges = 0;
};

TEST_F(SceneTest, EveryLoadByNameDropsTheCachedVoiceLines) {
  PurgeCounter channels;
  SetAdventureChannels(&channels);
  EXPECT_TRUE(scene.LoadSceneByName("room"));
  EXPECT_FALSE(scene.LoadSceneByName("no_such_room"));
  SetAdventureChannels(nullptr);
  EXPECT_EQ(channels.purges, 2);
}

TEST_F(SceneTest, FacingNorthAWalkSouthTurnsClockwise100MsApartThenMoves) {
  girl->FaceNow(kDirN);
  girl->WalkToXY({100, 200});
  std::vector<int> facings;
  std::vector<uint32_t> times;
  int last = girl->facing;
  for (int i = 0; i < 40 && girl->pos.y == 100; ++i) {
    Steps(1);
    if (girl->facing != last) {
      facings.push_back(girl->facing);
      times.push_back(now_);
      last = girl->facing;
    }
  }
  EXPECT_EQ(facings, (std::vector<int>{kDirNE, kDirE, kDirSE, kDirS}));
  ASSERT_EQ(times.size(), 4u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 100u);
  EXPECT_GT(girl->pos.y, 100);  // moving once facing south

  girl->JumpToPoint({100, 200});
  girl->FaceNow(kDirS);
  girl->WalkToXY({100, 50});
  facings.clear();
  last = girl->facing;
  for (int i = 0; i < 40 && girl->pos.y == 200; ++i) {
    Steps(1);
    if (girl->facing != last) facings.push_back(last = girl->facing);
  }
  EXPECT_EQ(facings, (std::vector<int>{kDirSE, kDirE, kDirNE, kDirN}));
}

TEST_F(SceneTest, WalksEndExactlyOnTheTargetAlsoBetweenWholeUnits) {
  girl->SetWalkSpeed(3);
  girl->WalkToXY({150.5f, 120.25f});
  Steps(200);
  EXPECT_EQ(girl->pos.x, 150.5f);
  EXPECT_EQ(girl->pos.y, 120.25f);
  EXPECT_EQ(girl->motion, kMotionStand);
  EXPECT_TRUE(girl->AtTarget());
}

TEST_F(SceneTest, AStepOffTheMeshSlidesAndIgnoringTheMeshLeavesIt) {
  girl->JumpToPoint({100, 299});
  girl->FaceNow(kDirSE);
  girl->motion = kMotionWalk;
  girl->step = {3, 3};
  girl->Move();
  EXPECT_FLOAT_EQ(girl->pos.x, 103);  // slid along the bottom edge
  EXPECT_FLOAT_EQ(girl->pos.y, 300);

  girl->JumpToPoint({100, 299});
  girl->triangle = 1;
  girl->flags |= AFLAG_IGNORE_GROUND_MESH;
  girl->step = {3, 3};
  girl->Move();
  EXPECT_FLOAT_EQ(girl->pos.y, 302);
  EXPECT_EQ(girl->triangle, -1);
  EXPECT_EQ(girl->newTriangle, 1);
}

TEST_F(SceneTest, WalkSpeedNegativeStoresZeroAndTheSettingScalesTheStep) {
  EXPECT_EQ(Run("scene.girl:SetWalkSpeed(-1); speed = scene.girl:GetWalkSpeed()"), "");
  girl->FaceNow(kDirE);
  girl->WalkToXY({300, 100});
  Steps(5);
  EXPECT_EQ(girl->pos.x, 100);

  struct Case {
    const char* setting;
    float moved;
  } cases[] = {{"0", 2}, {"500", 4}};
  for (const Case& c : cases) {
    SetSetting("walkspeed", c.setting);
    girl->JumpToPoint({100, 100});
    girl->SetWalkSpeed(2);
    girl->WalkToXY({300, 100});
    Steps(1);
    EXPECT_FLOAT_EQ(girl->pos.x - 100, c.moved) << c.setting;
  }
}

TEST_F(SceneTest, ScaleByYScalesSpeedSizeAndZone) {
  scene.SetRoomScale(0, 300, 0.5f, 1.0f);
  girl->JumpToPoint({100, 150});
  girl->SetWalkSpeed(4);
  girl->flags |= AFLAG_SCALE_BY_Y;
  EXPECT_FLOAT_EQ(girl->GetWalkSpeed(), 3);
  EXPECT_FLOAT_EQ(girl->GetBGScale(), 0.75f);
  girl->FaceNow(kDirE);
  girl->WalkToXY({300, 150});
  Steps(1);
  EXPECT_FLOAT_EQ(girl->pos.x, 103);
  girl->PlaceSprites();
  EXPECT_FLOAT_EQ(girl->animSprite->Params().matrix.m[0][0], 0.75f);

  lamp->flags |= AFLAG_SCALE_BY_Y;
  lamp->UpdateZoneTransform();
  EXPECT_FLOAT_EQ(lamp->zone->scale.x, 0.75f);  // at y 150 of 0..300
  lamp->JumpToPoint({300, 0});
  lamp->UpdateZoneTransform();
  EXPECT_FLOAT_EQ(lamp->zone->scale.y, 0.5f);
}

TEST_F(SceneTest, RoomScaleClampsBetweenTheTwoScalesEitherWayRound) {
  struct Case {
    float y0, y1, s0, s1, y, want;
  } cases[] = {
      {0, 600, 0.5f, 1, 300, 0.75f}, {0, 600, 0.5f, 1, -100, 0.5f}, {0, 600, 0.5f, 1, 900, 1},
      {0, 600, 1, 0.5f, 300, 0.75f}, {0, 600, 1, 0.5f, 900, 0.5f},  {0, 600, 1, 0.5f, -100, 1},
      {200, 200, 0.5f, 1, 50, 0.75f},
  };
  for (const Case& c : cases) {
    scene.SetRoomScale(c.y0, c.y1, c.s0, c.s1);
    EXPECT_FLOAT_EQ(scene.ComputeRoomScale(c.y), c.want) << c.y0 << " " << c.y1 << " " << c.s0 << " " << c.y;
  }
  EXPECT_TRUE(Logged("bad inv_flerp(200.000000, 200.000000)"));
}

TEST_F(SceneTest, DepthFollowsYOrTheTrianglesDepth) {
  girl->SetDepthMode(kDepthByY);
  girl->WalkToXY({100, 130});
  girl->FaceNow(kDirS);
  girl->SetWalkSpeed(5);
  Steps(20);
  EXPECT_EQ(girl->depthValue, 130);
  EXPECT_EQ(girl->animSprite->GetLayer(), 130);

  girl->SetDepthMode(kDepthByPoly);
  girl->JumpToPoint({350, 100});
  girl->triangle = -1;
  girl->step = {0, 0};
  girl->Move();
  EXPECT_EQ(girl->depthValue, 30);
  girl->SetDepthMode(-9);
  EXPECT_TRUE(Logged("Unknown depthmode -9"));
  EXPECT_EQ(girl->depthMode, -9);
}

TEST_F(SceneTest, OnlyAWestWalkPlaysMirroredEastboundWhenFlippable) {
  girl->FaceNow(kDirW);
  girl->motion = kMotionWalk;
  girl->ChooseAnimation();
  EXPECT_EQ(girl->playing, "DoWalkW");
  EXPECT_EQ(girl->flipped, 0);

  girl->desiredAngle = kPi;
  girl->FaceNow(kDirE);
  EXPECT_EQ(girl->playing, "DoWalk");  // no mirroring without the flag
  girl->flags |= AFLAG_X_FLIPPABLE;
  girl->ChooseAnimation();
  EXPECT_EQ(girl->playing, "DoWalkW");
  EXPECT_EQ(girl->flipped, 1);
}

TEST_F(SceneTest, EmotionsFallBackInTheirOrder) {
  struct Case {
    int facing;
    float angle;
    uint32_t flags;
    const char* emotion;
    const char* want;
    int flipped;
  } cases[] = {
      {kDirS, kPi / 2, 0, "happy", "DoStandS_happy", 0},
      {kDirSE, 5 * kPi / 8 + 0.1f, AFLAG_X_FLIPPABLE, "happy", "DoStandSW_happy", 1},  // mirror first
      {kDirSE, 5 * kPi / 8 - 0.1f, 0, "happy", "DoStandS_happy", 0},                  // then the 4-way
      {kDirN, -kPi / 2, 0, "happy", "DoStand_happy", 0},                                // then emotion alone
      {kDirN, -kPi / 2, 0, "sad", "DoStand", 0},     // unknown emotion: the plain names
      {kDirS, kPi / 2, 0, "", "DoStandS", 0},
  };
  for (const Case& c : cases) {
    girl->flags = c.flags;
    girl->emotion = c.emotion;
    girl->motion = kMotionStand;
    girl->desiredAngle = c.angle;
    girl->facing = c.facing;
    girl->playing.clear();
    girl->ChooseAnimation();
    EXPECT_EQ(girl->playing, c.want) << DirName(c.facing) << " " << c.emotion;
    EXPECT_EQ(girl->flipped, c.flipped) << DirName(c.facing) << " " << c.emotion;
  }
}

TEST_F(SceneTest, FlagMethodsReportAZeroArgumentAndKeepWorking) {
  EXPECT_EQ(Run("scene.girl:AddFlag(AFLAG.AFLAG_X_FLIPPABLE); scene.girl:AddFlag(0);"
                "on = scene.girl:TestFlag(AFLAG.AFLAG_X_FLIPPABLE)"),
            "");
  EXPECT_TRUE(Logged("AddFlag(0)"));
  EXPECT_EQ(girl->flags, static_cast<uint32_t>(AFLAG_X_FLIPPABLE));
}

TEST_F(SceneTest, AGroundClickBeyondTheMeshWalksToTheEdgeAndStopsThere) {
  girl->SetWalkSpeed(4);
  girl->OnSceneClick({100, 400}, {100, 400});
  EXPECT_EQ(girl->targetName, "EDGE");
  EXPECT_EQ(girl->edge, 1);
  EXPECT_FLOAT_EQ(girl->target.y, 300);
  Steps(200);
  EXPECT_FLOAT_EQ(girl->pos.x, 100);
  EXPECT_FLOAT_EQ(girl->pos.y, 300);
  EXPECT_EQ(girl->motion, kMotionStand);
  EXPECT_TRUE(girl->targetName.empty());  // arrived
}

TEST_F(SceneTest, ClickingAnActorWalksToItsWalkToPointAndArrives) {
  girl->SetWalkSpeed(5);
  girl->OnSceneClick({300, 140}, {300, 140});
  EXPECT_EQ(girl->targetName, "lamp");
  EXPECT_FLOAT_EQ(girl->target.y, 180);
  Steps(200);
  EXPECT_FLOAT_EQ(girl->pos.x, 300);
  EXPECT_EQ(Run("assert(arrived == 'girl at lamp', tostring(arrived))"), "");
}

TEST_F(SceneTest, ProceduresWaitAndAFailingOneRemovesItsActor) {
  Steps(2);
  EXPECT_EQ(Run("assert(table.getn(log) == 0)"), "");
  Steps(1);
  EXPECT_EQ(Run("assert(log[1] == RESUME.ON_DELAY, tostring(log[1]))"), "");

  EXPECT_EQ(Run("scene.lamp:StartProc(function(self) coroutine.yield(RESUME.NOW); error('boom') end)"), "");
  EXPECT_NE(scene.FindActor("lamp"), nullptr);
  Steps(1);
  EXPECT_TRUE(Logged("tGirl[lamp]::lua_resume returned(1)"));
  EXPECT_TRUE(Logged("ResumeHelper"));
  EXPECT_EQ(scene.FindActor("lamp"), nullptr);
  EXPECT_EQ(Run("assert(scene.lamp == nil)"), "");
  EXPECT_EQ(Run("scene.girl:StartProc(3)"), "");
  EXPECT_TRUE(Logged("tGirl::StartProc wasn't passed a function [3]"));
}

TEST_F(SceneTest, MethodsOfARemovedActorReportNoThis) {
  EXPECT_EQ(Run("saved = scene.lamp; scene.lamp:Expire()"), "");
  Steps(1);
  EXPECT_EQ(Run("saved:SetAlpha(0.5)"), "");
  EXPECT_TRUE(Logged("without a 'this' object"));
}

TEST_F(SceneTest, WalkToAMissingLabelStaysAndATableWithoutThisIsReported) {
  EXPECT_EQ(Run("scene.girl:WalkTo('nowhere')"), "");
  EXPECT_FLOAT_EQ(girl->target.x, 100);
  EXPECT_EQ(Run("scene.girl:WalkTo('mid')"), "");
  EXPECT_FLOAT_EQ(girl->target.x, 200);
  EXPECT_FLOAT_EQ(girl->target.y, 300);
  EXPECT_EQ(Run("scene.girl:WalkTo({})"), "");
  EXPECT_TRUE(Logged("this wasn't present"));
  EXPECT_FLOAT_EQ(girl->target.y, 100);
  EXPECT_EQ(Run("scene.girl:WalkTo(scene.lamp)"), "");
  EXPECT_FLOAT_EQ(girl->target.x, 300);
}

TEST(GameStepper, StepsAreFixedCappedAndKeepTheirRemainder) {
  TGameStepper s;
  s.Start(1000);
  EXPECT_EQ(s.StepsDue(4000), 10);  // after a 3 s pause
  s.Ran(4000, 10, 1);
  EXPECT_EQ(s.Last(), 4000u);
  EXPECT_EQ(s.StepsDue(4040), 2);
  s.Ran(4040, 2, 1);
  EXPECT_EQ(s.Last(), 4032u);  // 8 ms carried over
  // Updates every 12 ms still step.
  int steps = 0;
  for (uint32_t t = 4044; t <= 4044 + 12 * 20; t += 12) {
    int n = s.StepsDue(t);
    s.Ran(t, n, 0);
    steps += n;
  }
  EXPECT_GE(steps, 15);
  // Slow steps drop the backlog.
  s.Start(0);
  s.Ran(40, s.StepsDue(40), 70);
  EXPECT_EQ(s.Last(), 40u);
}

}  // namespace

namespace {

// The game's own walk demo scene, from the assets folder.
// Runs in the source folder, whose "assets" folder is indexed.
class WalkDemoScene : public ::testing::Test, public LogAndMemoryFiles {
 protected:
  WalkDemoScene() {
    std::filesystem::path here = std::filesystem::current_path();
    old_ = here.string();
    std::filesystem::current_path(std::string(LK_TEST_DATA) + "/../..");
    AddDirectory("assets", "");
  }
  ~WalkDemoScene() override { std::filesystem::current_path(old_); }
  std::string old_;
};

TEST_F(WalkDemoScene, LoadsAndTheHeroineStandsAnimated) {
  RegisterSceneClasses();
  ReloadSceneList();
  AnimationGameBindings bindings;
  tScene scene;
  ASSERT_TRUE(scene.LoadSceneByName("walkdemo")) << AllLog();
  tGirl* heroine = scene.FindActor("heroine");
  ASSERT_NE(heroine, nullptr);
  EXPECT_EQ(heroine->pos.x, 300);
  EXPECT_EQ(heroine->pos.y, 520);
  scene.Update(16);
  scene.Update(32);
  EXPECT_EQ(heroine->playing, "DoStandS");
  EXPECT_EQ(heroine->depthValue, 520);
  tGirl* lamp = scene.FindActor("lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->depthValue, 330);
}

}  // namespace
