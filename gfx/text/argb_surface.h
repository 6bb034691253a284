#pragma once
// TArgbSurface: a 32-bit ARGB (0xAARRGGBB) pixel buffer in memory that text
// can be drawn into, with the three ways of writing text into a locked
// texture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/text/text_target.h"

enum class TTextWriteMode {
  kBlendOpaque,  // blend onto an opaque target by coverage; alpha kept
  kComposite,    // "over" a possibly transparent target; alpha accumulates
  kCopy,         // colour and coverage-scaled alpha written as they are
};

class TArgbSurface : public TTextTarget {
 public:
  TArgbSurface(int width, int height, uint32_t fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  uint32_t Pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  void Fill(uint32_t argb);
  void SetMode(TTextWriteMode mode) { mode_ = mode; }

  void BlendCoverage(int x, int y, const TCoverageImage& mask, uint32_t argb) override;

 private:
  int width_, height_;
  std::vector<uint32_t> pixels_;
  TTextWriteMode mode_ = TTextWriteMode::kBlendOpaque;
};
