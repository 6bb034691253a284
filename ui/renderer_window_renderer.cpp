/*
 * Adapts TWindowRenderer to the global TRenderer. BeginFrame opens a draw and a 2D pass and resets
 * the clip to the display's size or the fixed screen rectangle. SetClipRect keeps at most one clip
 * rectangle pushed, and EndFrame pops it before closing the pass.
 */
#include "ui/renderer_window_renderer.h"

#include "gfx/display.h"
#include "gfx/geometry.h"
#include "gfx/renderer.h"

bool TRendererWindowRenderer::IsReady() { return display_ ? display_->IsReady() : true; }

bool TRendererWindowRenderer::BeginFrame() {
  TRenderer& r = TRenderer::Get();
  if (!r.BeginDraw(true)) return false;
  if (!r.Begin2d()) {
    // A failed Begin2d still ends the draw that BeginDraw opened.
    r.EndDraw(false);
    return false;
  }
  clip_ = display_ ? TWindowRect{0, 0, display_->Width(), display_->Height()} : screen_;
  clipPushed_ = false;
  return true;
}

void TRendererWindowRenderer::EndFrame() {
  TRenderer& r = TRenderer::Get();
  if (clipPushed_) r.PopClipRect();
  clipPushed_ = false;
  r.End2d();
  r.EndDraw(true);
}

void TRendererWindowRenderer::SetClipRect(const TWindowRect& rect) {
  TRenderer& r = TRenderer::Get();
  // The previous clip is popped first, so clips replace each other instead of nesting.
  if (clipPushed_) r.PopClipRect();
  r.PushClipRect(TRect{rect.left, rect.top, rect.right, rect.bottom});
  clipPushed_ = true;
  clip_ = rect;
}

void TRendererWindowRenderer::FillRect(const TWindowRect& rect, float r, float g, float b, float a) {
  TRenderer::Get().FillRect(TRect{rect.left, rect.top, rect.right, rect.bottom}, TColor{r, g, b, a});
}
