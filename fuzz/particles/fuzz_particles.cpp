// Run: mkdir -p /tmp/particles-corpus && build-fuzz/bin/fuzz_particles -max_total_time=600 /tmp/particles-corpus fuzz/particles/seeds
#include <cstdint>
#include <memory>
#include <string>

#include "app/log.h"
#include "app/platform_data.h"
#include "gfx/display.h"
#include "gfx/particles/lua_particle_system.h"
#include "gfx/renderer.h"
#include "platform/draw_device.h"
#include "platform/native_window.h"
#include "res/asset_manager.h"
#include "script/lang/lua.h"

namespace {

// Headless 320 by 240 window, display and renderer set up once, so that every run can draw.
struct World {
  World() {
    SetAssetManager(&assets);
    data.headless = true;
    data.mainWindow = platform::CreateHeadlessWindow("fuzz", 320, 240);
    display = std::make_unique<TDisplay>(data);
    display->SetDisplay(320, 240, false, true);
    TRenderer::Get().SetDisplay(display.get());
    TLuaParticleSystem::UseFixedSeed(true);
  }
  TAssetManager assets;
  TPlatformData data;
  std::unique_ptr<TDisplay> display;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first call and kept for the rest of the process.
  static World world;
  // Effect text only (a name with ".lua" would be read as a file).
  std::string text(reinterpret_cast<const char*>(data), size);
  // Each ".lua" becomes "_lua" (for example "a.lua" becomes "a_lua"), so the search that resumes
  // at the same place no longer matches there.
  for (size_t at = text.find(".lua"); at != std::string::npos; at = text.find(".lua", at)) text[at] = '_';
  TLuaParticleSystem system;
  system.AddParameter("dLocus", std::make_shared<TEmitterLocus>());
  system.AddParameter("dUp", std::make_shared<TEmitterUp>());
  // Memory and step limits of 32u << 20 and 20000 are placed on the Lua state before loading, and
  // placed again before each update.
  lua_setlimits(system.GetState(), 32u << 20, 20000);
  system.Load(text);
  for (int i = 0; i < 3; ++i) {
    lua_setlimits(system.GetState(), 32u << 20, 20000);
    system.Update(16);
  }
  TRenderer& r = TRenderer::Get();
  // Draws only when both begin calls succeed; each end call pairs with its begin.
  if (r.BeginDraw(true)) {
    if (r.Begin2d()) {
      system.Draw({0, 0});
      r.End2d();
    }
    r.EndDraw(false);
  }
  return 0;
}
