/*
 * Builds the debug overlay's text and hooks a text box into the renderer's overlay callback.
 * DebugOverlayText formats the frame rate, the memory counters and three numeric settings into
 * markup with line breaks and tab stops. InstallDebugOverlay stores a lambda in the renderer; each
 * time the renderer runs it, the lambda refreshes the box's text and draws it through a
 * short-lived TRendererTextTarget.
 */
#include "gfx/text/screen/debug_overlay.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/log.h"
#include "app/settings.h"
#include "gfx/renderer.h"
#include "gfx/text/font_cache.h"
#include "gfx/text/screen/renderer_text_target.h"
#include "gfx/text/text_box.h"

std::string DebugOverlayText(double fps) {
  // atoi yields 0 for a missing or non-numeric setting, so absent counters show as 0.
  auto setting = [](const char* key) { return std::atoi(GetSetting(key).c_str()); };
  char text[512];
  // snprintf cuts the text to 511 characters plus the terminator; byte values become kB by integer
  // division, so 1023 bytes show as 0kB.
  std::snprintf(text, sizeof text,
                "Lanternkit Version %d.%d.%d.%d<br>%f FPS<tab pos='150'>Sprites: %d<br>Mem: %dkB<tab "
                "pos='150'>TexMem: %dkB<br>MaxMem: %dkB<tab pos='150'>MaxTexMem: %dkB<br>",
                4, 0, 23, 1, fps, setting("current_sprite_count"), LogMemoryInUse() / 1024,
                setting("texture_ram_allocated") / 1024, LogMemoryPeak() / 1024,
                setting("max_texture_ram_allocated") / 1024);
  return text;
}

void InstallDebugOverlay(TRenderer& renderer) {
  // The mutable lambda holds its own copy of this pointer, so the box made on the first call is
  // kept for every later call.
  std::shared_ptr<TTextBox> box;  // made on first use
  TRenderer* r = &renderer;
  renderer.drawOverlayText = [box, r]() mutable {
    if (!box) {
      box = std::make_shared<TTextBox>();
      box->SetFont(kBuiltinFontName, 16, 0xFFFF0000);
      box->SetSize(512, 512);
      box->SetAlignment(0);
    }
    // SetText marks the box dirty only when the string differs, so layout runs again only when a
    // shown number changed.
    box->SetText(DebugOverlayText(r->Fps()));
    // The target flushes its batched spans in its destructor at the end of this scope, before the
    // hook returns.
    TRendererTextTarget target(*r);
    box->Draw(target, TTextDrawParams{});
  };
}
