#pragma once
// Geometry and colour shared by the drawing code: TVec2, TRect (right and
// bottom exclusive), TColor (floats 0..1, device form 0xAARRGGBB) and the 2D
// transform TMatrix3 (row-vector convention, row 2 holds the translation).
#include <algorithm>
#include <cmath>
#include <cstdint>

struct TVec2 {
  float x = 0, y = 0;
};

struct TRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const TRect&) const = default;
};

inline TRect IntersectRect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.IsEmpty()) return TRect{};
  return r;
}

struct TColor {
  float r = 1, g = 1, b = 1, a = 1;
  // 0xAARRGGBB with each channel clamped to 0..255.
  uint32_t ToDevice() const {
    auto c = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
  }
};

struct TMatrix3 {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  static TMatrix3 Identity() { return TMatrix3(); }
  static TMatrix3 Scale(float sx, float sy) {
    TMatrix3 r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    return r;
  }
  // [cos θ, sin θ; −sin θ, cos θ].
  static TMatrix3 Rotation(float radians) {
    TMatrix3 r;
    float c = std::cos(radians), s = std::sin(radians);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
  }
  // this × o: applying the result = applying this, then o.
  TMatrix3 operator*(const TMatrix3& o) const {
    TMatrix3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
  }
  TVec2 Apply(TVec2 p) const {
    return {p.x * m[0][0] + p.y * m[1][0] + m[2][0], p.x * m[0][1] + p.y * m[1][1] + m[2][1]};
  }
};
