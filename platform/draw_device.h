#pragma once
// The drawing device: the software rasterizer's back buffer, surfaces,
// render state and frame bracket, presented through SDL2 (or kept in memory
// when headless). It can be told to fail on purpose (DeviceFaults) so that
// the display's fallback and recovery paths can be exercised.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/raster_pipeline.h"
#include "platform/raster_surface.h"

namespace platform {

class NativeWindow;
class Presenter;

enum class DeviceStatus {
  kOk,
  kLost,              // the device must be restored before it draws again
  kWrongMode,         // the display mode changed under the device
  kOutOfVideoMemory,  // a surface did not fit
  kFailed,            // anything else
};
const char* DeviceStatusText(DeviceStatus s);
// The error code reported with a status in log lines.
uint32_t DeviceStatusCode(DeviceStatus s);

// Failures on request, for tests. Counters count down on each use; -1 means
// "every time".
struct DeviceFaults {
  int failWindowedOpen = 0;
  int failFullScreenOpen = 0;
  bool noHardwareCursor = false;  // the window cannot show cursor images
  int outOfVideoMemory = 0;  // surface creations that answer out of memory
  bool lost = false;         // device reports itself lost (BeginScene, TestCooperativeLevel)
  bool wrongMode = false;    // TestCooperativeLevel answers wrong mode
  int desktopWidth = 0, desktopHeight = 0, desktopBits = 0;  // override when > 0
  std::string adapterDescription;                              // override when not empty
};
DeviceFaults& Faults();
void ResetFaults();
// Uses one count of a fault counter; true when the fault fires.
bool TakeFault(int& counter);

struct DesktopInfo {
  int width = 1920, height = 1080, bits = 32;
};
// The desktop of the window's display (a fixed 1920 × 1080 × 32 desktop
// without a display), with any fault overrides applied.
DesktopInfo QueryDesktop(NativeWindow* window);
// Fills `out` from the SDL display the window is on (sdl_presenter.cpp).
void QueryDesktopOfWindow(NativeWindow* window, DesktopInfo& out);

// Bytes of all device surfaces alive, and the most there ever were.
size_t SurfaceBytesInUse();
size_t SurfaceBytesPeak();

class DrawDevice {
 public:
  // Opens a device for `window` (headless windows get no presentation):
  // the back buffer is width × height, 32-bit (X8R8G8B8) or 16-bit (R5G6B5)
  // by `bitDepth`; full screen uses the desktop's mode and scales.
  static std::unique_ptr<DrawDevice> Open(NativeWindow* window, bool fullScreen, int width, int height,
                                          int bitDepth, DeviceStatus& status, std::string& error);
  ~DrawDevice();
  DrawDevice(const DrawDevice&) = delete;
  DrawDevice& operator=(const DrawDevice&) = delete;

  int Width() const { return back_->Width(); }
  int Height() const { return back_->Height(); }
  int BitDepth() const { return BitsPerPixel(back_->Format()); }
  bool FullScreen() const { return fullScreen_; }
  PixelFormat DisplayFormat() const { return back_->Format(); }
  std::string AdapterDescription() const;
  int RefreshRate() const { return refreshRate_; }
  int MaxTextureSize() const { return 4096; }

  Surface& BackBuffer() { return *back_; }
  // The last frame presented, cursor included.
  const Surface& FrontBuffer() const { return *front_; }
  // The last frame presented without the cursor; false before the first.
  bool HasFrame() const { return hasFrame_; }
  const Surface& LastFrame() const { return *frame_; }

  // A surface counted against video memory; null with `status` set when it
  // cannot be made (out of video memory on request, or absurd sizes).
  std::shared_ptr<Surface> CreateSurface(int width, int height, PixelFormat format, DeviceStatus& status);

  // Whether the device may be used; clears a lost state that the faults no
  // longer hold.
  DeviceStatus TestCooperativeLevel();
  void MarkLost() { lost_ = true; }
  bool IsLost() const { return lost_; }

  DeviceStatus BeginScene();
  DeviceStatus EndScene();
  bool InScene() const { return inScene_; }

  // Drawing state and calls.
  RasterState& State() { return state_; }
  DeviceStatus Draw(int primitive, const RasterVertex* vertices, int count, const uint16_t* indices = nullptr,
                    int indexCount = 0);
  // Fills a rectangle of the back buffer (or of `target`) without blending.
  void ColorFill(Surface* target, const RasterRect& r, uint32_t argb);

  // Shows the back buffer: copies it to the front buffer, draws the cursor
  // there (unless the window shows it) and hands it to the window.
  DeviceStatus Present();
  // Redraws the front buffer from the last presented frame with the cursor
  // at its current position, without showing it; false without a frame.
  // Callable from any thread under the caller's lock (the cursor refresh).
  bool ComposeCursor();
  // Hands the front buffer to the window again (message thread only).
  bool PresentFront();
  void SetVSync(bool on);

  // The cursor image. A real window shows it as the system's pointer image
  // when it can, so it moves independently of frames; otherwise (and
  // without a window) it is drawn over presented frames at the pointer.
  void SetCursor(std::shared_ptr<const Surface> image, int hotX, int hotY);
  void ShowCursor(bool on);
  bool CursorVisible() const { return cursorVisible_; }
  // Whether presented frames carry the cursor on a real window, so that
  // the cursor only follows the pointer when someone refreshes it.
  bool DrawsSoftwareCursor() const { return presenter_ && cursor_ && !hardwareCursor_; }
  // Replaces how frames reach the window (a recording presenter in tests).
  void SetPresenter(std::unique_ptr<Presenter> presenter);
  void SetCursorPosition(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
  }
  // Whether the front buffer shows the cursor elsewhere (or shown/hidden
  // otherwise) than it now is.
  bool CursorStale() const {
    return composedX_ != cursorX_.load() || composedY_ != cursorY_.load() || composedVisible_ != cursorVisible_;
  }

  // Maps window pixels to back-buffer pixels (the window shows the back
  // buffer scaled to fit and centred). Any thread: it uses the place the
  // frame was last shown at, measured on the message thread.
  void WindowToBackBuffer(int& x, int& y) const;

 private:
  DrawDevice() = default;
  NativeWindow* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<Surface> back_, frame_, front_;
  bool hasFrame_ = false;
  // Front buffer := last frame + the drawn cursor at the pointer.
  void DrawFront();
  // Asks the presenter where frames are shown; message thread only.
  void MeasureTarget();
  mutable std::mutex targetLock_;
  RasterRect target_{};  // where the window shows frames; empty: unknown
  RasterState state_;
  bool fullScreen_ = false;
  bool lost_ = false;
  bool inScene_ = false;
  bool vsync_ = false;
  int refreshRate_ = 60;
  std::shared_ptr<const Surface> cursor_;
  bool hardwareCursor_ = false;
  int cursorHotX_ = 0, cursorHotY_ = 0;
  std::atomic<int> cursorX_{0}, cursorY_{0};
  bool cursorVisible_ = true;
  int composedX_ = 0, composedY_ = 0;
  bool composedVisible_ = false;
};

// Presentation of frames in a real window.
class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual bool Present(const Surface& frame) = 0;
  virtual void SetVSync(bool on) = 0;
  virtual int RefreshRate() const = 0;
  // The rectangle of the window the frame is shown in. Asks the window
  // system, so only the message thread calls it.
  virtual RasterRect Target() const = 0;
  // Makes `image` the window's pointer image with its hotspot; false when
  // the window cannot show it (frames then carry the cursor). Null `image`
  // gives the pointer back to the system.
  virtual bool SetCursor(const Surface* image, int hotX, int hotY) = 0;
  virtual void ShowCursor(bool on) = 0;
};
// Null with `error` when the window has no SDL window or SDL refuses.
std::unique_ptr<Presenter> CreateSdlPresenter(NativeWindow* window, int width, int height, bool fullScreen,
                                              std::string& error);

}  // namespace platform
