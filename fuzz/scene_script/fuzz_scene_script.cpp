// Run: mkdir -p /tmp/scene-corpus && build-fuzz/bin/fuzz_scene_script -dict=fuzz/scene_script/scene_keys.dict -max_total_time=600 /tmp/scene-corpus fuzz/scene_script/seeds
//
// The input is a scene script in the walk demo's folder, so it can name the
// demo's pictures, meshes, zones and animations. It is loaded as the game
// loads a scene by name, stepped ten times at 16 ms, with a click and a
// pointer move between steps, and drawn once with the cheat-mode marks.
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/debug_flags.h"
#include "app/log.h"
#include "app/platform_data.h"
#include "app/settings.h"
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
#include "script/lang/lua.h"
#include "script/script_code.h"

namespace {

constexpr size_t kMemory = 32u << 20;
constexpr long kSteps = 20000;

lua_State* gState = nullptr;

void LimitState(lua_State* L) {
  gState = L;
  lua_setlimits(L, kMemory, kSteps);
}

const char kSceneList[] = "scenelist = { {'Fuzz', 'quest/walkdemo/', 'fuzzscene'} }\n"
                          "cursorlist = { { 'cursor', 'cursor/arrow', 1, 1 } }\n";

struct World {
  World() {
    if (chdir(LK_SOURCE_DIR) != 0) __builtin_trap();
    AddDirectory("assets", "");
    AddMemoryFile("quest/scenelist.lua", kSceneList, sizeof kSceneList - 1);
    SetAssetManager(&assets);
    TTexture::RegisterLoaders();
    TAnimatedTexture::RegisterLoaders();
    RegisterScriptCodeLoader();
    data.headless = true;
    data.mainWindow = platform::CreateHeadlessWindow("fuzz", 800, 600);
    display = std::make_unique<TDisplay>(data);
    display->SetDisplay(800, 600, false, true);
    TRenderer::Get().SetDisplay(display.get());
    SetSetting("cheatmode", "1");
    SetDebugFlag('s', 1);
    SetDebugFlag('t', 1);
    SetDebugFlag('w', 1);
    RegisterSceneClasses();
    SetSceneStateHook(&LimitState);
  }
  TAssetManager assets;
  TPlatformData data;
  std::unique_ptr<TDisplay> display;
  AnimationGameBindings animationBindings;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  std::string text(reinterpret_cast<const char*>(data), size);
  AddMemoryFile("quest/walkdemo/fuzzscene.lua", text.data(), text.size());
  {
    tScene scene;
    gState = nullptr;
    scene.LoadSceneByName("fuzzscene");
    uint32_t now = 1000;
    for (int i = 0; i < 10; ++i) {
      if (gState) lua_setlimits(gState, kMemory, kSteps);
      if (i == 3) scene.OnMouseMove({250, 250});
      if (i == 4) scene.OnMouseDown({470, 430});
      if (i == 5) scene.OnMouseUp({470, 430});
      scene.Update(now += 16);
      scene.UpdateCursor();
    }
    TRenderer& r = TRenderer::Get();
    if (r.BeginDraw(true)) {
      if (r.Begin2d()) {
        scene.Draw({0, 0});
        scene.DrawOverHud({0, 0});
        r.End2d();
      }
      r.EndDraw(false);
    }
  }
  AddMemoryFile("quest/walkdemo/fuzzscene.lua", nullptr, 0);
  return 0;
}
