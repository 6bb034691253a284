#include "gfx/text/glyph_rasterizer.h"

#include <algorithm>
#include <cmath>

namespace {

// Signed-area accumulation: every edge adds, per row, the share of each
// pixel that lies right of it (times its height in the row and its winding)
// to a cell; the running sum along a row is then the winding-weighted
// coverage of each pixel.
class TAccumulator {
 public:
  TAccumulator(int width, int height)
      : width_(width), height_(height), stride_(width + 2), cells_(static_cast<size_t>(stride_) * height, 0.0f) {}

  void Line(float x0, float y0, float x1, float y1, float winding) {
    if (y0 == y1) return;
    float dir = winding;
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      dir = -dir;
    }
    const float yStart = std::max(y0, 0.0f), yEnd = std::min(y1, static_cast<float>(height_));
    if (yStart >= yEnd) return;
    const float dxdy = (x1 - x0) / (y1 - y0);
    const float w = static_cast<float>(width_);
    int rowEnd = std::min(height_, static_cast<int>(std::ceil(yEnd)));
    for (int row = static_cast<int>(yStart); row < rowEnd; ++row) {
      float top = std::max(static_cast<float>(row), yStart);
      float bottom = std::min(static_cast<float>(row + 1), yEnd);
      float dy = bottom - top;
      if (dy <= 0) continue;
      float xa = std::clamp(x0 + (top - y0) * dxdy, 0.0f, w);
      float xb = std::clamp(x0 + (bottom - y0) * dxdy, 0.0f, w);
      Span(&cells_[static_cast<size_t>(row) * stride_], xa, xb, dy * dir);
    }
  }

  TCoverageImage Finish(int left, int top) const {
    TCoverageImage image;
    image.left = left;
    image.top = top;
    image.width = width_;
    image.height = height_;
    image.coverage.resize(static_cast<size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y) {
      const float* cell = &cells_[static_cast<size_t>(y) * stride_];
      uint8_t* out = &image.coverage[static_cast<size_t>(y) * width_];
      float sum = 0;
      for (int x = 0; x < width_; ++x) {
        sum += cell[x];
        float c = std::min(1.0f, std::fabs(sum));
        out[x] = static_cast<uint8_t>(c * 255.0f + 0.5f);
      }
    }
    return image;
  }

 private:
  // One row's piece of an edge from x = xa (top) to xb (bottom), covering
  // `d` of the row's height (signed by direction and winding).
  static void Span(float* cell, float xa, float xb, float d) {
    float lo = std::min(xa, xb), hi = std::max(xa, xb);
    int first = static_cast<int>(std::floor(lo));
    int last = static_cast<int>(std::ceil(hi));  // one past the last column touched
    if (last <= first + 1) {
      // Within one column: the share right of the edge's mean x.
      float mid = 0.5f * (xa + xb) - first;
      cell[first] += d * (1.0f - mid);
      cell[first + 1] += d * mid;
      return;
    }
    // Across columns: the area right of the edge grows quadratically in the
    // first and last column and linearly in between.
    float s = 1.0f / (hi - lo);
    float fracLo = lo - first;
    float a0 = 0.5f * s * (1.0f - fracLo) * (1.0f - fracLo);
    float fracHi = hi - last + 1.0f;
    float aEnd = 0.5f * s * fracHi * fracHi;
    cell[first] += d * a0;
    if (last == first + 2) {
      cell[first + 1] += d * (1.0f - a0 - aEnd);
    } else {
      float a1 = s * (1.5f - fracLo);
      cell[first + 1] += d * (a1 - a0);
      for (int x = first + 2; x < last - 1; ++x) cell[x] += d * s;
      float a2 = a1 + static_cast<float>(last - first - 3) * s;
      cell[last - 1] += d * (1.0f - a2 - aEnd);
    }
    cell[last] += d * aEnd;
  }

  int width_, height_, stride_;
  std::vector<float> cells_;
};

}  // namespace

TCoverageImage RasterizeEdges(const std::vector<TGlyphEdge>& edges, const TGlyphTransform& m, float dx, float dy) {
  if (edges.empty()) return {};
  auto mapX = [&](float x, float y) { return x * m.xx + y * m.yx + dx; };
  auto mapY = [&](float x, float y) { return x * m.xy + y * m.yy + dy; };
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const TGlyphEdge& e : edges) {
    for (int k = 0; k < 2; ++k) {
      float x = k ? e.x1 : e.x0, y = k ? e.y1 : e.y0;
      float X = mapX(x, y), Y = mapY(x, y);
      minX = std::min(minX, X);
      maxX = std::max(maxX, X);
      minY = std::min(minY, Y);
      maxY = std::max(maxY, Y);
    }
  }
  if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) return {};
  // Keep the box within what an int and the size limit can hold.
  const float lim = 1.0e6f;
  minX = std::clamp(minX, -lim, lim);
  maxX = std::clamp(maxX, -lim, lim);
  minY = std::clamp(minY, -lim, lim);
  maxY = std::clamp(maxY, -lim, lim);
  int left = static_cast<int>(std::floor(minX)), top = static_cast<int>(std::floor(minY));
  int width = std::min(kMaxCoverageSize, static_cast<int>(std::ceil(maxX)) - left + 1);
  int height = std::min(kMaxCoverageSize, static_cast<int>(std::ceil(maxY)) - top + 1);
  if (width <= 0 || height <= 0) return {};

  TAccumulator acc(width, height);
  for (const TGlyphEdge& e : edges)
    acc.Line(mapX(e.x0, e.y0) - left, mapY(e.x0, e.y0) - top, mapX(e.x1, e.y1) - left, mapY(e.x1, e.y1) - top,
             static_cast<float>(e.winding));
  return acc.Finish(left, top);
}

TCoverageImage DilateCoverage(const TCoverageImage& src, float radius) {
  if (src.Empty() || !(radius > 0)) return src;
  radius = std::min(radius, 64.0f);
  const int reach = static_cast<int>(std::ceil(radius + 1.0f));
  // Each neighbour within reach passes on its coverage scaled by how far it
  // lies inside the radius (full within radius − 0 … 1 pixel, fading over
  // the last pixel).
  struct Tap {
    int dx, dy;
    float weight;
  };
  std::vector<Tap> taps;
  for (int y = -reach; y <= reach; ++y)
    for (int x = -reach; x <= reach; ++x) {
      float dist = std::sqrt(static_cast<float>(x * x + y * y));
      float w = dist == 0 ? 1.0f : std::clamp(radius + 1.0f - dist, 0.0f, 1.0f);
      if (w > 0) taps.push_back({x, y, w});
    }

  TCoverageImage out;
  out.left = src.left - reach;
  out.top = src.top - reach;
  out.width = std::min(kMaxCoverageSize + 2 * reach, src.width + 2 * reach);
  out.height = std::min(kMaxCoverageSize + 2 * reach, src.height + 2 * reach);
  out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
  // Scatter each inked source pixel onto its neighbourhood.
  for (int sy = 0; sy < src.height; ++sy)
    for (int sx = 0; sx < src.width; ++sx) {
      uint8_t c = src.At(sx, sy);
      if (c == 0) continue;
      int ox = sx + reach, oy = sy + reach;
      for (const Tap& t : taps) {
        uint8_t v = static_cast<uint8_t>(c * t.weight + 0.5f);
        uint8_t& d = out.coverage[static_cast<size_t>(oy + t.dy) * out.width + (ox + t.dx)];
        if (v > d) d = v;
      }
    }
  return out;
}
