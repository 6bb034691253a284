/*
 * Software drawing device that rasterizes into a back buffer with alpha. Present copies the back
 * buffer to a frame surface, composes the front buffer from that frame plus any drawn cursor, and
 * hands it to the SDL presenter when there is one. A global DeviceFaults record, read at open,
 * surface creation, the scene bracket and presentation, lets tests force failures. Global atomic
 * counters track the bytes of device surfaces. The lost state is cleared only by
 * TestCooperativeLevel once the lost fault is off.
 */
#include "platform/draw_device.h"

#include <algorithm>
#include <cstring>

#include "platform/native_window.h"

namespace platform {
namespace {

DeviceFaults gFaults;
std::atomic<size_t> gBytes{0}, gPeak{0};

void Count(size_t bytes) {
  // fetch_add returns the old total, so the bytes are added again to get the new one.
  size_t now = gBytes.fetch_add(bytes) + bytes;
  size_t peak = gPeak.load();
  // Raises the peak only when the new total is higher; a failed exchange reloads `peak` and
  // retries.
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
}

// Largest side of any surface: keeps absurd requests from exhausting memory.
constexpr int kMaxSurfaceSide = 8192;

}  // namespace

DeviceFaults& Faults() { return gFaults; }
void ResetFaults() { gFaults = DeviceFaults(); }

bool TakeFault(int& counter) {
  // Zero is off; a negative counter is never decremented, so it fires every time; a counter of 2
  // fires twice.
  if (counter == 0) return false;
  if (counter > 0) --counter;
  return true;
}

const char* DeviceStatusText(DeviceStatus s) {
  switch (s) {
    case DeviceStatus::kOk: return "OK";
    case DeviceStatus::kLost: return "SURFACELOST";
    case DeviceStatus::kWrongMode: return "WRONGMODE";
    case DeviceStatus::kOutOfVideoMemory: return "OUTOFVIDEOMEMORY";
    case DeviceStatus::kFailed: return "GENERIC";
  }
  return "GENERIC";
}

uint32_t DeviceStatusCode(DeviceStatus s) {
  // The codes the Windows device used for the same answers.
  switch (s) {
    case DeviceStatus::kOk: return 0;
    case DeviceStatus::kLost: return 0x887601C2u;
    case DeviceStatus::kWrongMode: return 0x8876024Bu;
    case DeviceStatus::kOutOfVideoMemory: return 0x8876017Cu;
    case DeviceStatus::kFailed: return 0x80004005u;
  }
  return 0x80004005u;
}

DesktopInfo QueryDesktop(NativeWindow* window) {
  DesktopInfo d;
  // With no window, or a headless one, the 1920 × 1080 × 32 defaults stand before the overrides.
  if (window && !window->IsHeadless()) QueryDesktopOfWindow(window, d);
  if (gFaults.desktopWidth > 0) d.width = gFaults.desktopWidth;
  if (gFaults.desktopHeight > 0) d.height = gFaults.desktopHeight;
  if (gFaults.desktopBits > 0) d.bits = gFaults.desktopBits;
  return d;
}

size_t SurfaceBytesInUse() { return gBytes.load(); }
size_t SurfaceBytesPeak() { return gPeak.load(); }

std::unique_ptr<DrawDevice> DrawDevice::Open(NativeWindow* window, bool fullScreen, int width, int height,
                                             int bitDepth, DeviceStatus& status, std::string& error) {
  // Each early return leaves `status` at kFailed; only full success sets kOk.
  status = DeviceStatus::kFailed;
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
    error = "bad back buffer size";
    return nullptr;
  }
  // The mode picks the counter, and a firing fault uses up one count.
  if (TakeFault(fullScreen ? gFaults.failFullScreenOpen : gFaults.failWindowedOpen)) {
    error = fullScreen ? "full-screen mode refused (fault injection)" : "windowed mode refused (fault injection)";
    return nullptr;
  }
  std::unique_ptr<DrawDevice> d(new DrawDevice());
  d->window_ = window;
  d->fullScreen_ = fullScreen;
  PixelFormat f = bitDepth <= 16 ? PixelFormat::kRGB565 : PixelFormat::kXRGB8888;
  // The back buffer keeps an alpha channel for coverage render targets;
  // what is presented is reduced to the display format.
  d->back_ = std::make_unique<Surface>(width, height, bitDepth <= 16 ? PixelFormat::kARGB4444 : PixelFormat::kARGB8888);
  d->front_ = std::make_unique<Surface>(width, height, f);
  d->frame_ = std::make_unique<Surface>(width, height, f);
  // Both buffers start opaque black.
  d->back_->Fill(d->back_->Bounds(), 0xFF000000u);
  d->front_->Fill(d->front_->Bounds(), 0xFF000000u);
  d->state_.clip = d->back_->Bounds();
  // A headless window only records the mode, so its state follows the
  // display's as a real window's does.
  if (window && !window->SetFullScreen(fullScreen) && fullScreen) {
    error = "the window cannot go full screen";
    return nullptr;
  }
  if (window && !window->IsHeadless()) {
    d->presenter_ = CreateSdlPresenter(window, width, height, fullScreen, error);
    // `error` is set by CreateSdlPresenter.
    if (!d->presenter_) return nullptr;
    d->refreshRate_ = d->presenter_->RefreshRate();
    // Measuring now lets WindowToBackBuffer map pointer positions before the first Present.
    d->MeasureTarget();
  }
  status = DeviceStatus::kOk;
  return d;
}

DrawDevice::~DrawDevice() = default;

std::string DrawDevice::AdapterDescription() const {
  if (!gFaults.adapterDescription.empty()) return gFaults.adapterDescription;
  return "Lanternkit software rasterizer";
}

std::shared_ptr<Surface> DrawDevice::CreateSurface(int width, int height, PixelFormat format, DeviceStatus& status) {
  if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) {
    status = DeviceStatus::kFailed;
    return nullptr;
  }
  if (TakeFault(gFaults.outOfVideoMemory)) {
    status = DeviceStatus::kOutOfVideoMemory;
    return nullptr;
  }
  auto* s = new Surface(width, height, format);
  size_t bytes = s->Bytes();
  Count(bytes);
  status = DeviceStatus::kOk;
  // The deleter subtracts the byte count captured at creation; the peak is never lowered.
  return std::shared_ptr<Surface>(s, [bytes](Surface* p) {
    gBytes.fetch_sub(bytes);
    delete p;
  });
}

DeviceStatus DrawDevice::TestCooperativeLevel() {
  // The wrong-mode fault takes precedence over a lost device.
  if (gFaults.wrongMode) return DeviceStatus::kWrongMode;
  if (gFaults.lost) {
    lost_ = true;
    return DeviceStatus::kLost;
  }
  lost_ = false;
  return DeviceStatus::kOk;
}

DeviceStatus DrawDevice::BeginScene() {
  if (gFaults.lost) lost_ = true;
  if (lost_) return DeviceStatus::kLost;
  inScene_ = true;
  return DeviceStatus::kOk;
}

DeviceStatus DrawDevice::EndScene() {
  bool was = inScene_;
  inScene_ = false;
  if (lost_ || gFaults.lost) return DeviceStatus::kLost;
  // EndScene without a BeginScene answers kFailed, and a lost device takes precedence over both.
  return was ? DeviceStatus::kOk : DeviceStatus::kFailed;
}

DeviceStatus DrawDevice::Draw(int primitive, const RasterVertex* vertices, int count, const uint16_t* indices,
                              int indexCount) {
  if (lost_) return DeviceStatus::kLost;
  RasterPrimitives(*back_, state_, primitive, vertices, count, indices, indexCount);
  return DeviceStatus::kOk;
}

void DrawDevice::ColorFill(Surface* target, const RasterRect& r, uint32_t argb) {
  (target ? *target : *back_).Fill(r, argb);
}

DeviceStatus DrawDevice::Present() {
  if (lost_ || gFaults.lost) {
    lost_ = true;
    return DeviceStatus::kLost;
  }
  // `frame_` keeps the cursorless copy, so ComposeCursor can move the cursor without a new frame.
  CopyPixels(*back_, back_->Bounds(), *frame_, 0, 0);
  hasFrame_ = true;
  DrawFront();
  return PresentFront() ? DeviceStatus::kOk : DeviceStatus::kFailed;
}

bool DrawDevice::ComposeCursor() {
  if (!hasFrame_ || lost_) return false;
  DrawFront();
  return true;
}

bool DrawDevice::PresentFront() {
  if (!hasFrame_ || lost_) return false;
  // Headless devices have nothing to show, which counts as success.
  if (!presenter_) return true;
  MeasureTarget();
  return presenter_->Present(*front_);
}

void DrawDevice::MeasureTarget() {
  RasterRect t = presenter_ ? presenter_->Target() : RasterRect{};
  // Locked because WindowToBackBuffer reads the target from other threads.
  std::lock_guard<std::mutex> hold(targetLock_);
  target_ = t;
}

void DrawDevice::DrawFront() {
  // Records what was composed, for CursorStale to compare against.
  composedX_ = cursorX_.load();
  composedY_ = cursorY_.load();
  composedVisible_ = cursorVisible_;
  CopyPixels(*frame_, frame_->Bounds(), *front_, 0, 0);
  if (cursor_ && cursorVisible_ && !hardwareCursor_) {
    RasterState st;
    st.texture = cursor_.get();
    st.bilinear = false;
    st.clip = front_->Bounds();
    // The image's top-left is the pointer minus the hotspot: pointer (100, 50) with hotspot (4, 4)
    // draws at (96, 46).
    float x = float(composedX_ - cursorHotX_), y = float(composedY_ - cursorHotY_);
    float w = float(cursor_->Width()), h = float(cursor_->Height());
    RasterVertex v[4];
    v[0].x = x, v[0].y = y, v[0].u = 0, v[0].v = 0;
    v[1].x = x + w, v[1].y = y, v[1].u = 1, v[1].v = 0;
    v[2].x = x + w, v[2].y = y + h, v[2].u = 1, v[2].v = 1;
    v[3].x = x, v[3].y = y + h, v[3].u = 0, v[3].v = 1;
    RasterPrimitives(*front_, st, kRasterTriangleFan, v, 4);
    front_->Quantize();
  }
}

void DrawDevice::SetVSync(bool on) {
  vsync_ = on;
  // The request is kept, but vsync reaches the presenter only in full screen.
  if (presenter_) presenter_->SetVSync(on && fullScreen_);
}

void DrawDevice::SetCursor(std::shared_ptr<const Surface> image, int hotX, int hotY) {
  cursor_ = std::move(image);
  cursorHotX_ = hotX;
  cursorHotY_ = hotY;
  // Drawn cursor unless a presenter accepts the image below.
  hardwareCursor_ = false;
  if (!presenter_) return;
  // The noHardwareCursor fault forces the drawn cursor.
  if (cursor_ && !gFaults.noHardwareCursor)
    hardwareCursor_ = presenter_->SetCursor(cursor_.get(), hotX, hotY);
  else
    presenter_->SetCursor(nullptr, 0, 0);
  // Visibility is reapplied because the choice between hardware and drawn cursor may have changed.
  ShowCursor(cursorVisible_);
}

void DrawDevice::ShowCursor(bool on) {
  cursorVisible_ = on;
  // Without an image of ours the system's pointer stays; with a drawn
  // cursor the system's pointer is hidden over the window.
  if (presenter_) presenter_->ShowCursor(on && (hardwareCursor_ || !cursor_));
}

void DrawDevice::SetPresenter(std::unique_ptr<Presenter> presenter) {
  presenter_ = std::move(presenter);
  if (presenter_) refreshRate_ = presenter_->RefreshRate();
  MeasureTarget();
  // Installs the current cursor on the new presenter.
  SetCursor(cursor_, cursorHotX_, cursorHotY_);
}

void DrawDevice::WindowToBackBuffer(int& x, int& y) const {
  RasterRect t;
  {
    std::lock_guard<std::mutex> hold(targetLock_);
    t = target_;
  }
  // While the target is unknown, coordinates pass through unchanged.
  if (t.Width() <= 0 || t.Height() <= 0) return;
  // With target left 160 and width 1600 over an 800-pixel back buffer, x = 960 maps to (960 - 160)
  // × 800 / 1600 = 400; 64-bit math avoids overflow.
  x = int((int64_t(x) - t.left) * Width() / t.Width());
  y = int((int64_t(y) - t.top) * Height() / t.Height());
}

}  // namespace platform
