#pragma once
// The draw-environment slide: the scene's picture grows from an 80 × 60
// thumbnail at (640, 480) (position 0) to the whole screen (position 1).
// Each update moves the position by the speed; the speed drops to 0 once
// the position stops moving at either end.
#include "gfx/draw_params.h"
#include "gfx/geometry.h"

struct tDrawEnvSlide {
  static constexpr float kDefaultSpeed = 1.0f / 30.0f;

  float t = 1;
  float speed = kDefaultSpeed;

  void Update();
  bool Done() const { return speed == 0; }
  void SetPosition(float p);
  void SetSpeed(float s);
  // Per-axis scale and the offset of the slide at its position.
  TVec2 Scale() const;
  TVec2 Offset() const;
  // The draw parameters of a layer whose points are shifted by `shift`
  // before the slide maps them, drawn in a window at `origin`.
  TDrawParams LayerParams(TVec2 origin, TVec2 shift) const;
  // Where a point of a layer lands on the window.
  TVec2 Map(TVec2 p) const;
};
