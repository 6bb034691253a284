#pragma once
// TRendererWindowRenderer: draws the window tree through the renderer, one
// renderer frame per window frame, the window clip as the renderer's clip
// rectangle. The game's display, the benchmarks and the widget tests all
// draw their windows through it.
#include "ui/window_renderer.h"

class TDisplay;

class TRendererWindowRenderer : public TWindowRenderer {
 public:
  // Readiness and the frame's first clip come from the display.
  explicit TRendererWindowRenderer(TDisplay& display) : display_(&display) {}
  // Always ready; each frame starts clipped to `screen`.
  explicit TRendererWindowRenderer(TWindowRect screen) : screen_(screen) {}

  bool IsReady() override;
  bool BeginFrame() override;
  void EndFrame() override;
  TWindowRect GetClipRect() override { return clip_; }
  void SetClipRect(const TWindowRect& rect) override;
  TWindowPoint GetOrigin() override { return origin_; }
  void SetOrigin(TWindowPoint origin) override { origin_ = origin; }
  void FillRect(const TWindowRect& rect, float r, float g, float b, float a) override;

 private:
  TDisplay* display_ = nullptr;
  TWindowRect screen_{};
  TWindowRect clip_{};
  TWindowPoint origin_{};
  bool clipPushed_ = false;
};
