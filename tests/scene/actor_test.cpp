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
#include "gfx/particles/fx_sprite.h"
#include "gfx/particles/lua_particle_system.h"
#include "gfx/sprite/sprite.h"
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
  // Triangles 0 and 1 cover x 0..200 and triangles 2 and 3 cover x 200..400. The last number of
  // each triangle is its depth, so (350, 100) lies in triangle 2, with depth 30.
  d.triangles = {{{0, 1, 4}, 0, 10}, {{0, 4, 3}, 0, 20}, {{1, 2, 5}, -1, 30}, {{1, 5, 4}, -1, 40}};
  d.triangleLabels = {{0, "left"}};
  return WriteDcombo(d);
}

// The lamp's zone: a 20 × 40 box above its foot, "walkto" 30 below it.
std::string LampZone() {
  DcomboData d;
  // The lamp stands at (300, 150), so its zone spans x 290..310 and y 110..150, and its walk-to
  // vertex lies at (300, 180).
  d.vertices = {{-10, -40}, {10, -40}, {10, 0}, {-10, 0}, {0, 30}};
  d.vertexLabels = {{4, "walkto"}};
  d.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
  return WriteDcombo(d);
}

class SceneTest : public ::testing::Test, public LogAndMemoryFiles {
 protected:
  // walkspeed 0 makes a step move exactly the actor's own walk speed, as the walk speed test
  // shows. Loading the scene runs each actor's command, so the girl starts at (100, 100) following
  // clicks and the lamp starts at (300, 150). The girl's command then waits out a delay of 3.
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
    // An effect whose particles record the emitter point (position) and
    // scale (up vector) they were born with, live 50 ms, and that says it
    // is done after five updates.
    AddFile("quest/room/spark.lua", R"(
      SetNumParticles(20)
      pAge = Allocate(1)
      pPosition:Init(dLocus)
      pUp:Init(dScale)
      pAge:Anim(pAge + fTimeScale(1))
      Anim(fExpire(fLess(0.05, pAge)))
      calls = 0
      function Update(seconds)
        calls = calls + 1
        last = seconds
        if calls >= 5 then Done() else Spawn(1) end
      end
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
    // Runs the chunk in protected mode. On a load or runtime error the message is popped so the
    // scene's stack stays balanced, and an error value that is not text becomes "?".
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
      lua_pop(L, 1);
      return error;
    }
    return "";
  }

  // Steps the scene `n` times, 16 ms apart.
  void Steps(int n) {
    // now_ is advanced before each Update, so the first step passes 1016 and each update covers 16
    // ms, which the effect sees as 0.016 seconds.
    for (int i = 0; i < n; ++i) scene.Update(now_ += 16);
  }

  // The newest particle's first four floats (position, up) of `actor`'s
  // effect.
  std::vector<float> NewestParticle(tGirl* actor) {
    const TParticleCollection& pool = actor->party->Pool();
    // With no live particle this returns an empty vector. Columns 0 and 1 hold the position and
    // columns 2 and 3 hold the up vector.
    if (pool.FirstLive() < 0) return {};
    int i = pool.FirstLive();
    return {pool.Get(i, 0), pool.Get(i, 1), pool.Get(i, 2), pool.Get(i, 3)};
  }
  // Reads a global from the effect's own Lua state rather than the scene's; a missing global reads
  // as 0 through lua_tonumber.
  double PartyGlobal(tGirl* actor, const char* name) {
    lua_State* L = actor->party->GetState();
    lua_getglobal(L, name);
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }
  // Compares the parent with the girl's layer whatever actor owns the sprite. A null sprite or a
  // missing layer gives false, and the overloads below only unwrap the shared pointers.
  bool InLayer(const TSprite* sprite) { return sprite && girl->layer && sprite->GetParent() == girl->layer; }
  bool InLayer(const std::shared_ptr<TSprite>& sprite) { return InLayer(sprite.get()); }
  bool InLayer(const std::shared_ptr<TFxSprite>& sprite) { return InLayer(static_cast<TSprite*>(sprite.get()));
  }

  AnimationGameBindings bindings;
  tScene scene;
  tGirl* girl = nullptr;
  tGirl* lamp = nullptr;
  uint32_t now_ = 1000;
};

// Angle 0 faces west, π faces east, −π/2 north and π/2 south. Each of the eight directions covers
// a π/4 sector centred on its angle, so west spans −π/8..π/8 and each border case sits 1e-4 either
// side of one.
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
  // The four-way split falls on the diagonals: just above −π/4 gives west, just below gives north.
  EXPECT_EQ(Dir4OfAngle(-kPi / 4 + e), kDirW);
  EXPECT_EQ(Dir4OfAngle(-kPi / 4 - e), kDirN);
  // Mirroring swaps the east and west parts of a direction, so NE gives NW and south maps to
  // itself.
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
  // Each actor is reachable as scene.<name> and the ground mesh as scene.mesh. shared.lua runs
  // during the load as well as room.lua.
  EXPECT_EQ(Run("assert(scene.girl:GetPosition().y == 100); assert(scene.mesh:VertExists('mid'));"
                "assert(scene.lamp.actorspec.name == 'lamp'); assert(shared_loaded)"),
            "");
}

// A load by name resets canreturnfromscene to 0 but leaves other game values such as door.
TEST_F(SceneTest, ALoadByNameEndsAnySideTrip) {
  AdventureGameState& game = GetAdventureGameState();
  game.SetValue("canreturnfromscene", 1);
  game.SetValue("door", 1);
  ASSERT_TRUE(scene.LoadSceneByName("room")) << AllLog();
  EXPECT_EQ(game.GetValue("canreturnfromscene"), 0);
  EXPECT_EQ(game.GetValue("door"), 1);
}

TEST_F(SceneTest, ScenePathsResolveAgainstTheSceneFolder) {
  // A path starting with "./", or a bare file name, gets the scene folder in front of it. A path
  // with its own folder is kept as it is.
  EXPECT_EQ(scene.ResolvePath("./a/b.png"), "quest/room/a/b.png");
  EXPECT_EQ(scene.ResolvePath("b.png"), "quest/room/b.png");
  EXPECT_EQ(scene.ResolvePath("other/b.png"), "other/b.png");
}

// Sound channels that only count how often cached voice lines are dropped.
class PurgeCounter final : public SilentChannels {
 public:
  void PurgeVoiceCache() override { ++purges; }
  int purges = 0;
};

// The failed load of an unknown room purges too, so the two loads give two purges. The channels
// are unset before the local object goes out of scope.
TEST_F(SceneTest, EveryLoadByNameDropsTheCachedVoiceLines) {
  PurgeCounter channels;
  SetAdventureChannels(&channels);
  EXPECT_TRUE(scene.LoadSceneByName("room"));
  EXPECT_FALSE(scene.LoadSceneByName("no_such_room"));
  SetAdventureChannels(nullptr);
  EXPECT_EQ(channels.purges, 2);
}

// The actor turns one eighth at a time and does not move until it faces the target. Turns come at
// least 100 ms apart, so with 16 ms steps each turn takes at least seven steps, and 40 steps leave
// room for four turns. From north to south it turns clockwise through NE, E and SE, and from south
// to north back through SE, E and NE.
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
  // With speed 3 the target 50.5 and 20.25 away is not a whole number of steps. The last step is
  // shortened, so the position equals the target exactly, and the girl then stands.
  girl->SetWalkSpeed(3);
  girl->WalkToXY({150.5f, 120.25f});
  Steps(200);
  EXPECT_EQ(girl->pos.x, 150.5f);
  EXPECT_EQ(girl->pos.y, 120.25f);
  EXPECT_EQ(girl->motion, kMotionStand);
  EXPECT_TRUE(girl->AtTarget());
}

TEST_F(SceneTest, AStepOffTheMeshSlidesAndIgnoringTheMeshLeavesIt) {
  // A step of (3, 3) from (100, 299) would end at y 302, below the mesh's bottom edge at y 300.
  // Only the part across the edge is cut, so x still gains the full 3.
  girl->JumpToPoint({100, 299});
  girl->FaceNow(kDirSE);
  girl->motion = kMotionWalk;
  girl->step = {3, 3};
  girl->Move();
  EXPECT_FLOAT_EQ(girl->pos.x, 103);  // slid along the bottom edge
  EXPECT_FLOAT_EQ(girl->pos.y, 300);

  girl->JumpToPoint({100, 299});
  girl->triangle = 1;
  // Ignoring the mesh, the full step is taken. The actor then has no triangle, and the triangle
  // index it had stays in newTriangle.
  girl->flags |= AFLAG_IGNORE_GROUND_MESH;
  girl->step = {3, 3};
  girl->Move();
  EXPECT_FLOAT_EQ(girl->pos.y, 302);
  EXPECT_EQ(girl->triangle, -1);
  EXPECT_EQ(girl->newTriangle, 1);
}

TEST_F(SceneTest, WalkSpeedNegativeStoresZeroAndTheSettingScalesTheStep) {
  // A negative speed is stored as 0, so five steps later the girl is still at x 100. Facing east
  // beforehand means no turning delay, so any motion would show at once.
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
  // The room scale runs from 0.5 at y 0 to 1.0 at y 300, so it is 0.75 at y 150. With
  // AFLAG_SCALE_BY_Y, walk speed 4 becomes 4 × 0.75 = 3, and one eastward step takes x from 100 to
  // 103. The animation sprite's x scale becomes 0.75, and the lamp's zone follows its own y in the
  // same way: 0.75 at y 150 and 0.5 at y 0.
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
  // By y, the depth is the y position: 130 once the walk ends, and the sprite's layer follows it.
  girl->SetDepthMode(kDepthByY);
  girl->WalkToXY({100, 130});
  girl->FaceNow(kDirS);
  girl->SetWalkSpeed(5);
  Steps(20);
  EXPECT_EQ(girl->depthValue, 130);
  EXPECT_EQ(girl->animSprite->GetLayer(), 130);

  // By triangle, the depth is that of the triangle under the actor. With no triangle and a zero
  // step, Move settles at (350, 100) in triangle 2, whose depth is 30.
  girl->SetDepthMode(kDepthByPoly);
  girl->JumpToPoint({350, 100});
  girl->triangle = -1;
  girl->step = {0, 0};
  girl->Move();
  EXPECT_EQ(girl->depthValue, 30);
  // An unknown mode is logged and still stored.
  girl->SetDepthMode(-9);
  EXPECT_TRUE(Logged("Unknown depthmode -9"));
  EXPECT_EQ(girl->depthMode, -9);
}

TEST_F(SceneTest, OnlyAWestWalkPlaysMirroredEastboundWhenFlippable) {
  // The girl has only DoWalkW and DoWalk. Facing west plays DoWalkW unflipped.
  girl->FaceNow(kDirW);
  girl->motion = kMotionWalk;
  girl->ChooseAnimation();
  EXPECT_EQ(girl->playing, "DoWalkW");
  EXPECT_EQ(girl->flipped, 0);

  girl->desiredAngle = kPi;
  // FaceNow chooses the animation itself. Facing east plays DoWalk, and only AFLAG_X_FLIPPABLE
  // switches to the mirrored west walk with flipped set to 1.
  girl->FaceNow(kDirE);
  EXPECT_EQ(girl->playing, "DoWalk");  // no mirroring without the flag
  girl->flags |= AFLAG_X_FLIPPABLE;
  girl->ChooseAnimation();
  EXPECT_EQ(girl->playing, "DoWalkW");
  EXPECT_EQ(girl->flipped, 1);
}

// A stand with an emotion falls back in order when the facing's own name is missing. With
// AFLAG_X_FLIPPABLE the mirrored direction comes first (SE gives SW, flipped). Next comes the
// four-way direction of desiredAngle: just inside 5π/8 is still south. Last is the emotion alone
// (DoStand_happy). An emotion with no names at all falls back to the plain names, as does an empty
// emotion.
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
  // AddFlag(0) is logged and changes nothing, so the flags hold exactly the one flag added before
  // it.
  EXPECT_EQ(Run("scene.girl:AddFlag(AFLAG.AFLAG_X_FLIPPABLE); scene.girl:AddFlag(0);"
                "on = scene.girl:TestFlag(AFLAG.AFLAG_X_FLIPPABLE)"),
            "");
  EXPECT_TRUE(Logged("AddFlag(0)"));
  EXPECT_EQ(girl->flags, static_cast<uint32_t>(AFLAG_X_FLIPPABLE));
}

TEST_F(SceneTest, AGroundClickBeyondTheMeshWalksToTheEdgeAndStopsThere) {
  // A click at y 400 is below the mesh, so the target is moved to the edge point (100, 300), named
  // EDGE, with edge set to 1. On arrival the name is cleared and the girl stands.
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
  // The click at (300, 140) falls in the lamp's zone, so the target is its walk-to point at y 180.
  // Arriving calls the lamp's on_arrive with the girl and the lamp, which sets the global arrived.
  girl->SetWalkSpeed(5);
  girl->OnSceneClick({300, 140}, {300, 140});
  EXPECT_EQ(girl->targetName, "lamp");
  EXPECT_FLOAT_EQ(girl->target.y, 180);
  Steps(200);
  EXPECT_FLOAT_EQ(girl->pos.x, 300);
  EXPECT_EQ(Run("assert(arrived == 'girl at lamp', tostring(arrived))"), "");
}

TEST_F(SceneTest, ProceduresWaitAndAFailingOneRemovesItsActor) {
  // The girl's command waits with a delay of 3. Nothing is logged after two steps, and the third
  // step resumes it with RESUME.ON_DELAY as the result of the yield.
  Steps(2);
  EXPECT_EQ(Run("assert(table.getn(log) == 0)"), "");
  Steps(1);
  EXPECT_EQ(Run("assert(log[1] == RESUME.ON_DELAY, tostring(log[1]))"), "");

  // An error inside a procedure is logged, and on the next update its actor is removed from the
  // scene and from the scene's Lua table. StartProc with something other than a function is only
  // logged.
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
  // After Expire and one update, a kept Lua reference still calls methods without raising an
  // error, and each such call is logged instead.
  EXPECT_EQ(Run("saved = scene.lamp; scene.lamp:Expire()"), "");
  Steps(1);
  EXPECT_EQ(Run("saved:SetAlpha(0.5)"), "");
  EXPECT_TRUE(Logged("without a 'this' object"));
}

TEST_F(SceneTest, WalkToAMissingLabelStaysAndATableWithoutThisIsReported) {
  // An unknown label leaves the target where it was. A vertex label targets that vertex, (200,
  // 300).
  EXPECT_EQ(Run("scene.girl:WalkTo('nowhere')"), "");
  EXPECT_FLOAT_EQ(girl->target.x, 100);
  EXPECT_EQ(Run("scene.girl:WalkTo('mid')"), "");
  EXPECT_FLOAT_EQ(girl->target.x, 200);
  EXPECT_FLOAT_EQ(girl->target.y, 300);
  // A table without its actor is reported, and the target y goes back to the girl's own 100. An
  // actor's table targets that actor, at x 300.
  EXPECT_EQ(Run("scene.girl:WalkTo({})"), "");
  EXPECT_TRUE(Logged("this wasn't present"));
  EXPECT_FLOAT_EQ(girl->target.y, 100);
  EXPECT_EQ(Run("scene.girl:WalkTo(scene.lamp)"), "");
  EXPECT_FLOAT_EQ(girl->target.x, 300);
}

TEST_F(SceneTest, AnEffectFollowsTheActorsLocusAndScaleEveryUpdate) {
  EXPECT_TRUE(girl->IsPartyDone());
  // The emitter point is the position plus the offset times the scale: (100 + 10 × 2, 100 − 20 ×
  // 2) = (120, 60). The up vector is the scale. After the move to (150, 110) with scale (1, 0.5),
  // the point is (160, 100).
  EXPECT_EQ(Run("scene.girl:SetPartyOffset({ x = 10, y = -20 }); scene.girl:SetScale(2);"
                "scene.girl:LoadParty('spark.lua')"),
            "");
  EXPECT_TRUE(Logged("tGirl[girl]::LoadPartyDepth(spark.lua, 0)"));
  ASSERT_TRUE(girl->party);
  EXPECT_EQ(girl->partySprite, nullptr);  // depth 0: drawn with the actor
  Steps(1);
  EXPECT_EQ(PartyGlobal(girl, "calls"), 1);
  EXPECT_NEAR(PartyGlobal(girl, "last"), 0.016, 1e-6);
  EXPECT_EQ(NewestParticle(girl), (std::vector<float>{120, 60, 2, 2}));
  girl->SetPosition({150, 110});
  girl->SetScaleXY({1, 0.5f});
  Steps(1);
  EXPECT_EQ(NewestParticle(girl), (std::vector<float>{160, 100, 1, 0.5f}));
  EXPECT_FALSE(girl->IsPartyDone());
  // Update tells the effect it is done on its fifth call. Its last particles live 50 ms, about
  // four more 16 ms steps, so only the later steps make the effect report done.
  Steps(3);  // the fifth update says done; its last particles expire later
  EXPECT_FALSE(girl->IsPartyDone());
  Steps(5);
  EXPECT_TRUE(girl->IsPartyDone());
  EXPECT_EQ(Run("assert(scene.girl:IsPartyDone())"), "");
}

TEST_F(SceneTest, AnEffectAtADepthHasItsOwnSpriteInTheActorsLayer) {
  // An effect loaded at a depth other than 0 gets its own sprite in the actor's layer, at that
  // depth. The sprite is placed at the position plus the offset: (100, 100 − 30) = (100, 70).
  girl->SetPartyOffset({0, -30});
  girl->LoadPartyDepth("spark.lua", 650);
  ASSERT_TRUE(girl->partySprite);
  EXPECT_TRUE(InLayer(girl->partySprite));
  EXPECT_EQ(girl->partySprite->GetLayer(), 650);
  girl->PlaceSprites();
  EXPECT_EQ(girl->partySprite->GetPosition().x, 100);
  EXPECT_EQ(girl->partySprite->GetPosition().y, 70);
  // Not moved with the actor: the particles are drawn from the origin.
  girl->flags |= AFLAG_NEW_PARTY;
  girl->PlaceSprites();
  EXPECT_EQ(girl->partySprite->GetPosition().x, 0);
  EXPECT_EQ(girl->partySprite->GetPosition().y, 0);

  std::shared_ptr<TSprite> sprite = girl->partySprite;
  // Dumping the effect removes it and takes its sprite out of the layer, so the actor reports its
  // effect done.
  EXPECT_EQ(Run("scene.girl:DumpParty()"), "");
  EXPECT_EQ(girl->party, nullptr);
  EXPECT_EQ(sprite->GetParent(), nullptr);
  EXPECT_TRUE(girl->IsPartyDone());

  // An expired actor takes its effect's sprite out of the layer.
  lamp->LoadPartyDepth("spark.lua", 5);
  sprite = lamp->partySprite;
  ASSERT_TRUE(sprite && sprite->GetParent());
  // The sprite leaves the layer only once the update after Expire has run.
  lamp->Expire();
  Steps(1);
  EXPECT_EQ(sprite->GetParent(), nullptr);
}

TEST_F(SceneTest, AnEffectThatDoesNotLoadLeavesTheOldOne) {
  girl->LoadPartyDepth("spark.lua", 7);
  TLuaParticleSystem* before = girl->party.get();
  // The file name is resolved against the scene folder and the failure is logged. The previous
  // effect, its depth 7 and its sprite are all kept.
  EXPECT_EQ(Run("scene.girl:LoadPartyDepth('missing.lua', 3)"), "");
  EXPECT_TRUE(Logged("tGirl[girl]::LoadPartyDepth(missing.lua, 3)"));
  EXPECT_TRUE(Logged("tGirl[girl]::LoadPartyDepth(quest/room/missing.lua) failed"));
  EXPECT_EQ(girl->party.get(), before);
  EXPECT_EQ(girl->partyDepth, 7);
  EXPECT_TRUE(InLayer(girl->partySprite));
}

TEST_F(SceneTest, AProcedureWaitingForItsEffectResumesWhenTheEffectIsOver) {
  EXPECT_EQ(Run("scene.girl:StartProc(function(self)"
                "  self:LoadParty('spark.lua')"
                "  party_result = coroutine.yield(RESUME.ON_PARTY)"
                "  party_done_at = self:IsPartyDone()"
                "end)"),
            "");
  // The procedure waits while the effect runs. Four steps are too soon, and by fourteen the effect
  // is done, so the yield returns RESUME.ON_PARTY and IsPartyDone is already true.
  Steps(4);
  EXPECT_EQ(Run("assert(party_result == nil)"), "");
  Steps(10);
  EXPECT_EQ(Run("assert(party_result == RESUME.ON_PARTY, tostring(party_result)); assert(party_done_at)"), "");
  // Without any effect the wait ends at once.
  EXPECT_EQ(Run("scene.lamp:StartProc(function(self) lamp_result = coroutine.yield(RESUME.ON_PARTY) end)"), "");
  Steps(1);
  EXPECT_EQ(Run("assert(lamp_result == RESUME.ON_PARTY)"), "");
}

TEST_F(SceneTest, AContainerSpriteMovesWithTheActor) {
  // A container sprite holds the effect and is placed at the actor's position with no offset. Each
  // update spawns one particle, so two steps give two particles.
  EXPECT_EQ(Run("scene.girl:LoadPartyContainer('spark.lua')"), "");
  EXPECT_TRUE(Logged("tGirl[girl]::LoadPartyContainer(spark.lua)"));
  ASSERT_TRUE(girl->partyContainer);
  EXPECT_TRUE(InLayer(girl->partyContainer));
  girl->SetPosition({140, 90});
  girl->PlaceSprites();
  EXPECT_EQ(girl->partyContainer->GetPosition().x, 140);
  EXPECT_EQ(girl->partyContainer->GetPosition().y, 90);
  Steps(2);
  EXPECT_EQ(girl->partyContainer->System().ParticleCount(), 2);
}

// Steps are 16 ms long. After a 3 s pause StepsDue gives 10, and running them sets Last to the
// current time. 40 ms gives 2 steps, and the 8 ms left over keeps Last at 4032. Updates every 12
// ms over 252 ms give 15 whole steps. A third argument of 70 to Ran moves Last to the current
// time.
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
  // Moves the working folder two levels above LK_TEST_DATA and indexes its assets folder, so the
  // scene list and the walkdemo room load from the real files.
  WalkDemoScene() {
    std::filesystem::path here = std::filesystem::current_path();
    old_ = here.string();
    std::filesystem::current_path(std::string(LK_TEST_DATA) + "/../..");
    AddDirectory("assets", "");
  }
  // Restores the working folder, so later tests still find their files by relative paths.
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
  // Two updates let the scene settle, after which the standing heroine plays DoStandS and her
  // depth equals her y of 520.
  scene.Update(16);
  scene.Update(32);
  EXPECT_EQ(heroine->playing, "DoStandS");
  EXPECT_EQ(heroine->depthValue, 520);
  tGirl* lamp = scene.FindActor("lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->depthValue, 330);
  // The compass stands in the screen's corner, in the screen layer.
  tGirl* compass = scene.FindActor("compass");
  ASSERT_NE(compass, nullptr);
  // The compass is in the layer for fixed depth with AFLAG_FIXED_SCREEN, which differs from the
  // plain fixed-depth layer.
  EXPECT_EQ(compass->layer, scene.LayerFor(kDepthFixed, AFLAG_FIXED_SCREEN));
  EXPECT_NE(compass->layer, scene.LayerFor(kDepthFixed, 0));
  // The zone covers the post and the lantern; its walk-to point lies just
  // in front of the foot.
  lamp->UpdateZoneTransform();
  EXPECT_EQ(scene.HitTest({250, 110}), lamp);
  EXPECT_EQ(scene.HitTest({250, 320}), lamp);
  EXPECT_EQ(scene.HitTest({290, 200}), nullptr);
  EXPECT_EQ(lamp->GetZoneWalkToPoint().x, 250);
  EXPECT_EQ(lamp->GetZoneWalkToPoint().y, 360);
  // The lantern glows: an effect with its own sprite above the courtyard.
  ASSERT_TRUE(lamp->party);
  ASSERT_TRUE(lamp->partySprite);
  EXPECT_EQ(lamp->partySprite->GetLayer(), 700);
  // Eleven more updates give the lamp's effect time to have live particles.
  for (uint32_t t = 48; t <= 208; t += 16) scene.Update(t);
  EXPECT_GT(lamp->party->ParticleCount(), 0);
}

}  // namespace
