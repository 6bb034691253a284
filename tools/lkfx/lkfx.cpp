// lkfx EFFECT [--ms N] [--steps N] [--dump] [--png OUT]
//
// Loads a particle effect (a ".lua" file under an "assets" folder, or any
// other effect file, whose folder is then indexed on its own) on the
// fixed random seed, advances it `steps` times by `ms` milliseconds and
// prints the live particle count after each step. --dump first prints the
// member layout and both compiled streams (class names and argument
// sizes); --png draws the last frame (800 × 600, black) into OUT. A load
// failure exits with 1 and the reason; bad options with 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/log.h"
#include "app/platform_data.h"
#include "app/settings.h"
#include "gfx/animated_texture.h"
#include "gfx/display.h"
#include "gfx/image_codec.h"
#include "gfx/particles/lua_particle_system.h"
#include "gfx/particles/particle_renderer.h"
#include "gfx/renderer.h"
#include "gfx/texture.h"
#include "platform/draw_device.h"
#include "platform/native_window.h"
#include "res/asset_manager.h"
#include "res/file_system.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: lkfx EFFECT [--ms N] [--steps N] [--dump] [--png OUT]\n");
  return 2;
}

void DumpStream(const char* title, const TLuaParticleSystem& s, const std::vector<TStreamEntry>& stream) {
  std::printf("%s (%zu entries)\n", title, stream.size());
  for (size_t i = 0; i < stream.size(); ++i) {
    const TStreamEntry& e = stream[i];
    std::printf("  %3zu %s(", i, e.function->GetClassName());
    if (auto* get = dynamic_cast<const FGetParticleParam*>(e.function.get()))
      std::printf("base %d, size %d", get->Base(), get->Size());
    const uint8_t* sizes = s.ArgSizes(e);
    for (int a = 0; a < e.argCount; ++a) std::printf(a ? ", %d" : "%d", sizes[a]);
    std::printf(")\n");
  }
}

bool WritePng(const platform::Surface& frame, const std::string& path) {
  std::string png;
  if (!EncodePng(frame.Pixels(), frame.Width(), frame.Height(), frame.Pitch(), false, png)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(png.data(), std::streamsize(png.size()));
  return out.good();
}

}  // namespace

int main(int argc, char** argv) {
  std::string effect, png;
  int ms = 16, steps = 60;
  bool dump = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--ms" && i + 1 < argc) ms = std::atoi(argv[++i]);
    else if (a == "--steps" && i + 1 < argc) steps = std::atoi(argv[++i]);
    else if (a == "--dump") dump = true;
    else if (a == "--png" && i + 1 < argc) png = argv[++i];
    else if (!a.empty() && a[0] != '-' && effect.empty()) effect = a;
    else return Usage();
  }
  if (effect.empty() || ms < 0 || steps < 0) return Usage();
  if (!png.empty()) png = std::filesystem::absolute(png).string();

  // The virtual files: the "assets" folder holding the effect, else the
  // effect's own folder.
  std::filesystem::path path = std::filesystem::absolute(effect).lexically_normal();
  std::string full = path.generic_string();
  // Files are indexed from the current directory: move next to the folder.
  std::string folder, name;
  size_t at = full.rfind("/assets/");
  std::error_code ec;
  if (at != std::string::npos) {
    std::filesystem::current_path(full.substr(0, at), ec);
    folder = "assets";
    name = full.substr(at + 8);
  } else {
    std::filesystem::current_path(path.parent_path().parent_path(), ec);
    folder = path.parent_path().filename().string();
    name = folder + "/" + path.filename().string();
  }
  if (ec) {
    std::fprintf(stderr, "lkfx: %s: %s\n", effect.c_str(), ec.message().c_str());
    return 1;
  }
  ResetFileSystem();
  AddDirectory(folder, "");
  TAssetManager assets;
  SetAssetManager(&assets);
  TTexture::RegisterLoaders();
  TAnimatedTexture::RegisterLoaders();

  TPlatformData data;
  data.headless = true;
  std::unique_ptr<TDisplay> display;
  if (!png.empty()) {
    data.mainWindow = platform::CreateHeadlessWindow("lkfx", 800, 600);
    display = std::make_unique<TDisplay>(data);
    display->SetDisplay(800, 600, false, true);
    if (!display->Device()) {
      std::fprintf(stderr, "lkfx: no display to draw on\n");
      return 1;
    }
  }

  // The effect's reports (script errors, fDebug) go to standard error.
  AddLogListener([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  TLuaParticleSystem::UseFixedSeed(true);
  // As the game's settings have it: particles show their frames of an
  // animated sheet.
  SetSetting("animatedparticles", "1");
  int status = 0;
  {
    TLuaParticleSystem system;
    auto locus = std::make_shared<TEmitterLocus>();
    locus->Set(400, 300);
    system.AddParameter("dLocus", locus);
    system.AddParameter("dUp", std::make_shared<TEmitterUp>());
    if (!system.Load(name)) {
      std::fprintf(stderr, "lkfx: %s does not load\n", effect.c_str());
      return 1;
    }
    if (dump) {
      std::printf("layout:");
      for (uint8_t s : system.Layout()) std::printf(" %d", s);
      std::printf(" (stride %d floats)\npool: %d particles\n", system.Stride(), system.Pool().Capacity());
      DumpStream("init stream", system, system.InitStream());
      DumpStream("anim stream", system, system.AnimStream());
    }
    for (int i = 0; i < steps; ++i) {
      system.Update(float(ms));
      std::printf("step %d: %d live%s\n", i + 1, system.ParticleCount(), system.IsDone() ? " (done)" : "");
    }
    if (display) {
      TRenderer& r = TRenderer::Get();
      r.SetDisplay(display.get());
      if (r.BeginDraw(true) && r.Begin2d()) {
        platform::Surface& back = display->Device()->BackBuffer();
        back.Fill({0, 0, back.Width(), back.Height()}, 0xFF000000u);
        system.Draw({0, 0});
        r.End2d();
        r.EndDraw(false);
        if (!WritePng(back, png)) {
          std::fprintf(stderr, "lkfx: cannot write %s\n", png.c_str());
          status = 1;
        }
      } else {
        std::fprintf(stderr, "lkfx: the frame could not be drawn\n");
        status = 1;
      }
    }
  }
  TRenderer::Destroy();
  display.reset();
  SetAssetManager(nullptr);
  return status;
}
