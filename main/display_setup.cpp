/*
 * Opens the game's display and takes it down again. The constructor registers the image loaders,
 * builds a TDisplay from the platform data, gives it to the renderer singleton, wraps it as the
 * window tree's renderer and starts a cursor thread. The destructor stops that thread first, then
 * detaches each piece before the display itself is freed.
 */
#include "main/display_setup.h"

#include "app/cursor_thread.h"
#include "app/platform.h"
#include "app/platform_data.h"
#include "app/replay.h"
#include "gfx/animated_texture.h"
#include "gfx/best_texture_ref.h"
#include "gfx/display.h"
#include "gfx/geometry.h"
#include "gfx/renderer.h"
#include "gfx/screenshot.h"
#include "gfx/text/screen/debug_overlay.h"
#include "gfx/texture.h"
#include "ui/window_manager.h"
#include "ui/renderer_window_renderer.h"
#include "ui/window_renderer.h"

TEngineDisplay::TEngineDisplay(TPlatform& platform, TWindowManager* windowManager, int width, int height,
                               bool fullScreen)
    : platform_(platform) {
  TPlatformData& data = *platform.Data();
  TTexture::RegisterLoaders();
  TAnimatedTexture::RegisterLoaders();
  display_ = std::make_unique<TDisplay>(data);
  display_->ReadDisplaySettings();
  display_->InstallHooks();
  if (windowManager) {
    display_->redrawAll = [windowManager] { windowManager->Invalidate(); };
    display_->presentationSuppressed = [windowManager] { return windowManager->DrawingSuspended(); };
  }
  TRenderer::Get().SetDisplay(display_.get());
  InstallDebugOverlay(TRenderer::Get());
  display_->SetDisplay(width, height, fullScreen);
  windowRenderer_ = std::make_unique<TRendererWindowRenderer>(*display_);
  SetWindowRenderer(windowRenderer_.get());
  if (data.replay) data.replay->screenshot = [](const std::string& path) { return WriteScreenshot(path); };
  TDisplay* display = display_.get();
  // Both lambdas hold raw pointers, so the destructor stops this thread before anything they reach
  // is freed.
  cursorThread_ = std::make_unique<TCursorThread>(
      [display, windowManager] {
        return !(windowManager && windowManager->DrawingSuspended()) && display->DrawsSoftwareCursor();
      },
      [display] { display->UpdateCursor(); });
}

TEngineDisplay::~TEngineDisplay() {
  cursorThread_.reset();
  ResetBestRefs();
  TPlatformData& data = *platform_.Data();
  if (data.replay) data.replay->screenshot = nullptr;
  SetWindowRenderer(nullptr);
  windowRenderer_.reset();
  // The renderer was handed display_.get(), so it is destroyed before display_ is reset.
  TRenderer::Destroy();
  // The platform data outlives this object, so these hooks are cleared before the display goes.
  data.hooks.displayHealthy = nullptr;
  data.hooks.displayLost = nullptr;
  data.hooks.restoreDisplay = nullptr;
  data.hooks.displayDeactivated = nullptr;
  display_.reset();
}
