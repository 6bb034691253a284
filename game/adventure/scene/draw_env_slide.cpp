#include "game/adventure/scene/draw_env_slide.h"

#include <algorithm>
#include <cmath>

namespace {

// Size from the thumbnail to the reference size, offset from the corner
// spot to the origin.
constexpr TVec2 kSizeFrom{80, 60}, kSizeTo{800, 600}, kReference{800, 600};
constexpr TVec2 kOffsetFrom{640, 480}, kOffsetTo{0, 0};

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

void tDrawEnvSlide::Update() {
  float old = t;
  t = std::clamp(t + speed, 0.0f, 1.0f);
  // Steps of 1/30 add up to a hair off the ends in floats: land on them.
  if (t > 1.0f - 1.0e-5f) t = 1.0f;
  if (t < 1.0e-5f) t = 0.0f;
  if (t == old) speed = 0;
}

void tDrawEnvSlide::SetPosition(float p) { t = std::clamp(Finite(p, 1.0f), 0.0f, 1.0f); }

void tDrawEnvSlide::SetSpeed(float s) { speed = std::clamp(Finite(s, 0.0f), -1.0f, 1.0f); }

TVec2 tDrawEnvSlide::Scale() const {
  TVec2 size{kSizeFrom.x + (kSizeTo.x - kSizeFrom.x) * t, kSizeFrom.y + (kSizeTo.y - kSizeFrom.y) * t};
  return {size.x / kReference.x, size.y / kReference.y};
}

TVec2 tDrawEnvSlide::Offset() const {
  return {kOffsetFrom.x + (kOffsetTo.x - kOffsetFrom.x) * t, kOffsetFrom.y + (kOffsetTo.y - kOffsetFrom.y) * t};
}

TVec2 tDrawEnvSlide::Map(TVec2 p) const {
  TVec2 s = Scale(), o = Offset();
  return {o.x + p.x * s.x, o.y + p.y * s.y};
}

TDrawParams tDrawEnvSlide::LayerParams(TVec2 origin, TVec2 shift) const {
  TVec2 s = Scale(), o = Offset();
  TDrawParams params;
  params.matrix = TMatrix3::Scale(s.x, s.y);
  params.matrix.m[2][0] = origin.x + o.x + shift.x * s.x;
  params.matrix.m[2][1] = origin.y + o.y + shift.y * s.y;
  params.matrix.m[2][2] = 1;
  return params;
}
