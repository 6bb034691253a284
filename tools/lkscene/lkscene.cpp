// lkscene GAMEDIR [SCENE...|--all] [--frames N] [--png OUT]
//
// Loads scenes of a game folder (the folder holding "quest/scenelist.lua",
// usually "assets") headless, as the game loads them by name, runs N logic
// steps of 16 ms (default 1) and prints every log line the load and the
// steps write. With --png it draws the last frame of each scene at
// 800 × 600 with the ground mesh, the actors' zones and walk-to points over
// it into OUT (for several scenes: OUT with "_SCENE" before its extension).
// --all loads every scene of the scene list. Exits 1 when a scene fails to
// load or a picture cannot be written, 2 on bad options.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/debug_flags.h"
#include "app/log.h"
#include "app/platform_data.h"
#include "app/settings.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "gfx/animated_texture.h"
#include "gfx/display.h"
#include "gfx/image_codec.h"
#include "gfx/renderer.h"
#include "gfx/texture.h"
#include "platform/draw_device.h"
#include "platform/native_window.h"
#include "res/asset_manager.h"
#include "res/file_system.h"
#include "script/script_code.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: lkscene GAMEDIR [SCENE...|--all] [--frames N] [--png OUT]\n");
  return 2;
}

bool WritePng(const platform::Surface& frame, const std::string& path) {
  std::string png;
  if (!EncodePng(frame.Pixels(), frame.Width(), frame.Height(), frame.Pitch(), false, png)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(png.data(), std::streamsize(png.size()));
  return out.good();
}

// OUT for one scene; OUT with "_SCENE" before the extension for several.
std::string PictureName(const std::string& out, const std::string& scene, bool several) {
  if (!several) return out;
  std::filesystem::path p(out);
  return (p.parent_path() / (p.stem().string() + "_" + scene + p.extension().string())).string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string gameDir, png;
  std::vector<std::string> scenes;
  bool all = false;
  int frames = 1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--all") all = true;
    else if (a == "--frames" && i + 1 < argc) frames = std::atoi(argv[++i]);
    else if (a == "--png" && i + 1 < argc) png = argv[++i];
    else if (!a.empty() && a[0] == '-') return Usage();
    else if (gameDir.empty()) gameDir = a;
    else scenes.push_back(a);
  }
  if (gameDir.empty() || frames < 0 || (all == !scenes.empty())) return Usage();
  if (!png.empty()) png = std::filesystem::absolute(png).string();

  // Files are indexed from the folder above the game folder, as the game
  // indexes its "assets" folder.
  std::filesystem::path dir = std::filesystem::absolute(gameDir).lexically_normal();
  if (dir.filename().empty()) dir = dir.parent_path();
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::fprintf(stderr, "lkscene: %s is not a folder\n", gameDir.c_str());
    return 1;
  }
  std::filesystem::current_path(dir.parent_path(), ec);
  if (ec) {
    std::fprintf(stderr, "lkscene: %s: %s\n", gameDir.c_str(), ec.message().c_str());
    return 1;
  }
  ResetFileSystem();
  AddDirectory(dir.filename().string(), "");
  TAssetManager assets;
  SetAssetManager(&assets);
  TTexture::RegisterLoaders();
  TAnimatedTexture::RegisterLoaders();
  RegisterScriptCodeLoader();

  TPlatformData data;
  data.headless = true;
  data.mainWindow = platform::CreateHeadlessWindow("lkscene", 800, 600);
  auto display = std::make_unique<TDisplay>(data);
  display->SetDisplay(800, 600, false, true);
  if (!display->Device()) {
    std::fprintf(stderr, "lkscene: no display to draw on\n");
    return 1;
  }
  TRenderer::Get().SetDisplay(display.get());

  // Every line the game would log goes to standard output.
  AddLogListener([](const std::string& line) { std::printf("%s\n", line.c_str()); });
  // The drawings of the ground mesh and the zones are the game's cheat-mode
  // marks.
  SetSetting("cheatmode", "1");
  SetDebugFlag('s', 1);
  SetDebugFlag('w', 1);

  int status = 0;
  {
    AnimationGameBindings animationBindings;
    RegisterSceneClasses();
    if (all)
      for (const SceneListEntry& e : SceneList()) scenes.push_back(e.scene);
    if (scenes.empty()) {
      std::fprintf(stderr, "lkscene: the scene list names no scene\n");
      status = 1;
    }
    for (const std::string& name : scenes) {
      std::printf("== %s\n", name.c_str());
      std::fflush(stdout);
      tScene scene;
      if (!scene.LoadSceneByName(name)) {
        std::fprintf(stderr, "lkscene: scene %s failed to load\n", name.c_str());
        status = 1;
        continue;
      }
      uint32_t now = 1000;
      for (int i = 0; i < frames; ++i) scene.Update(now += 16);
      if (png.empty()) continue;
      TRenderer& r = TRenderer::Get();
      std::string out = PictureName(png, name, scenes.size() > 1);
      if (r.BeginDraw(true) && r.Begin2d()) {
        platform::Surface& back = display->Device()->BackBuffer();
        back.Fill({0, 0, back.Width(), back.Height()}, 0xFF000000u);
        scene.Draw({0, 0});
        scene.DrawOverHud({0, 0});
        r.End2d();
        r.EndDraw(false);
        if (!WritePng(back, out)) {
          std::fprintf(stderr, "lkscene: cannot write %s\n", out.c_str());
          status = 1;
        }
      } else {
        std::fprintf(stderr, "lkscene: the frame of %s could not be drawn\n", name.c_str());
        status = 1;
      }
    }
  }
  std::fflush(stdout);
  TRenderer::Destroy();
  display.reset();
  SetAssetManager(nullptr);
  return status;
}
