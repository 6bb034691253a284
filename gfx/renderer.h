#pragma once
// TRenderer: the one drawing interface the engine sees. It brackets frames,
// keeps the 2D/3D state machine (violations are logged and ignored), draws
// vertex sets through the display's device, keeps the current texture, the
// blend mode, the clip stack and the viewport, renders into textures and
// measures the frame rate.
//
// Clip rectangles are in the same coordinates as vertex positions, i.e.
// relative to the viewport's origin.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/geometry.h"
#include "gfx/vertex.h"

class TTexture;
class TDisplay;

enum TBlendMode : int {
  kBlendNormal = 0,
  kBlendOpaque = 1,
  kBlendAdditiveAlpha = 2,
  kBlendSubtractive = 3,
  kBlendMultiplicative = 4,
};

class TRenderer {
 public:
  // Created on first use; draws through TDisplay::Get() unless told otherwise.
  static TRenderer& Get();
  // Shutdown (and tests): drops the renderer; the next Get makes a new one.
  static void Destroy();

  // The display to draw through; null means TDisplay::Get().
  void SetDisplay(TDisplay* display) { display_ = display; }

  bool BeginDraw(bool clear);
  void EndDraw(bool present);
  bool Begin2d();
  void End2d();
  bool Begin3d();
  void End3d();

  void DrawVertices(int primitiveType, const TVertexSet& set);
  void DrawIndexedVertices(int primitiveType, const TVertexSet& set, const uint16_t* indices, int indexCount);

  void SetTexture(std::shared_ptr<TTexture> texture);
  std::shared_ptr<TTexture> GetTexture() const { return currentTexture_; }
  void SetBlendMode(int mode);
  int GetBlendMode() const;
  void SetCullMode(int kind);
  void SetFiltering(int bilinear);

  void GetViewport(int& x, int& y, int& w, int& h) const;
  // Makes `rect` the viewport, remembering the old one for PopViewport.
  void SetViewport(const TRect& rect);
  void PopViewport();

  void PushClipRect(const TRect& rect);
  void PopClipRect();
  TRect GetClipRect() const;

  void FillRect(const TRect& rect, const TColor& color, TTexture* target = nullptr);

  bool BeginRenderTarget(std::shared_ptr<TTexture> texture, int mode);
  void EndRenderTarget();
  void SetCaptureTexture(std::shared_ptr<TTexture> texture);

  bool ToggleOverlay();
  bool OverlayShown() const;
  void SetOption(const std::string& name, const std::string& value);
  std::string GetOption(const std::string& name) const;
  bool RequiresSquareTextures() const;

  bool In2d() const { return in2d_; }
  bool In3d() const { return in3d_; }
  bool InDraw() const { return inDraw_; }
  bool InRenderTarget() const { return inRenderTarget_; }
  double Fps() const { return fps_; }
  bool FpsEnabled() const { return fpsEnabled_; }
  size_t IdentityIndexCount() const { return identity_.size(); }

  // Called first in EndDraw (the frame-end hook), and to draw the overlay's
  // text after its black box (set by the text layer).
  std::function<void()> frameEndHook;
  // Sees every batch handed to the device, with the texture, blend mode,
  // filtering and cull mode it is drawn with (benchmarks record a frame's
  // batches to draw them again by hand).
  std::function<void(const std::shared_ptr<TTexture>& texture, int blendMode, int bilinear, int cullMode,
                     int primitive, const TVertexSet& set, const uint16_t* indices, int indexCount)>
      submitHook;
  std::function<void()> drawOverlayText;
  // When set, told about every vertex draw (indices null for an unindexed
  // one) and every fill before they happen, with the renderer's state as
  // it is: benchmarks record a frame's calls to replay them by hand.
  std::function<void(int primitive, const TVertexSet& set, const uint16_t* indices, int indexCount)> drawTrace;
  std::function<void(const TRect& rect, const TColor& color)> fillTrace;
  bool Filtering() const { return bilinear_; }

 private:
  TRenderer() = default;
  TDisplay* Display() const;
  bool DeviceReady() const;
  void ApplyClip();
  void Submit(const TVertex* v, int count, int primitive, int kind, const uint16_t* indices, int indexCount);

  TDisplay* display_ = nullptr;
  bool in2d_ = false, in3d_ = false, inDraw_ = false, inRenderTarget_ = false;
  bool showOverlay_ = false;
  bool fpsEnabled_ = true;
  uint32_t frameTimes_[15] = {};
  int frameIndex_ = 0;
  double fps_ = 0;
  std::shared_ptr<TTexture> currentTexture_;
  std::shared_ptr<TTexture> captureTexture_;
  std::shared_ptr<TTexture> renderTarget_;
  int renderTargetMode_ = 0;
  std::vector<TRect> clipStack_;
  std::vector<uint16_t> identity_;
  std::vector<TVertex> flat_;
  int cullMode_ = 1;
  bool bilinear_ = true;
};
