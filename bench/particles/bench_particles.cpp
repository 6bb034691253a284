// 10,000 live particles with velocity, gravity, expiry and respawn and a
// colour faded by their remaining life, each case beside hand-written C++
// over the same records doing the same arithmetic:
//   Animate: one 16 ms update (the animation stream over every particle,
//            then respawning the expired ones through the init stream);
//   Spawn:   10,000 particles made through the initialisation stream;
//   Draw:    the live particles as small additive quads on an 800 × 600
//            headless display (the same vertices and the same draw call).
// After the run the ratios stream ÷ hand-written (of CPU time, as the
// machine may be shared) are printed.
// Run: build/bin/bench_particles
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/platform_data.h"
#include "gfx/display.h"
#include "gfx/particles/lua_particle_system.h"
#include "gfx/particles/particle_renderer.h"
#include "gfx/renderer.h"
#include "gfx/texture.h"
#include "platform/draw_device.h"
#include "platform/native_window.h"
#include "res/asset_manager.h"

namespace {

// Each case keeps 10,000 particles live; kGravity repeats SetUpGravity(30), and kMs is the frame
// step in milliseconds, which the hand-written loop turns into 0.016 seconds.
constexpr int kCount = 10000;
constexpr float kGravity = 30, kMs = 16;

// Record layout (the pool's columns): the renderer's ten floats, then
// velocity and life.
enum { kPos = 0, kUp = 2, kScale = 4, kColor = 5, kVel = 10, kLife = 12, kStride = 13 };

// The stream cases run this effect, and the hand-written cases copy it: spawning draws position,
// velocity and life from ranges, life falls by elapsed seconds, velocity moves position, life
// fades the alpha, and a particle expires once its life drops below zero.
const char* const kEffect =
    "RequireVelocity() SetUpGravity(30) pLife = Allocate(1)\n"
    "SetNumParticles(10000) SetBlendMode(kBlendAdditiveAlpha)\n"
    "pPosition:Init(fRange(Vec2(0, 0), Vec2(800, 600)))\n"
    "pVelocity:Init(fRange(Vec2(-20, -20), Vec2(20, 20)))\n"
    "pLife:Init(fRange(0.5, 3))\n"
    "pLife:Anim(pLife - fTimeScale(1))\n"
    "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
    "pColor:Anim(fAlpha(pColor, fFade(pLife, 0, 1, 1)))\n"
    "Anim(fExpire(fLess(pLife, 0)))\n";

// Every case shares this: a headless 800 × 600 display behind the renderer and a 4 × 4 texture of
// one colour.
struct World {
  World() {
    SetAssetManager(&assets);
    data.headless = true;
    data.mainWindow = platform::CreateHeadlessWindow("bench", 800, 600);
    display = std::make_unique<TDisplay>(data);
    display->SetDisplay(800, 600, false, true);
    TRenderer::Get().SetDisplay(display.get());
    texture = TTexture::CreateBlank(4, 4, true);
    uint32_t* px = nullptr;
    int pitch = 0;
    // If Lock fails the texture stays as created; the indexing shows that pitch counts uint32_t
    // pixels.
    if (texture->Lock(px, pitch)) {
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) px[y * pitch + x] = 0x80FFC060u;
      texture->Unlock();
    }
    // This is set before any system is made, so every MakeSystem below runs under the fixed-seed
    // setting.
    TLuaParticleSystem::UseFixedSeed(true);
  }
  ~World() {
    TRenderer::Destroy();
    display.reset();
    SetAssetManager(nullptr);
  }
  TAssetManager assets;
  TPlatformData data;
  std::unique_ptr<TDisplay> display;
  std::shared_ptr<TTexture> texture;
};

World& TheWorld() {
  // The world is built on the first call; each case calls this before MakeSystem so the renderer
  // has a display.
  static World world;
  return world;
}

// A system loaded with the effect and filled with 10,000 particles.
std::unique_ptr<TLuaParticleSystem> MakeSystem() {
  auto s = std::make_unique<TLuaParticleSystem>();
  s->Load(kEffect);
  s->Renderer()->SetTexture(TheWorld().texture);
  s->CreateParticles(kCount);
  return s;
}

float Uniform(TRandom& r) {
  // Multiplying by 2^-32 scales the draw, but rounding to float can still reach 1.0f near the top,
  // so that value becomes the largest float below 1 and the ranges stay half-open.
  float u = float(r.Next() * (1.0 / 4294967296.0));
  return u < 1.0f ? u : 0.99999994f;
}

// The pool's columns: float k of record i is col[k][i].
struct Columns {
  explicit Columns(TParticleCollection& pool) {
    // Each column's pointer is taken once; the pointers go stale if the pool reallocates, which is
    // why Spawn_Native builds Columns after SetCapacity.
    for (int k = 0; k < kStride; ++k) col[k] = pool.Column(k);
  }
  float* col[kStride];
};

// The init stream by hand: zero, renderer defaults, three ranges.
void InitByHand(const Columns& c, int i, const float* defaults, TRandom& r) {
  // The ten renderer floats start from its defaults and velocity and life from zero; then come
  // five draws in this order, so a draw of 0.5 gives x 400 and life 0.5 + 1.25 = 1.75.
  for (int k = 0; k < kStride; ++k) c.col[k][i] = k < 10 ? defaults[k] : 0.0f;
  c.col[kPos][i] = 0 + Uniform(r) * 800;
  c.col[kPos + 1][i] = 0 + Uniform(r) * 600;
  c.col[kVel][i] = -20 + Uniform(r) * 40;
  c.col[kVel + 1][i] = -20 + Uniform(r) * 40;
  c.col[kLife][i] = 0.5f + Uniform(r) * 2.5f;
}

void Animate_Stream(benchmark::State& state) {
  TheWorld();
  auto s = MakeSystem();
  for (auto _ : state) {
    // Each iteration runs Update and then tops the pool back up to kCount, so it always animates a
    // full pool.
    s->Update(kMs);
    s->CreateParticles(kCount - s->ParticleCount());
  }
  state.counters["live"] = s->ParticleCount();
}

void Animate_Native(benchmark::State& state) {
  TheWorld();
  auto s = MakeSystem();
  TParticleCollection& pool = s->Pool();
  const float* defaults = s->Renderer()->GetDefaults();
  TRandom& random = TLuaParticleSystem::Random();
  Columns c(pool);
  float *x = c.col[kPos], *y = c.col[kPos + 1], *vx = c.col[kVel], *vy = c.col[kVel + 1];
  float *life = c.col[kLife], *alpha = c.col[kColor + 3];
  for (auto _ : state) {
    float dt = kMs / 1000.0f;
    // This holds the last index kept: Release unlinks i after it and returns the next index to
    // visit, so no NextLive follows a removal.
    int previous = TParticleCollection::kEnd;
    for (int i = pool.FirstLive(); i != TParticleCollection::kEnd;) {
      vx[i] += 0 * dt;
      // Velocity changes before position: vy 10 becomes 10.48, then y moves 10.48 × 0.016 ≈ 0.168;
      // the zero x term keeps the arithmetic of a gravity vector.
      vy[i] += kGravity * dt;
      life[i] -= 1 * dt;
      x[i] += vx[i] * dt;
      y[i] += vy[i] * dt;
      // Alpha is life clamped to [0, 1]: a life of 0.4 stays 0.4, 2.5 gives 1 and negatives give
      // 0.
      float t = life[i] > 0 ? life[i] : 0;
      alpha[i] = t < 1 ? t : 1;
      // The test is strictly below zero, as in fLess(pLife, 0), and comes after the updates, so an
      // expiring particle still moves once.
      if (life[i] < 0) {
        i = pool.Release(i, previous);
      } else {
        previous = i;
        i = pool.NextLive(i);
      }
    }
    while (pool.LiveCount() < kCount) {
      // Each respawn fills the first free record, and Spawn then makes it live.
      InitByHand(c, pool.FirstFree(), defaults, random);
      pool.Spawn();
    }
  }
  state.counters["live"] = pool.LiveCount();
}

void Spawn_Stream(benchmark::State& state) {
  TheWorld();
  auto s = MakeSystem();
  TParticleCollection& pool = s->Pool();
  for (auto _ : state) {
    // Resizing is untimed, so only the making of kCount particles is measured.
    state.PauseTiming();
    pool.SetCapacity(kCount, s->Stride());
    state.ResumeTiming();
    s->CreateParticles(kCount);
  }
}

void Spawn_Native(benchmark::State& state) {
  TheWorld();
  auto s = MakeSystem();
  TParticleCollection& pool = s->Pool();
  const float* defaults = s->Renderer()->GetDefaults();
  TRandom& random = TLuaParticleSystem::Random();
  for (auto _ : state) {
    state.PauseTiming();
    pool.SetCapacity(kCount, s->Stride());
    Columns c(pool);
    state.ResumeTiming();
    for (int n = 0; n < kCount; ++n) {
      InitByHand(c, pool.FirstFree(), defaults, random);
      pool.Spawn();
    }
  }
}

void Frame(const std::function<void()>& draw) {
  TRenderer& r = TRenderer::Get();
  r.BeginDraw(true);
  r.Begin2d();
  draw();
  r.End2d();
  r.EndDraw(false);
}

void Draw_Stream(benchmark::State& state) {
  TheWorld();
  auto s = MakeSystem();
  for (auto _ : state) Frame([&] { s->Draw({0, 0}); });
}

void Draw_Native(benchmark::State& state) {
  TheWorld();
  auto s = MakeSystem();
  const TParticleCollection& pool = s->Pool();
  std::vector<TVertex> vertices(size_t(kCount) * 4);
  std::vector<uint16_t> indices(size_t(T2dParticleRenderer::kQuadsPerCall) * 6);
  for (size_t q = 0; q < indices.size() / 6; ++q) {
    // Quad q uses vertices 4q to 4q+3 as the triangles (b, b+1, b+2) and (b+1, b+3, b+2); q = 2
    // gives 8, 9, 10 and 9, 11, 10.
    uint16_t b = uint16_t(q * 4);
    uint16_t* i = &indices[q * 6];
    i[0] = b, i[1] = uint16_t(b + 1), i[2] = uint16_t(b + 2), i[3] = uint16_t(b + 1), i[4] = uint16_t(b + 3),
    i[5] = uint16_t(b + 2);
  }
  const float ox[4] = {-0.5f, 0.5f, -0.5f, 0.5f}, oy[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
  const float us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
  // A colour float becomes a byte with rounding: 0.5 gives 128, 1.2 gives 255, and zero, negatives
  // and NaN give 0.
  auto channel = [](float v) -> uint32_t { return !(v > 0) ? 0 : v >= 1 ? 255 : uint32_t(v * 255.0f + 0.5f); };
  for (auto _ : state) {
    Frame([&] {
      TRenderer& r = TRenderer::Get();
      r.SetTexture(TheWorld().texture);
      r.SetBlendMode(kBlendAdditiveAlpha);
      int quads = 0;
      for (int i = pool.FirstLive(); i != TParticleCollection::kEnd; i = pool.NextLive(i)) {
        auto p = [&](int k) { return pool.Column(k)[i]; };
        // The centre is shifted by half a pixel, and the quad is 4 × the scale column in each
        // direction.
        float cx = p(kPos) - 0.5f, cy = p(kPos + 1) - 0.5f;
        float w = 4 * p(kScale), h = 4 * p(kScale);
        float ux = p(kUp), uy = p(kUp + 1);
        uint32_t diffuse = channel(p(kColor + 3)) << 24 | channel(p(kColor)) << 16 | channel(p(kColor + 1)) << 8 |
                           channel(p(kColor + 2));
        TVertex* v = &vertices[size_t(quads) * 4];
        for (int c = 0; c < 4; ++c) {
          // Corners turn with the up column: for up (0, 1), corner 0 lands at (cx + w/2, cy +
          // h/2).
          v[c].x = cx - uy * w * ox[c] - ux * h * oy[c];
          v[c].y = cy - uy * h * oy[c] + ux * w * ox[c];
          v[c].diffuse = diffuse;
          v[c].u = us[c];
          v[c].v = vs[c];
        }
        ++quads;
      }
      // All live quads go out in one indexed draw, with the texture and additive blend set above.
      r.DrawIndexedVertices(kPrimTriangleList, TVertexSet{1, vertices.data(), quads * 4}, indices.data(), quads * 6);
    });
  }
}

BENCHMARK(Animate_Stream)->Unit(benchmark::kMicrosecond);
BENCHMARK(Animate_Native)->Unit(benchmark::kMicrosecond);
BENCHMARK(Spawn_Stream)->Unit(benchmark::kMicrosecond);
BENCHMARK(Spawn_Native)->Unit(benchmark::kMicrosecond);
BENCHMARK(Draw_Stream)->Unit(benchmark::kMicrosecond);
BENCHMARK(Draw_Native)->Unit(benchmark::kMicrosecond);

// Keeps each case's time per iteration to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Every run, aggregates included, is kept under its name, and a later run with the same name
    // replaces an earlier one.
    for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nstream ÷ hand-written (goals: Animate, Spawn within 3; Draw within 1.25)\n");
  for (const char* name : {"Animate", "Spawn", "Draw"}) {
    auto a = reporter.times.find(std::string(name) + "_Stream");
    auto b = reporter.times.find(std::string(name) + "_Native");
    // The ratio prints only when both halves ran and the hand-written time is above zero; 300 µs
    // against 120 µs prints 2.50.
    if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
      std::printf("  %-8s %.2f\n", name, a->second / b->second);
  }
  benchmark::Shutdown();
  return 0;
}
