// One frame of the game screen as the game draws it: the walk demo's layout
// (the game screen hosting the walk demo scene with its actors, the HUD bar,
// the strip chrome, the description line, the diary button, the banner and
// the layer over the HUD) drawn through the window manager, beside a
// hand-written loop making the same renderer calls. The calls are recorded
// from one drawn frame (textures, blend modes, filtering, clip rectangles,
// vertices, fills) and replayed by the loop with nothing in between, so the
// difference is what the window tree, the scene and the sprites cost to
// arrive at those calls. After the run the ratio game ÷ loop (of CPU time,
// as the machine may be shared) is printed.
// Run: build/bin/bench_game
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/platform_data.h"
#include "app/platform_time.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/game_window.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "game/windows/game_window_classes.h"
#include "gfx/animated_texture.h"
#include "gfx/display.h"
#include "gfx/renderer.h"
#include "gfx/texture.h"
#include "platform/native_window.h"
#include "platform/time.h"
#include "res/asset_manager.h"
#include "res/file_system.h"
#include "script/script_code.h"
#include "ui/modal_window.h"
#include "ui/renderer_window_renderer.h"
#include "ui/window_manager.h"
#include "ui/window_renderer.h"
#include "ui/window_script.h"

namespace {

// One recorded renderer call.
struct Call {
  bool fill = false;
  TRect rect;  // the fill's rectangle
  TColor color;
  std::shared_ptr<TTexture> texture;
  int blend = 0;
  bool bilinear = true;
  TRect clip;
  int primitive = 0;
  int kind = 1;
  std::vector<TVertex> vertices;
  std::vector<uint16_t> indices;
};

struct World {
  World() {
    std::filesystem::current_path(LK_SOURCE_DIR);
    ResetFileSystem();
    AddDirectory("assets", "");
    SetAssetManager(&assets);
    TTexture::RegisterLoaders();
    TAnimatedTexture::RegisterLoaders();
    RegisterScriptCodeLoader();
    platform::UseVirtualTime(true);
    platform::SetVirtualTime(100000);
    SetPlatformTimeBase(platform::TimeGetTime());
    data.headless = true;
    data.mainWindow = platform::CreateHeadlessWindow("bench", 800, 600);
    display = std::make_unique<TDisplay>(data);
    display->SetDisplay(800, 600, false, true);
    TRenderer::Get().SetDisplay(display.get());
    SetWindowRenderer(&windowRenderer);
    manager = std::make_unique<TWindowManager>();
    manager->SetForegroundQuery([] { return true; });
    auto screen = std::make_unique<TModalWindow>();
    screen->SetName("screen");
    manager->SetScreen(std::move(screen));
    script = std::make_unique<TWindowScript>();
    manager->SetScript(script.get());
    RegisterSceneClasses();
    classes = std::make_unique<GameWindowClasses>(*script);
    RegisterGameBindings(script->GetState());
    auto layer = std::make_unique<TModalWindow>();
    layer->SetName("scripts/walkdemo.lua");
    manager->PushModal(std::move(layer));
    script->SetGlobal("gWalkDemoScene", std::string("walkdemo"));
    script->RunFile("scripts/walkdemo.lua");
    game = TGame::Get();
    if (!game) return;
    // A second of play: every actor has loaded and started its animation,
    // the banner has landed.
    for (int i = 0; i < 60; ++i) {
      platform::AdvanceVirtualTime(16);
      game->Step(static_cast<uint32_t>(GameTimeMs()));
      manager->TopModal()->Tasks().Tick(0);
    }
  }
  ~World() {
    manager->Shutdown();
    classes.reset();
    script.reset();
    manager.reset();
    SetWindowRenderer(nullptr);
    TRenderer::Destroy();
    display.reset();
    SetAssetManager(nullptr);
  }

  void DrawGameFrame() {
    platform::AdvanceVirtualTime(20);
    manager->Invalidate();
    manager->Draw();
  }

  void Record() {
    TRenderer& r = TRenderer::Get();
    calls.clear();
    r.drawTrace = [&](int primitive, const TVertexSet& set, const uint16_t* indices, int indexCount) {
      Call c;
      c.texture = r.GetTexture();
      c.blend = r.GetBlendMode();
      c.bilinear = r.Filtering();
      c.clip = r.GetClipRect();
      c.primitive = primitive;
      c.kind = set.kind;
      c.vertices.assign(set.vertices, set.vertices + set.count);
      if (indices) c.indices.assign(indices, indices + indexCount);
      calls.push_back(std::move(c));
    };
    r.fillTrace = [&](const TRect& rect, const TColor& color) {
      Call c;
      c.fill = true;
      c.rect = rect;
      c.color = color;
      c.clip = r.GetClipRect();
      calls.push_back(std::move(c));
    };
    DrawGameFrame();
    r.drawTrace = nullptr;
    r.fillTrace = nullptr;
  }

  // The same calls by hand: frame, clip changes, state, draws.
  void DrawRecorded() {
    TRenderer& r = TRenderer::Get();
    if (!r.BeginDraw(true)) return;
    r.Begin2d();
    bool pushed = false;
    TRect clip{0, 0, 800, 600};
    for (const Call& c : calls) {
      if (c.clip.left != clip.left || c.clip.top != clip.top || c.clip.right != clip.right ||
          c.clip.bottom != clip.bottom) {
        if (pushed) r.PopClipRect();
        r.PushClipRect(c.clip);
        pushed = true;
        clip = c.clip;
      }
      if (c.fill) {
        r.FillRect(c.rect, c.color);
        continue;
      }
      r.SetTexture(c.texture);
      r.SetBlendMode(c.blend);
      r.SetFiltering(c.bilinear);
      TVertexSet set;
      set.kind = c.kind;
      set.vertices = c.vertices.data();
      set.count = static_cast<int>(c.vertices.size());
      if (c.indices.empty())
        r.DrawVertices(c.primitive, set);
      else
        r.DrawIndexedVertices(c.primitive, set, c.indices.data(), static_cast<int>(c.indices.size()));
    }
    if (pushed) r.PopClipRect();
    r.End2d();
    r.EndDraw(true);
  }

  TAssetManager assets;
  TPlatformData data;
  std::unique_ptr<TDisplay> display;
  TRendererWindowRenderer windowRenderer{TWindowRect{0, 0, 800, 600}};
  std::unique_ptr<TWindowManager> manager;
  std::unique_ptr<TWindowScript> script;
  std::unique_ptr<GameWindowClasses> classes;
  AnimationGameBindings bindings;
  TGame* game = nullptr;
  std::vector<Call> calls;
};

World& TheWorld() {
  static World world;
  return world;
}

std::map<std::string, double> cpuPerFrame;

// Both cases report how many renderer calls a frame makes.
void NoteCalls(benchmark::State& state) { state.counters["calls"] = static_cast<double>(TheWorld().calls.size()); }

void BM_GameScreenFrame(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.game) {
    state.SkipWithError("the game screen was not made");
    return;
  }
  for (auto _ : state) w.DrawGameFrame();
  NoteCalls(state);
}

void BM_HandWrittenLoop(benchmark::State& state) {
  World& w = TheWorld();
  if (w.calls.empty()) w.Record();
  for (auto _ : state) w.DrawRecorded();
  NoteCalls(state);
}

BENCHMARK(BM_GameScreenFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandWrittenLoop)->Unit(benchmark::kMicrosecond);

// Collects the CPU time per iteration of each case to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        cpuPerFrame[run.benchmark_name()] = run.GetAdjustedCPUTime();
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  World& w = TheWorld();
  if (w.game && w.game->Scene()) {
    w.Record();
    std::printf("Game screen frame: %zu actors in the scene, %zu renderer calls recorded\n",
                w.game->Scene()->Actors().size(), w.calls.size());
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double game = cpuPerFrame["BM_GameScreenFrame"], loop = cpuPerFrame["BM_HandWrittenLoop"];
  if (game > 0 && loop > 0) std::printf("game screen ÷ hand-written loop (CPU time): %.2f (goal ≤ 1.2)\n", game / loop);
  benchmark::Shutdown();
  return 0;
}
