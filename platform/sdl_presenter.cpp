// Presents the device's frames through an SDL2 streaming texture, scaled to
// fit the window with the aspect ratio kept.
#include <SDL.h>

#include <algorithm>

#include "platform/draw_device.h"
#include "platform/native_window.h"
#include "platform/sdl_window_access.h"

namespace platform {
namespace {

class SdlPresenter : public Presenter {
 public:
  SdlPresenter(SDL_Window* w, SDL_Renderer* r, SDL_Texture* t, int width, int height)
      : window_(w), renderer_(r), texture_(t), width_(width), height_(height) {}
  // The cursor is released first so SDL goes back to its default cursor before the freed one could
  // be used. Only the texture and renderer this presenter created are destroyed, not the window.
  ~SdlPresenter() override {
    ReleaseCursor();
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  bool SetCursor(const Surface* image, int hotX, int hotY) override {
    ReleaseCursor();
    // The old cursor is already released, so any failure from here on leaves the default cursor
    // showing.
    if (!image || image->Width() <= 0 || image->Height() <= 0) return false;
    // SDL copies the pixels into its cursor; the surface only borrows them.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image->Pixels()), image->Width(),
                                                        image->Height(), 32, image->Pitch() * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    // The hot spot must lie inside the image. For example, hotX 40 on a 32-wide image becomes 31.
    hotX = std::clamp(hotX, 0, image->Width() - 1);
    hotY = std::clamp(hotY, 0, image->Height() - 1);
    cursor_ = SDL_CreateColorCursor(s, hotX, hotY);
    SDL_FreeSurface(s);
    if (!cursor_) return false;
    SDL_SetCursor(cursor_);
    return true;
  }

  void ShowCursor(bool on) override { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

  bool Present(const Surface& frame) override {
    // The streaming texture keeps the size it was created with, so frames of any other size are
    // refused.
    if (frame.Width() != width_ || frame.Height() != height_) return false;
    if (SDL_UpdateTexture(texture_, nullptr, frame.Pixels(), frame.Pitch() * 4) != 0) return false;
    // Clearing to black paints the bars left around the fitted image.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    RasterRect t = Target();
    SDL_Rect dst{t.left, t.top, t.Width(), t.Height()};
    if (SDL_RenderCopy(renderer_, texture_, nullptr, &dst) != 0) return false;
    SDL_RenderPresent(renderer_);
    return true;
  }

  void SetVSync(bool on) override {
#if SDL_VERSION_ATLEAST(2, 0, 18)
    SDL_RenderSetVSync(renderer_, on ? 1 : 0);
#endif
  }

  int RefreshRate() const override {
    SDL_DisplayMode mode;
    int index = SDL_GetWindowDisplayIndex(window_);
    // Falls back to 60 when the display or its refresh rate is unknown.
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
  }

  RasterRect Target() const override {
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    int cw = 0, ch = 0;
    SDL_GetWindowSize(window_, &cw, &ch);
    if (ww <= 0 || wh <= 0) return {0, 0, width_, height_};
    // Fit, keeping the aspect ratio; in window (not output) pixels.
    double s = std::min(double(ww) / width_, double(wh) / height_);
    int w = int(width_ * s), h = int(height_ * s);
    int x = (ww - w) / 2, y = (wh - h) / 2;
    // kx and ky scale output pixels to window coordinates, since the two sizes can differ. For
    // example, a 2560-wide output in a 1280-wide window halves every x value.
    double kx = cw > 0 ? double(cw) / ww : 1.0, ky = ch > 0 ? double(ch) / wh : 1.0;
    return {int(x * kx), int(y * ky), int((x + w) * kx), int((y + h) * ky)};
  }

 private:
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  SDL_Cursor* cursor_ = nullptr;
  int width_, height_;

  void ReleaseCursor() {
    if (!cursor_) return;
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(cursor_);
    cursor_ = nullptr;
  }
};

}  // namespace

std::unique_ptr<Presenter> CreateSdlPresenter(NativeWindow* window, int width, int height, bool fullScreen,
                                              std::string& error) {
  SDL_Window* w = SdlWindowOf(window);
  if (!w) {
    error = "no SDL window";
    return nullptr;
  }
  // In windowed mode the window is sized to the frame. Full screen keeps the display's size, and
  // Target fits the frame inside it instead.
  if (!fullScreen) SDL_SetWindowSize(w, width, height);
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
  if (!r) {
    error = SDL_GetError();
    return nullptr;
  }
  // Set before the texture is created, since SDL reads the scale-quality hint at texture creation;
  // this makes the scaled copy in Present filtered linearly.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!t) {
    error = SDL_GetError();
    // No presenter owns the renderer yet, so it has to be destroyed here.
    SDL_DestroyRenderer(r);
    return nullptr;
  }
  return std::make_unique<SdlPresenter>(w, r, t, width, height);
}

void QueryDesktopOfWindow(NativeWindow* window, DesktopInfo& out) {
  SDL_Window* w = SdlWindowOf(window);
  SDL_DisplayMode mode;
  int index = w ? SDL_GetWindowDisplayIndex(w) : 0;
  // With no window, or an unknown display index, display 0 is queried. If the query fails, `out`
  // is left unchanged.
  if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) != 0) return;
  out.width = mode.w;
  out.height = mode.h;
  out.bits = int(SDL_BITSPERPIXEL(mode.format));
  // Formats that report fewer than 8 bits per pixel are reported as 32.
  if (out.bits < 8) out.bits = 32;
}

}  // namespace platform
