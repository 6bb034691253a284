#pragma once
// Scan conversion of glyph outlines into 8-bit coverage images: exact-area
// antialiasing of straight edges with the nonzero winding rule, and a
// dilation that grows the ink for outlines and bold text.
#include <cstdint>
#include <vector>

#include "gfx/text/vector_font.h"

// Coverage 0..255 per pixel; the image's top-left pixel sits at (left, top)
// relative to the pixel that holds the glyph origin.
struct TCoverageImage {
  int left = 0, top = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;  // width × height, row by row

  bool Empty() const { return width <= 0 || height <= 0; }
  uint8_t At(int x, int y) const { return coverage[static_cast<size_t>(y) * width + x]; }
};

// A 2 × 2 linear map in the row-vector convention: a point (x, y) becomes
// (x·xx + y·yx, x·xy + y·yy).
struct TGlyphTransform {
  float xx = 1, xy = 0, yx = 0, yy = 1;
};

// Largest width or height of an image; outlines mapped beyond it are clipped.
inline constexpr int kMaxCoverageSize = 1024;
// Largest growth GrowEdges applies, in font pixels.
inline constexpr float kMaxGrowRadius = 16.0f;

// Rasterises `edges` (font pixels) mapped by `m` and then moved by
// (dx, dy) pixels. Pixel (0, 0) of the result's coordinate system covers
// [0, 1) × [0, 1) after the move.
TCoverageImage RasterizeEdges(const std::vector<TGlyphEdge>& edges, const TGlyphTransform& m, float dx, float dy);

// `edges` with copies moved around rings of radius `radius`, radius − 1 …
// (at most 0.75 pixel apart along each ring; sparser beyond a radius of
// four pixels, with at most four rings of 32 copies): under the nonzero rule their
// union is the outline grown by `radius` font pixels in every direction,
// with crisp antialiased edges. (Where copies overlap inside a rim pixel
// their partial coverages add up, so the rim comes out slightly heavier
// than an exact offset curve.) Used for outlines and bold text.
std::vector<TGlyphEdge> GrowEdges(const std::vector<TGlyphEdge>& edges, float radius);
