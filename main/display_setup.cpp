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
#include "ui/window_renderer.h"

// Draws the window tree through the renderer: one renderer frame per window
// frame, the window clip as the renderer's clip rectangle.
class TEngineDisplay::WindowRenderer : public TWindowRenderer {
 public:
  explicit WindowRenderer(TDisplay& display) : display_(display) {}

  bool IsReady() override { return display_.IsReady(); }

  bool BeginFrame() override {
    TRenderer& r = TRenderer::Get();
    if (!r.BeginDraw(true)) return false;
    if (!r.Begin2d()) {
      r.EndDraw(false);
      return false;
    }
    clip_ = {0, 0, display_.Width(), display_.Height()};
    clipPushed_ = false;
    return true;
  }

  void EndFrame() override {
    TRenderer& r = TRenderer::Get();
    if (clipPushed_) r.PopClipRect();
    clipPushed_ = false;
    r.End2d();
    r.EndDraw(true);
  }

  TWindowRect GetClipRect() override { return clip_; }

  void SetClipRect(const TWindowRect& rect) override {
    TRenderer& r = TRenderer::Get();
    if (clipPushed_) r.PopClipRect();
    r.PushClipRect(TRect{rect.left, rect.top, rect.right, rect.bottom});
    clipPushed_ = true;
    clip_ = rect;
  }

  TWindowPoint GetOrigin() override { return origin_; }
  void SetOrigin(TWindowPoint origin) override { origin_ = origin; }

  void FillRect(const TWindowRect& rect, float r, float g, float b, float a) override {
    TRenderer::Get().FillRect(TRect{rect.left, rect.top, rect.right, rect.bottom}, TColor{r, g, b, a});
  }

 private:
  TDisplay& display_;
  TWindowRect clip_;
  TWindowPoint origin_;
  bool clipPushed_ = false;
};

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
  windowRenderer_ = std::make_unique<WindowRenderer>(*display_);
  SetWindowRenderer(windowRenderer_.get());
  if (data.replay) data.replay->screenshot = [](const std::string& path) { return WriteScreenshot(path); };
  TDisplay* display = display_.get();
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
  TRenderer::Destroy();
  data.hooks.displayHealthy = nullptr;
  data.hooks.displayLost = nullptr;
  data.hooks.restoreDisplay = nullptr;
  data.hooks.displayDeactivated = nullptr;
  display_.reset();
}
