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

std::vector<TGlyphEdge> GrowEdges(const std::vector<TGlyphEdge>& edges, float radius) {
  if (edges.empty() || !(radius > 0)) return edges;
  radius = std::min(radius, kMaxGrowRadius);
  std::vector<TGlyphEdge> out = edges;
  // Rings one pixel apart with copies 0.75 pixel apart along each; for
  // large radii (large text, whose strokes are wide) at most four rings of
  // at most 32 copies, which bounds the work.
  const float ringStep = std::max(1.0f, radius / 4.0f);
  for (float ring = radius; ring > 0; ring -= ringStep) {
    int steps = std::clamp(static_cast<int>(std::ceil(2.0f * 3.14159265f * ring / 0.75f)), 8, 32);
    for (int k = 0; k < steps; ++k) {
      float angle = 2.0f * 3.14159265f * static_cast<float>(k) / static_cast<float>(steps);
      float ox = ring * std::cos(angle), oy = ring * std::sin(angle);
      for (const TGlyphEdge& e : edges) out.push_back({e.x0 + ox, e.y0 + oy, e.x1 + ox, e.y1 + oy, e.winding});
    }
  }
  return out;
}
