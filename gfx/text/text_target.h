#pragma once
// TTextTarget: where laid-out text is drawn. Text drawing hands each glyph
// to the target as an 8-bit coverage image and a colour; the screen
// renderer and in-memory surfaces implement it.
#include <cstdint>

struct TCoverageImage;

class TTextTarget {
 public:
  virtual ~TTextTarget() = default;
  // Draws `mask` with its top-left pixel at (x + mask.left, y + mask.top):
  // each pixel gets `argb` (0xAARRGGBB, not premultiplied) with its alpha
  // scaled by the pixel's coverage / 255.
  virtual void BlendCoverage(int x, int y, const TCoverageImage& mask, uint32_t argb) = 0;
};
