#pragma once
// TDrawParams: one draw call's parameters (caller-owned plain value).
#include "gfx/geometry.h"

enum TDrawFlags : int {
  kDrawMirrorX = 0x01,
  kDrawMirrorY = 0x02,
  kDrawSourceRect = 0x04,
  kDrawCenter = 0x08,
};

struct TDrawParams {
  TMatrix3 matrix;   // quad transform
  TVec2 center;      // source point placed at the position (flag kDrawCenter)
  TColor color;      // tint; r, g, b multiply the texels
  float alpha = 1;   // opacity 0..1
  TRect sourceRect;  // pixels of the image (flag kDrawSourceRect)
  int flags = 0;
  int blendMode = -1;  // −1 keeps the renderer's current mode

  TDrawParams() = default;
  // Identity, scaled when scale ≠ 1, rotated by `rotation` radians, then
  // translated to (x, y).
  TDrawParams(float x, float y, float alphaValue, float scale = 1.0f, float rotation = 0.0f, int flagBits = 0) {
    if (scale != 1.0f) matrix = TMatrix3::Scale(scale, scale);
    if (rotation != 0.0f) Rotate(rotation);
    matrix.m[2][0] = x;
    matrix.m[2][1] = y;
    matrix.m[2][2] = 1;
    alpha = alphaValue;
    flags = flagBits;
  }
  // Multiplies the 2×2 part on the right by the rotation, keeping the
  // translation row.
  void Rotate(float radians) {
    TMatrix3 r = TMatrix3::Rotation(radians);
    float a = matrix.m[0][0], b = matrix.m[0][1], c = matrix.m[1][0], d = matrix.m[1][1];
    matrix.m[0][0] = a * r.m[0][0] + b * r.m[1][0];
    matrix.m[0][1] = a * r.m[0][1] + b * r.m[1][1];
    matrix.m[1][0] = c * r.m[0][0] + d * r.m[1][0];
    matrix.m[1][1] = c * r.m[0][1] + d * r.m[1][1];
  }
};

// The corners of a w × h image quad before the transform, clockwise from
// the top-left: the center flag puts `center` at the origin, otherwise the
// image is centred on it.
inline void QuadCorners(const TDrawParams& p, float w, float h, TVec2 corners[4]) {
  TVec2 d = (p.flags & kDrawCenter) ? TVec2{-p.center.x, -p.center.y} : TVec2{-w / 2, -h / 2};
  corners[0] = {d.x, d.y};
  corners[1] = {d.x + w, d.y};
  corners[2] = {d.x + w, d.y + h};
  corners[3] = {d.x, d.y + h};
}
