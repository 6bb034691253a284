/*
 * Implements the lazily created renderer singleton, which turns drawing calls into vertex batches
 * for the display's software draw device. Calls nest in a fixed order: BeginDraw or
 * BeginRenderTarget opens a block, Begin2d or Begin3d opens a drawing state inside it, and
 * DrawVertices, DrawIndexedVertices and FillRect work only within it. The matching End calls close
 * them. Blend mode, viewport and the saved-viewport stack live on the display, while texture,
 * cull, filtering and the clip stack live here. Submit is the one path that copies this state into
 * the device before each draw.
 */
#include "gfx/renderer.h"

#include <algorithm>
#include <cstdlib>

#include "app/log.h"
#include "app/platform.h"
#include "app/platform_data.h"
#include "app/settings.h"
#include "gfx/display.h"
#include "gfx/texture.h"
#include "platform/draw_device.h"
#include "platform/raster_surface.h"
#include "platform/time.h"

namespace {
// Function-local static: Get creates the renderer on first use, and after Destroy the next Get
// builds a fresh one.
std::unique_ptr<TRenderer>& Instance() {
  static std::unique_ptr<TRenderer> r;
  return r;
}
}  // namespace

TRenderer& TRenderer::Get() {
  auto& r = Instance();
  if (!r) r.reset(new TRenderer());
  return *r;
}

void TRenderer::Destroy() { Instance().reset(); }

// Falls back to the global display when none was set on this renderer.
TDisplay* TRenderer::Display() const { return display_ ? display_ : TDisplay::Get(); }

bool TRenderer::DeviceReady() const {
  TDisplay* d = Display();
  return d && d->Device() && !d->broken;
}

bool TRenderer::BeginDraw(bool clear) {
  TDisplay* d = Display();
  // inDraw_ is true only if a display exists and its StartFrame succeeds.
  inDraw_ = d && d->StartFrame(clear);
  if (inDraw_) {
    // Every frame starts with normal blending, whatever the last one set.
    d->blendMode = kBlendNormal;
    ApplyClip();
  }
  return inDraw_;
}

void TRenderer::EndDraw(bool present) {
  if (frameEndHook) frameEndHook();
  frameTimes_[frameIndex_] = platform::TimeGetTime();
  // 15-slot ring of frame times; fps is recomputed once per full ring. Example: 500 ms from slot 0
  // to slot 14 gives 15000 / 500 = 30.
  frameIndex_ = (frameIndex_ + 1) % 15;
  if (frameIndex_ == 0) {
    uint32_t span = frameTimes_[14] - frameTimes_[0];
    if (span > 0) fps_ = 15000.0 / span;
  }
  if (OverlayShown() && inDraw_ && Begin2d()) {
    int x, y, w, h;
    GetViewport(x, y, w, h);
    FillRect({0, 0, 300, 64}, TColor{0, 0, 0, 1});
    if (drawOverlayText) drawOverlayText();
    End2d();
  }
  inDraw_ = false;
  inRenderTarget_ = false;
  TDisplay* d = Display();
  if (!d) return;
  // One-shot capture: the finished back buffer is copied into the capture texture with alpha
  // forced opaque, then the texture is released.
  if (captureTexture_ && d->Device()) {
    // The finished frame goes into the capture texture, opaque.
    auto* data = captureTexture_->Data();
    data->Clear();
    auto surface = captureTexture_->DeviceSurface();
    if (surface) {
      platform::Surface& back = d->Device()->BackBuffer();
      platform::CopyPixels(back, back.Bounds(), *surface, 0, 0);
      for (int yy = 0; yy < surface->Height(); ++yy)
        for (int xx = 0; xx < surface->Width(); ++xx) surface->Row(yy)[xx] |= 0xFF000000u;
    }
    captureTexture_.reset();
  }
  d->FinishFrame(present);
}

bool TRenderer::Begin2d() {
  if (in2d_) {
    Log("Begin2d called when already in Begin2d state");
    return false;
  }
  if (in3d_) {
    Log("Begin2d called when already in Begin3d state");
    return false;
  }
  if (!inDraw_ && !inRenderTarget_) {
    Log("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
    return false;
  }
  // Stays false when the device is missing or broken, so draws inside are refused.
  in2d_ = DeviceReady();
  return in2d_;
}

void TRenderer::End2d() {
  if (!in2d_) {
    Log("End2d called when not in Begin2d state");
    return;
  }
  if (!inDraw_ && !inRenderTarget_) Log("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
  // Clears the state even after the enclosing block has ended.
  in2d_ = false;
}

bool TRenderer::Begin3d() {
  if (in2d_) {
    Log("Begin3d called when already in Begin2d state");
    return false;
  }
  if (in3d_) {
    Log("Begin3d called when already in Begin3d state");
    return false;
  }
  if (!inDraw_ && !inRenderTarget_) {
    Log("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!");
    return false;
  }
  in3d_ = DeviceReady();
  return in3d_;
}

void TRenderer::End3d() {
  if (!in3d_) {
    Log("End3d called when not in Begin3d state");
    return;
  }
  if (!inDraw_ && !inRenderTarget_) Log("Calling End3d after EndDraw or EndRenderTarget!");
  in3d_ = false;
}

void TRenderer::Submit(const TVertex* v, int count, int primitive, int kind, const uint16_t* indices,
                       int indexCount) {
  TDisplay* d = Display();
  if (!d || !d->Device() || d->broken || !v || count <= 0) return;
  // Only 2D vertex kinds are drawn by the software device.
  if (kind != 1 && kind != 2 && kind != 3) return;
  platform::DrawDevice* dev = d->Device();
  platform::RasterState& st = dev->State();
  std::shared_ptr<platform::Surface> surface;
  if (currentTexture_) {
    surface = currentTexture_->DeviceSurface();
    // Nothing is drawn at all, not even untextured, when the bound texture has no device surface.
    if (!surface) return;  // a texture without a surface draws nothing
  }
  // The hook sees each batch before the device state is changed or the draw happens.
  if (submitHook)
    submitHook(currentTexture_, d->blendMode, bilinear_ ? 1 : 0, cullMode_, primitive, TVertexSet{kind, v, count},
               indices, indexCount);
  st.texture = surface.get();
  st.bilinear = bilinear_;
  // Cull mode 2 maps to clockwise and 3 to counter-clockwise; any other value disables culling.
  st.cull = cullMode_ == 2 ? platform::RasterCull::kClockwise
                           : (cullMode_ == 3 ? platform::RasterCull::kCounterClockwise : platform::RasterCull::kNone);
  st.blend = d->blendMode < 0 ? kBlendNormal : d->blendMode;
  // Coverage rasterising is on only inside a mode-4 render target, matching the unblending in
  // EndRenderTarget.
  st.coverage = inRenderTarget_ && renderTargetMode_ == 4;
  st.newSubtractive = d->newSubtractive;
  // Kind-3 vertices get no viewport or pixel offset; kinds 1 and 2 are shifted by the viewport's
  // top-left corner.
  if (kind == 3) {
    st.offsetX = 0;
    st.offsetY = 0;
  } else {
    st.offsetX = float(d->viewport.left) + d->pixelOffset;
    st.offsetY = float(d->viewport.top) + d->pixelOffset;
  }
  platform::DeviceStatus result = dev->Draw(primitive, v, count, indices, indexCount);
  // surface is released when Submit returns, so the raw pointer is cleared from the device state.
  st.texture = nullptr;
  // Out of video memory is passed to the display. Any other failure marks it broken, and later
  // draws then return early.
  if (result == platform::DeviceStatus::kOutOfVideoMemory) {
    Log("DrawVertices out of video memory");
    d->OutOfVideoMemory();
  } else if (result != platform::DeviceStatus::kOk) {
    Log("DX Error: %s (0x%x), File %s, Line %d", "", platform::DeviceStatusCode(result), __FILE__, __LINE__);
    d->MarkBroken();
  }
}

void TRenderer::DrawVertices(int primitive, const TVertexSet& set) {
  if (!in2d_ && !in3d_) {
    Log("DrawVertices called when not in Begin2d or Begin3d state");
    return;
  }
  TDisplay* d = Display();
  if (!d || d->broken) return;
  if (drawTrace) drawTrace(primitive, set, nullptr, 0);
  // With this setting, plain draws go through the indexed path with an identity index array,
  // capped at 65,535 vertices for 16-bit indices.
  if (GetSettingFlag("brokenindexedverts")) {
    int count = std::min(set.count, 65535);
    if (count <= 0) return;
    if (int(identity_.size()) < count) {
      size_t n = std::max<size_t>(1, identity_.size());
      while (n < size_t(count)) n *= 2;
      n = std::min<size_t>(n, 65535);
      size_t old = identity_.size();
      identity_.resize(n);
      for (size_t i = old; i < n; ++i) identity_[i] = uint16_t(i);
    }
    Submit(set.vertices, count, primitive, set.kind, identity_.data(), count);
    return;
  }
  Submit(set.vertices, set.count, primitive, set.kind, nullptr, 0);
}

void TRenderer::DrawIndexedVertices(int primitive, const TVertexSet& set, const uint16_t* indices, int indexCount) {
  if (!in2d_ && !in3d_) {
    Log("DrawIndexedVertices called when not in Begin2d or Begin3d state");
    return;
  }
  TDisplay* d = Display();
  if (!d || d->broken || !indices || indexCount <= 0) return;
  if (drawTrace) drawTrace(primitive, set, indices, indexCount);
  // This display expands indices into a flat vertex list. Indices at or past set.count are
  // skipped, so 6 valid indices over 4 vertices give 6 vertices.
  if (d->Context().expandIndexed) {
    flat_.clear();
    for (int i = 0; i < indexCount; ++i)
      if (indices[i] < set.count) flat_.push_back(set.vertices[indices[i]]);
    Submit(flat_.data(), int(flat_.size()), primitive, set.kind, nullptr, 0);
    return;
  }
  Submit(set.vertices, set.count, primitive, set.kind, indices, indexCount);
}

void TRenderer::SetTexture(std::shared_ptr<TTexture> texture) { currentTexture_ = std::move(texture); }

void TRenderer::SetBlendMode(int mode) {
  // Stored on the display, so it holds until changed or reset by the next BeginDraw or
  // BeginRenderTarget.
  if (TDisplay* d = Display()) d->blendMode = mode;
}

int TRenderer::GetBlendMode() const {
  TDisplay* d = Display();
  return d ? d->blendMode : -1;
}

void TRenderer::SetCullMode(int kind) { cullMode_ = kind; }
void TRenderer::SetFiltering(int bilinear) { bilinear_ = bilinear != 0; }

void TRenderer::GetViewport(int& x, int& y, int& w, int& h) const {
  TDisplay* d = Display();
  TRect v = d ? d->viewport : TRect{};
  x = v.left;
  y = v.top;
  w = v.Width();
  h = v.Height();
}

void TRenderer::SetViewport(const TRect& rect) {
  TDisplay* d = Display();
  if (!d) return;
  // A viewport must lie inside the device, or the display's screenRect without one. A rejected
  // rect leaves the viewport and the saved stack unchanged.
  TRect bounds = d->Device() ? TRect{0, 0, d->Device()->Width(), d->Device()->Height()} : d->screenRect;
  if (rect.IsEmpty() || rect.left < bounds.left || rect.top < bounds.top || rect.right > bounds.right ||
      rect.bottom > bounds.bottom) {
    Log("Bad viewport: %d, %d, %d, %d", rect.left, rect.top, rect.right, rect.bottom);
    return;
  }
  // PopViewport restores the rect saved here.
  d->savedViewports.push_back(d->viewport);
  d->viewport = rect;
  ApplyClip();
}

void TRenderer::PopViewport() {
  TDisplay* d = Display();
  if (!d || d->savedViewports.empty()) return;
  d->viewport = d->savedViewports.back();
  d->savedViewports.pop_back();
  ApplyClip();
}

void TRenderer::ApplyClip() {
  TDisplay* d = Display();
  if (!d || !d->Device()) return;
  TRect v = d->viewport;
  TRect clip = v;
  if (!clipStack_.empty()) {
    TRect c = clipStack_.back();
    // Clip rects are relative to the viewport and are intersected with it. Example: viewport
    // (100,50,400,300) with clip (10,10,50,50) gives (110,60,150,100).
    clip = IntersectRect(v, {c.left + v.left, c.top + v.top, c.right + v.left, c.bottom + v.top});
  }
  d->Device()->State().clip = {clip.left, clip.top, clip.right, clip.bottom};
}

void TRenderer::PushClipRect(const TRect& rect) {
  clipStack_.push_back(rect);
  ApplyClip();
}

void TRenderer::PopClipRect() {
  // The bottom entry of the clip stack is never popped.
  if (clipStack_.size() > 1) clipStack_.pop_back();
  ApplyClip();
}

TRect TRenderer::GetClipRect() const { return clipStack_.empty() ? TRect{} : clipStack_.back(); }

void TRenderer::FillRect(const TRect& rect, const TColor& color, TTexture* target) {
  TDisplay* d = Display();
  if (!d || !d->Device()) return;
  if (fillTrace && !target) fillTrace(rect, color);
  platform::DrawDevice* dev = d->Device();
  // Inside a frame, the fill is drawn as an untextured fan through Submit, clipped to the
  // viewport. Texture, blend and 2D/3D state are switched only for this draw and then restored.
  if (!target && inDraw_) {
    TRect v = d->viewport;
    TRect r = IntersectRect({rect.left + v.left, rect.top + v.top, rect.right + v.left, rect.bottom + v.top}, v);
    if (r.IsEmpty()) return;
    bool was3d = in3d_, was2d = in2d_;
    if (was3d) End3d();
    if (!was2d) in2d_ = true;
    TColor c = color;
    // Alpha is forced to 1 except in a mode-4 render target, where partial coverage must survive.
    if (!(inRenderTarget_ && renderTargetMode_ == 4)) c.a = 1;
    uint32_t diffuse = c.ToDevice();
    float x0 = float(r.left - v.left), y0 = float(r.top - v.top), x1 = float(r.right - v.left),
          y1 = float(r.bottom - v.top);
    TVertex q[4];
    q[0].x = x0, q[0].y = y0, q[1].x = x1, q[1].y = y0, q[2].x = x1, q[2].y = y1, q[3].x = x0, q[3].y = y1;
    for (TVertex& p : q) p.diffuse = diffuse;
    auto saved = currentTexture_;
    int savedBlend = d->blendMode;
    currentTexture_.reset();
    d->blendMode = kBlendNormal;
    // Coordinates are viewport-relative here because Submit adds the viewport offset for kind 1.
    Submit(q, 4, kPrimTriangleFan, 1, nullptr, 0);
    d->blendMode = savedBlend;
    currentTexture_ = saved;
    if (!was2d) in2d_ = false;
    if (was3d) Begin3d();
    return;
  }
  uint32_t argb = color.ToDevice();
  if (target) {
    auto s = target->DeviceSurface();
    if (s) s->Fill({rect.left, rect.top, rect.right, rect.bottom}, argb);
  } else {
    dev->ColorFill(nullptr, {rect.left, rect.top, rect.right, rect.bottom}, argb);
  }
}

bool TRenderer::BeginRenderTarget(std::shared_ptr<TTexture> texture, int mode) {
  // Refused inside a frame or another target, and for simple textures.
  if (!texture || texture->IsSimple() || inDraw_ || inRenderTarget_) return false;
  TDisplay* d = Display();
  if (!d || !d->Device()) return false;
  if (d->broken) {
    d->MarkBroken();
    return false;
  }
  auto surface = texture->DeviceSurface();
  if (!surface) return false;
  renderTarget_ = texture;
  renderTargetMode_ = mode;
  int w = int(texture->GetWidth()), h = int(texture->GetHeight());
  platform::Surface& back = d->Device()->BackBuffer();
  d->savedViewports.push_back(d->viewport);
  // Drawing goes to the back buffer, limited to the part shared by the texture and the back
  // buffer.
  d->viewport = {0, 0, std::min(w, back.Width()), std::min(h, back.Height())};
  platform::RasterRect shared{0, 0, std::min(w, back.Width()), std::min(h, back.Height())};
  // Modes 2 and 3 start from the texture's current pixels, and mode 4 from transparent black.
  // Other modes leave the back buffer as it is.
  if (mode == 2 || mode == 3) {
    platform::CopyPixels(*surface, shared, back, 0, 0);
  } else if (mode == 4) {
    back.Fill(shared, 0);
  }
  bool ok = d->StartFrame(false);
  inRenderTarget_ = ok;
  // inDraw_ is set as well, so Begin2d, Begin3d and FillRect work inside a target block.
  inDraw_ = ok;
  if (!ok) {
    renderTarget_.reset();
    d->viewport = d->savedViewports.back();
    d->savedViewports.pop_back();
    return false;
  }
  // A render-target block starts with normal blending, like a frame.
  d->blendMode = kBlendNormal;
  ApplyClip();
  return true;
}

void TRenderer::EndRenderTarget() {
  if (!inRenderTarget_ || !renderTarget_) return;
  TDisplay* d = Display();
  inRenderTarget_ = false;
  inDraw_ = false;
  std::shared_ptr<TTexture> target = std::move(renderTarget_);
  if (!d || !d->Device()) return;
  d->FinishFrame(false);
  if (!d->savedViewports.empty()) {
    d->viewport = d->savedViewports.back();
    d->savedViewports.pop_back();
  }
  ApplyClip();
  auto surface = target->DeviceSurface();
  if (!surface) return;
  platform::Surface& back = d->Device()->BackBuffer();
  int w = std::min<int>(target->GetWidth(), back.Width()), h = std::min<int>(target->GetHeight(), back.Height());
  for (int y = 0; y < h && y < surface->Height(); ++y) {
    const uint32_t* src = back.Row(y);
    uint32_t* dst = surface->Row(y);
    for (int x = 0; x < w && x < surface->Width(); ++x) {
      uint32_t p = src[x];
      if (renderTargetMode_ == 4) {
        // Alpha is the coverage drawn; colours were blended over black, so
        // they are divided by that coverage again.
        uint32_t a = p >> 24;
        if (a == 0) {
          p = 0;
        } else if (a < 255) {
          // Rounded division by coverage. Example: a = 128 and red 64 gives (16320 + 64) / 128 =
          // 128.
          auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
          p = a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
        }
      } else if (renderTargetMode_ != 1) {
        p |= 0xFF000000u;
      }
      dst[x] = p;
    }
  }
  surface->Quantize();
}

void TRenderer::SetCaptureTexture(std::shared_ptr<TTexture> texture) {
  TDisplay* d = Display();
  if (!texture || !d) return;
  // Only a texture exactly the display's size is accepted; it is filled at the next EndDraw.
  if (int(texture->GetWidth()) != d->Width() || int(texture->GetHeight()) != d->Height()) return;
  captureTexture_ = std::move(texture);
}

bool TRenderer::OverlayShown() const {
  // The platform's flag wins whenever a platform exists, and showOverlay_ is used only without
  // one.
  if (TPlatform* p = TPlatform::Get()) return p->Data()->overlayOn;
  return showOverlay_;
}

bool TRenderer::ToggleOverlay() {
  if (TPlatform* p = TPlatform::Get()) {
    p->Data()->overlayOn = !p->Data()->overlayOn;
    return p->Data()->overlayOn;
  }
  showOverlay_ = !showOverlay_;
  return showOverlay_;
}

void TRenderer::SetOption(const std::string& name, const std::string& value) {
  int v = std::atoi(value.c_str());
  // atoi turns non-numeric values into 0. "fps" is stored even when no display exists.
  if (name == "fps") fpsEnabled_ = v != 0;
  TDisplay* d = Display();
  if (!d) return;
  if (name == "antialias") d->antialias = v > 0;
  if (name == "hint_antialias") d->hintAntialias = v > 0;
  if (name == "new_subtractive") d->newSubtractive = v > 0;
  if (name == "new_render_blend") d->newRenderBlend = v > 0;
}

std::string TRenderer::GetOption(const std::string& name) const {
  TDisplay* d = Display();
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  if (name == "antialias") return flag(d && d->antialias);
  if (name == "hint_antialias") return flag(d && d->hintAntialias);
  if (name == "new_subtractive") return flag(d && d->newSubtractive);
  // Reported as on when forced or when the display depth is 15 or 16 bits. Unknown names return an
  // empty string.
  if (name == "16bitmode") return flag(d && (d->force16Bit || d->bitDepth == 15 || d->bitDepth == 16));
  return "";
}

bool TRenderer::RequiresSquareTextures() const {
  TDisplay* d = Display();
  return d && d->RequiresSquareTextures();
}
