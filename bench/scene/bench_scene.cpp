// One frame of the garden demo scene at 800 × 600 on a headless display:
// the camera across the border of its two background tiles, six actors, the
// heroine's speech bubble with its text and a half-dark fade over it all
//   Frame_Scene:  the scene draws itself (camera, sprite layers, speech,
//                 fade);
//   Frame_Native: a hand-written loop hands the renderer the same batches
//                 (recorded from one scene frame: the same vertices, textures,
//                 blend modes, filtering and cull modes).
// After the run the ratio scene ÷ hand-written (of CPU time, as the machine
// may be shared) and the scene's frame time are printed.
// Run: build/bin/bench_scene
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/platform_data.h"
#include "app/settings.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "gfx/animated_texture.h"
#include "gfx/display.h"
#include "gfx/renderer.h"
#include "gfx/texture.h"
#include "platform/draw_device.h"
#include "platform/native_window.h"
#include "res/asset_manager.h"
#include "res/file_system.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/script_code.h"

namespace {

// Three more actors beside the garden's own three, the heroine in front of
// the tile border with a line to say, and the fade at half dark.
const char* const kSetUp = R"(
  scene:Spawn({ name = "second gardener", image = "gardener.png", hotspot = { x = 45, y = 166 },
                command = function(self) self:JumpToPoint({ x = 1100, y = 520 }) end })
  scene:Spawn({ name = "moss", image = "cat.png", hotspot = { x = 35, y = 58 },
                command = function(self) self:JumpToPoint({ x = 760, y = 470 }) end })
  scene:Spawn({ name = "old gate", image = "gate_open.png", hotspot = { x = 70, y = 116 },
                command = function(self) self:JumpToPoint({ x = 1250, y = 400 }) end })
  scene.heroine:JumpToPoint({ x = 1000, y = 480 })
  scene.heroine:SayRaw("Two tiles, six of us, this bubble and a fade.", 1000000)
)";

struct Batch {
  std::shared_ptr<TTexture> texture;
  int blend = 0, bilinear = 1, cull = 1, primitive = 0, kind = 1;
  std::vector<TVertex> vertices;
  std::vector<uint16_t> indices;
};

struct World {
  World() {
    std::filesystem::path assetsDir(LK_ASSETS_DIR);
    std::filesystem::current_path(assetsDir.parent_path());
    ResetFileSystem();
    AddDirectory(assetsDir.filename().string(), "");
    SetAssetManager(&assets);
    TTexture::RegisterLoaders();
    TAnimatedTexture::RegisterLoaders();
    RegisterScriptCodeLoader();
    data.headless = true;
    data.mainWindow = platform::CreateHeadlessWindow("bench", 800, 600);
    display = std::make_unique<TDisplay>(data);
    display->SetDisplay(800, 600, false, true);
    TRenderer::Get().SetDisplay(display.get());
    SetSetting("cheatmode", "0");
    RegisterSceneClasses();
    bindings = std::make_unique<AnimationGameBindings>();
    scene = std::make_unique<tScene>();
    ok = scene->LoadSceneByName("garden");
    lua_State* L = scene->State();
    if (ok && (luaL_loadbuffer(L, kSetUp, std::strlen(kSetUp), "=bench") != 0 || lua_pcall(L, 0, 0, 0) != 0)) {
      std::fprintf(stderr, "bench_scene: %s\n", lua_tostring(L, -1));
      ok = false;
    }
    scene->SetFadeColorNow({0, 0, 0, 0.5f});
    scene->SetFadeTargetColor({0, 0, 0, 0.5f});
    uint32_t now = 1000;
    for (int i = 0; i < 5; ++i) scene->Update(now += 16);
    // The batches of one frame, for the hand-written loop.
    TRenderer::Get().submitHook = [this](const std::shared_ptr<TTexture>& texture, int blend, int bilinear, int cull,
                                         int primitive, const TVertexSet& set, const uint16_t* indices, int count) {
      Batch b;
      b.texture = texture;
      b.blend = blend, b.bilinear = bilinear, b.cull = cull, b.primitive = primitive, b.kind = set.kind;
      b.vertices.assign(set.vertices, set.vertices + set.count);
      if (indices) b.indices.assign(indices, indices + count);
      batches.push_back(std::move(b));
    };
    SceneFrame();
    TRenderer::Get().submitHook = nullptr;
  }
  ~World() {
    scene.reset();
    bindings.reset();
    TRenderer::Destroy();
    display.reset();
    SetAssetManager(nullptr);
  }
  void SceneFrame() {
    TRenderer& r = TRenderer::Get();
    if (!r.BeginDraw(true) || !r.Begin2d()) return;
    scene->Draw({0, 0});
    r.End2d();
    r.EndDraw(false);
  }
  void NativeFrame() {
    TRenderer& r = TRenderer::Get();
    if (!r.BeginDraw(true) || !r.Begin2d()) return;
    for (const Batch& b : batches) {
      r.SetTexture(b.texture);
      r.SetBlendMode(b.blend);
      r.SetFiltering(b.bilinear);
      r.SetCullMode(b.cull);
      TVertexSet set{b.kind, b.vertices.data(), int(b.vertices.size())};
      if (b.indices.empty())
        r.DrawVertices(b.primitive, set);
      else
        r.DrawIndexedVertices(b.primitive, set, b.indices.data(), int(b.indices.size()));
    }
    r.End2d();
    r.EndDraw(false);
  }

  TAssetManager assets;
  TPlatformData data;
  std::unique_ptr<TDisplay> display;
  std::unique_ptr<AnimationGameBindings> bindings;
  std::unique_ptr<tScene> scene;
  std::vector<Batch> batches;
  bool ok = false;
};

World& TheWorld() {
  static World world;
  return world;
}

void Frame_Scene(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) {
    state.SkipWithError("the garden did not load");
    return;
  }
  for (auto _ : state) w.SceneFrame();
  state.counters["batches"] = double(w.batches.size());
}

void Frame_Native(benchmark::State& state) {
  World& w = TheWorld();
  if (!w.ok) {
    state.SkipWithError("the garden did not load");
    return;
  }
  for (auto _ : state) w.NativeFrame();
  state.counters["batches"] = double(w.batches.size());
}

BENCHMARK(Frame_Scene)->Unit(benchmark::kMicrosecond);
BENCHMARK(Frame_Native)->Unit(benchmark::kMicrosecond);

// Keeps each case's time per iteration to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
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
  auto scene = reporter.times.find("Frame_Scene");
  auto native = reporter.times.find("Frame_Native");
  if (scene != reporter.times.end() && native != reporter.times.end() && native->second > 0) {
    std::printf("\nscene ÷ hand-written: %.3f (goal at most 1.15)\n", scene->second / native->second);
    std::printf("scene frame: %.3f ms of CPU (goal under 2 ms)\n", scene->second / 1000.0);
  }
  benchmark::Shutdown();
  return 0;
}
