#pragma once
// What the window tree needs from the renderer to draw a frame. The renderer
// implements this interface and installs itself; without one nothing is drawn.
#include "ui/window_geometry.h"

class TWindowRenderer {
 public:
  virtual ~TWindowRenderer() = default;
  // The display can draw (not lost, not being restored).
  virtual bool IsReady() = 0;
  // Brackets one frame; a failed begin means no frame.
  virtual bool BeginFrame() = 0;
  virtual void EndFrame() = 0;
  // The current clip rectangle, in screen coordinates.
  virtual TWindowRect GetClipRect() = 0;
  virtual void SetClipRect(const TWindowRect& rect) = 0;
  // Screen position of the drawing origin that windows draw relative to.
  virtual TWindowPoint GetOrigin() = 0;
  virtual void SetOrigin(TWindowPoint origin) = 0;
  // Fills a rectangle given in screen coordinates; colour channels 0..1.
  virtual void FillRect(const TWindowRect& rect, float r, float g, float b, float a) = 0;
};

// The process-wide renderer of windows, or null.
TWindowRenderer* GetWindowRenderer();
void SetWindowRenderer(TWindowRenderer* renderer);
