/*
 * Tests a scripted particle system: effect scripts declare per-particle members and Init/Anim
 * expressions, and the tests check the resulting record layout, pool sizing, spawning, expiry and
 * the values the expressions write. Each test loads a script through the fixture's Effect, creates
 * or updates particles, then reads record floats with At(record, float) or reads the compiled
 * Init/Anim streams. Floats 0 to 9 of a record belong to the renderer, so a script's first
 * Allocate lands at float 10. Some tests load several effects in a loop, each Effect call starting
 * from a new system.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/settings.h"
#include "gfx/particles/particle_renderer.h"
#include "particle_fixture.h"

namespace {

// kX is the x float of the position member and kX + 1 its y.
constexpr int kX = T2dParticleRenderer::kPosition;
constexpr int kColor = T2dParticleRenderer::kColor;

// One velocity member after the renderer's ten floats.
const char* const kMover =
    "RequireVelocity()\n"
    "pVelocity:Init(Vec2(100, 0))\n"
    "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
    "SetNumParticles(4)\n";

class ParticleSystemTest : public ParticleFixture {};

TEST_F(ParticleSystemTest, VelocityFollowsTheRendererMembers) {
  // GetParticleMemberParts returns the member's first float and its float count, which the fixture
  // reads back as Lua globals.
  Effect(std::string(kMover) + "base, size = GetParticleMemberParts(pVelocity)");
  // Ten renderer floats plus the two of pVelocity; the layout's sizes 2+2+1+4+1+2 also add up to
  // 12.
  EXPECT_EQ(system_->Stride(), 12);
  EXPECT_EQ(Global("base"), 10);
  EXPECT_EQ(Global("size"), 2);
  EXPECT_EQ(system_->Layout(), (std::vector<uint8_t>{2, 2, 1, 4, 1, 2}));
}

TEST_F(ParticleSystemTest, VelocityMovesTheParticleEachUpdate) {
  Effect(kMover);
  system_->CreateParticles(1);
  ASSERT_EQ(system_->ParticleCount(), 1);
  int p = system_->Pool().FirstLive();
  EXPECT_FLOAT_EQ(At(p, kX), 0);
  // Update(16) advances 16 ms, so fTimeScale(pVelocity) adds 100 × 0.016 = 1.6 to x on each call,
  // while y stays 0.
  system_->Update(16);
  EXPECT_NEAR(At(p, kX), 1.6f, 1e-5);
  system_->Update(16);
  EXPECT_NEAR(At(p, kX), 3.2f, 1e-5);
  EXPECT_FLOAT_EQ(At(p, kX + 1), 0);
}

TEST_F(ParticleSystemTest, FractionalSpawnsCarryOver) {
  Effect("SetNumParticles(8)");
  int counts[4];
  for (int& c : counts) {
    // Four spawns of a quarter add up to exactly one particle: the test expects it after the first
    // call and no second one by the fourth.
    Run("Spawn(0.25)");
    c = system_->ParticleCount();
  }
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[3], 1);
}

TEST_F(ParticleSystemTest, SpawningStopsAtAFullPool) {
  Effect("SetNumParticles(3)");
  system_->CreateParticles(1);
  // Only two of the three requested fit beside the first one; the excess is dropped rather than
  // failing.
  system_->CreateParticles(3);
  EXPECT_EQ(system_->ParticleCount(), 3);
  system_->CreateParticles(2);
  EXPECT_EQ(system_->ParticleCount(), 3);
}

TEST_F(ParticleSystemTest, AlphaColourStartsHalfTransparentRed) {
  // fAlpha keeps the colour's red, green and blue and replaces only its alpha with 0.5.
  Effect("pColor:Init(fAlpha(Color(1, 0, 0, 1), 0.5)) SetNumParticles(2)");
  system_->CreateParticles(1);
  int p = system_->Pool().FirstLive();
  EXPECT_FLOAT_EQ(At(p, kColor), 1);
  EXPECT_FLOAT_EQ(At(p, kColor + 1), 0);
  EXPECT_FLOAT_EQ(At(p, kColor + 2), 0);
  EXPECT_FLOAT_EQ(At(p, kColor + 3), 0.5f);
}

TEST_F(ParticleSystemTest, FadeRisesFallsAndStays) {
  const struct {
    float t, value;
  } cases[] = {{-1, 0}, {0, 0}, {0.5f, 5}, {1, 10}, {1.5f, 5}, {2, 0}, {7, 0}};
  for (const auto& c : cases) {
    // fFade(t, 0, 1, 10, 1, 0) starts at 0, rises to 10 over one unit of t, then falls back to 0
    // over the next; t outside 0..2 holds the end value, e.g. t = 1.5 is halfway down, giving 5.
    Effect("pOut = Allocate(1) pOut:Init(fFade(" + std::to_string(c.t) + ", 0, 1, 10, 1, 0)) SetNumParticles(1)");
    system_->CreateParticles(1);
    // There is one particle, so it sits in record 0, and float 10 is pOut.
    EXPECT_NEAR(At(0, 10), c.value, 1e-4) << "t = " << c.t;
  }
}

TEST_F(ParticleSystemTest, FadeOfOneSegment) {
  const struct {
    const char* t;
    float value;
  } cases[] = {{"-1", 2}, {"0/0", 2}, {"0", 2}, {"0.5", 4}, {"1", 6}, {"3", 6}};
  for (const auto& c : cases) {
    // One segment from 2 to 6 over one unit: 0.5 gives 4, values past 1 stay at 6, and values
    // below 0 or NaN ("0/0") give the start value 2.
    Effect(std::string("pOut = Allocate(1) pOut:Init(fFade(") + c.t + ", 2, 1, 6)) SetNumParticles(1)");
    system_->CreateParticles(1);
    EXPECT_FLOAT_EQ(At(0, 10), c.value) << "t = " << c.t;
  }
}

TEST_F(ParticleSystemTest, CyclesSpreadConsecutiveParticles) {
  const struct {
    const char* op;
    float step;
  } cases[] = {{"fOpenCycle", 10}, {"fClosedCycle", 100.0f / 9}};
  for (const auto& c : cases) {
    Effect(std::string("pPosition:Init(") + c.op + "(Vec2(0,0), Vec2(100,0), 10)) SetNumParticles(10)");
    system_->CreateParticles(10);
    // Ten open steps from 0 to 100 leave out the end (100 / 10 = 10 each); closed steps include it
    // (100 / 9 each).
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(At(i, kX), c.step * i, 1e-3) << c.op << " particle " << i;
    // The counter wraps: the eleventh particle starts again at a.
    system_->Update(0);
  }
}

TEST_F(ParticleSystemTest, DegenerateCyclesStayAtTheStart) {
  for (const char* text : {"fClosedCycle(Vec2(5,0), Vec2(100,0), 1)", "fOpenCycle(Vec2(5,0), Vec2(100,0), 0)"}) {
    Effect(std::string("pPosition:Init(") + text + ") SetNumParticles(3)");
    // A closed cycle of one step and an open cycle of zero steps give no spacing to divide by; the
    // test expects every particle to stay at the start, x = 5.
    system_->CreateParticles(3);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(At(i, kX), 5) << text;
  }
}

TEST_F(ParticleSystemTest, ExpiredParticleIsRemovedAndItsRecordReusedFirst) {
  Effect(
      "pLife = Allocate(1) pLife:Init(2) pLife:Anim(pLife - fTimeScale(1))\n"
      "Anim(fExpire(fLess(pLife, 0))) SetNumParticles(4)");
  system_->CreateParticles(1);
  int first = system_->Pool().FirstLive();
  // pLife starts at 2 and loses one per second; the second particle is made 500 ms after the
  // first, so the two expire half a second apart.
  system_->Update(500);
  system_->CreateParticles(1);
  for (int i = 0; i < 3; ++i) system_->Update(500);
  // After 2000 ms the first particle's life is exactly 0, and fLess(pLife, 0) is still false.
  EXPECT_EQ(system_->ParticleCount(), 2) << "two seconds are not over yet";
  system_->Update(500);
  // At 2500 ms the first life is −0.5 and it expires; the second has reached exactly 0 and stays.
  EXPECT_EQ(system_->ParticleCount(), 1);
  EXPECT_EQ(system_->Pool().FirstFree(), first);
  system_->CreateParticles(1);
  // The freed record is taken first and the new particle heads the live list.
  EXPECT_EQ(system_->Pool().FirstLive(), first);
}

TEST_F(ParticleSystemTest, SharedStateKeepsEachEffectsUpdate) {
  // With this setting every TLuaParticleSystem shares one Lua state, which the next assertion
  // checks.
  SetSetting("lpsonescript", "1");
  auto a = std::make_unique<TLuaParticleSystem>();
  auto b = std::make_unique<TLuaParticleSystem>();
  ASSERT_EQ(a->GetState(), b->GetState());
  a->Load("SetNumParticles(10) function Update(s) CreateParticles(1) end");
  b->Load("SetNumParticles(10) function Update(s) CreateParticles(2) if GetParticleCount() >= 4 then Done() end end");
  a->Update(16);
  b->Update(16);
  b->Update(16);
  // Each system still runs its own Update function: a spawns one per update and b two, and b's
  // Done() after reaching four does not mark a done.
  EXPECT_EQ(a->ParticleCount(), 1);
  EXPECT_EQ(b->ParticleCount(), 4);
  EXPECT_FALSE(a->IsDone());
  EXPECT_TRUE(b->IsDone());
  b.reset();
  a->Update(16);
  // Destroying b leaves a's Update function in the shared state running.
  EXPECT_EQ(a->ParticleCount(), 2);
}

TEST_F(ParticleSystemTest, IndexReadsComponentsAndReportsOutOfRange) {
  TLuaParticleSystem& s = Effect("");
  // Reset comes before AddParameter so that dLocus exists when the script that reads it is loaded.
  s.Reset();
  auto locus = std::make_shared<TEmitterLocus>();
  locus->Set(7, 9);
  s.AddParameter("dLocus", locus);
  s.Load(
      "a = Allocate(1) b = Allocate(1) c = Allocate(1)\n"
      "a:Init(dLocus[2]) b:Init(pFrame[3]) c:Init(dLocus[3]) SetNumParticles(1)");
  s.CreateParticles(1);
  // Indices are 1-based: dLocus[2] is the second value given to Set, 9.
  EXPECT_FLOAT_EQ(At(0, 10), 9);
  EXPECT_TRUE(Logged("Out of range parameter index [3]"));
  EXPECT_TRUE(Logged("Out of range parameter index [3] when indexing dLocus"));
  EXPECT_FLOAT_EQ(At(0, 11), 0);
  // Out-of-range indices are logged, and the members they initialise read 0.
  EXPECT_FLOAT_EQ(At(0, 12), 0);
}

TEST_F(ParticleSystemTest, BadEffectsFailWithAMessage) {
  const struct {
    const char* text;
    const char* logged;
  } cases[] = {
      {"x = Allocate(5)", "Allocate: a member has 1 to 4 floats"},
      {"for i = 1, 70 do Allocate(4) end", "Allocate: a particle holds at most 255 floats"},
      {"SetNumParticles(-1)", "SetNumParticles: refused"},
      {"SetNumParticles(4000000)", "over 64 MiB"},
      {"local v = CreateValue('add', {}) v.params = {v, 1} pPosition:Init(v)", "nested too deeply"},
      {"pPosition:Init(CreateValue('nonsense', {1}))", "Type not found: nonsense"},
      // 60 MB at ten floats a record, 72 MB at twelve: the pool cannot be
      // made again at the new stride.
      {"SetNumParticles(1500000) Allocate(2)", "over 64 MiB"},
  };
  for (const auto& c : cases) {
    log_.clear();
    // In each case the load fails with the logged message and leaves a pool of capacity 0.
    Effect(c.text);
    EXPECT_TRUE(Logged(c.logged)) << c.text;
    EXPECT_EQ(system_->Pool().Capacity(), 0) << c.text;
  }
}

// SetUpGravity adds pVelocity after the pool is sized, so the pool is made again with stride 12
// and the same capacity of 3.
TEST_F(ParticleSystemTest, AllocateAfterSizingRemakesThePool) {
  Effect("SetNumParticles(3) SetUpGravity(10)");
  EXPECT_EQ(system_->Pool().Capacity(), 3);
  EXPECT_EQ(system_->Pool().Stride(), 12);
  system_->CreateParticles(3);
  system_->Update(1000);
  // The last record's velocity lies inside the block.
  EXPECT_FLOAT_EQ(At(2, 11), 10);
}

// Expiring and respawning particles, with fades of one and two segments;
// nothing in the animation depends on the order particles are run in.
const char* const kFading =
    "RequireVelocity() pLife = Allocate(1)\n"
    "pPosition:Init(fRange(Vec2(0, 0), Vec2(100, 100)))\n"
    "pVelocity:Init(fRange(Vec2(-20, -20), Vec2(20, 20)))\n"
    "pLife:Init(fRange(0.1, 0.6))\n"
    "pLife:Anim(pLife - fTimeScale(1))\n"
    "pPosition:Anim(pPosition + fTimeScale(pVelocity) * 2)\n"
    "pScale:Anim(fFade(pLife, 0, 0.3, 1, 0.3, 0.5))\n"
    "pColor:Anim(fAlpha(pColor, fFade(pLife, 0, 1, 1)))\n"
    "Anim(fExpire(fLess(pLife, 0)))\n";

// Every float of every live particle, in live-list order.
std::vector<float> LiveValues(const TParticleCollection& pool) {
  // Walks the live list from FirstLive until kEnd, appending all Stride() floats of each record.
  std::vector<float> values;
  for (int i = pool.FirstLive(); i != TParticleCollection::kEnd; i = pool.NextLive(i))
    for (int k = 0; k < pool.Stride(); ++k) values.push_back(pool.Get(i, k));
  return values;
}

TEST_F(ParticleSystemTest, DensePoolsAnimateLikeSparseOnes) {
  // 140 live particles fill most of a pool of 150 (a pass runs the pool's
  // records in place, the last block partly past the end, expired records
  // in between), and less than half of one of 400 (a pass walks the live
  // list). Particle by particle, the results are the same.
  std::vector<float> results[2];
  const int capacities[2] = {150, 400};
  for (int run = 0; run < 2; ++run) {
    // Both runs start from the same fixed seed, so fRange draws the same numbers whatever the pool
    // size.
    TLuaParticleSystem::UseFixedSeed(true);
    Effect(std::string(kFading) + "SetNumParticles(" + std::to_string(capacities[run]) + ")");
    system_->CreateParticles(140);
    for (int step = 0; step < 30; ++step) {
      system_->Update(40);
      // Respawn every other step, so that some passes meet freed records.
      if (step % 2) system_->CreateParticles(140 - system_->ParticleCount());
    }
    results[run] = LiveValues(system_->Pool());
  }
  // Guards against the comparison passing on two empty results.
  ASSERT_FALSE(results[0].empty());
  EXPECT_EQ(results[0], results[1]);
}

TEST_F(ParticleSystemTest, RandomDrawsInTheAnimationFollowTheLiveList) {
  Effect("pOut = Allocate(1) pOut:Anim(fRange(0, 1)) SetNumParticles(4)");
  system_->CreateParticles(4);
  // The newest particle (the last record) is first in the list.
  TRandom copy = TLuaParticleSystem::Random();
  system_->Update(16);
  for (int record = 3; record >= 0; --record) {
    // Next() divided by 2^32 gives u in [0, 1]; when rounding to float makes u reach 1.0, the
    // expected value is the largest float below 1.
    float u = float(copy.Next() * (1.0 / 4294967296.0));
    EXPECT_FLOAT_EQ(At(record, 10), u < 1.0f ? u : 0.99999994f) << "record " << record;
  }
}

TEST_F(ParticleSystemTest, MissingEffectFileLoadsNothing) {
  system_ = std::make_unique<TLuaParticleSystem>();
  // A missing file makes Load return false and log the path, and it leaves no particles and an
  // empty Anim stream.
  EXPECT_FALSE(system_->Load("fx/missing.lua"));
  EXPECT_TRUE(Logged("fx/missing.lua"));
  EXPECT_EQ(system_->ParticleCount(), 0);
  EXPECT_TRUE(system_->AnimStream().empty());
}

TEST_F(ParticleSystemTest, EffectFileIsFoundBesideItsFolderAndRuns) {
  WriteAsset("fx/helper.lua", "SetNumParticles(5) function Update(s) Spawn(2) end");
  WriteAsset("fx/main.lua", "dofile('fx/helper.lua')");
  system_ = std::make_unique<TLuaParticleSystem>();
  ASSERT_TRUE(system_->Load("fx/main.lua"));
  // Folder is the loaded path's directory with its trailing slash.
  EXPECT_EQ(system_->Folder(), "fx/");
  system_->Update(16);
  // Update runs the Update function defined by the helper file, which spawns two particles.
  EXPECT_EQ(system_->ParticleCount(), 2);
}

TEST_F(ParticleSystemTest, StreamsRecordArgumentSizes) {
  Effect("pScale:Init(fPick(1, 2, 3, 4)) pPosition:Anim(pPosition + fTimeScale(Vec2(1, 2)))");
  const auto& init = system_->InitStream();
  ASSERT_EQ(init.size(), 8u);  // four pushes, fPick, base, size, assign
  // init[4] is the fPick call that follows its four pushed arguments.
  EXPECT_STREQ(init[4].function->GetClassName(), "FPick");
  EXPECT_EQ(init[4].argCount, 4);
  // ArgSizes gives the float count of each argument of a stream entry; each scalar passed to fPick
  // has size 1.
  const uint8_t* sizes = system_->ArgSizes(init[4]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sizes[i], 1);
  const auto& anim = system_->AnimStream();
  ASSERT_EQ(anim.size(), 7u);
  EXPECT_STREQ(anim[0].function->GetClassName(), "FGetParticleParam");
  EXPECT_STREQ(anim[1].function->GetClassName(), "FPush<TVec2>");
  EXPECT_STREQ(anim[3].function->GetClassName(), "FAdd");
  // FAdd's first argument is the Vec2 position, so its size is 2.
  EXPECT_EQ(system_->ArgSizes(anim[3])[0], 2);
  EXPECT_STREQ(anim[6].function->GetClassName(), "FAssign");
}

}  // namespace
