#pragma once
// Integer geometry of the window tree: rectangles (right and bottom
// exclusive) and points, in pixels of the 800 x 600 logical screen.
#include <algorithm>

struct TWindowPoint {
  int x = 0, y = 0;
  bool operator==(const TWindowPoint&) const = default;
};

struct TWindowRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(TWindowPoint p) const { return p.x >= left && p.y >= top && p.x < right && p.y < bottom; }
  bool operator==(const TWindowRect&) const = default;
};

inline TWindowRect Intersect(const TWindowRect& a, const TWindowRect& b) {
  TWindowRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
  if (r.IsEmpty()) return TWindowRect{};
  return r;
}
