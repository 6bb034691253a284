/*
 * Stores an ARGB buffer and blends glyph coverage masks into it. BlendCoverage clips the mask,
 * shifted by its left and top, to the surface. It then switches once on the write mode to a
 * templated row loop, so the per-pixel mode choice is fixed at compile time.
 */
#include "gfx/text/argb_surface.h"

#include <algorithm>

#include "gfx/text/glyph_rasterizer.h"

// Negative sizes become 0, which gives an empty buffer.
TArgbSurface::TArgbSurface(int width, int height, uint32_t fill)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * height_, fill) {}

void TArgbSurface::Fill(uint32_t argb) { std::fill(pixels_.begin(), pixels_.end(), argb); }

namespace {

// Writes one pixel of source colour `argb` whose alpha, scaled by coverage,
// is `a` (0..255).
template <TTextWriteMode kMode>
inline void WritePixel(uint32_t& d, uint32_t argb, uint32_t a) {
  const uint32_t sr = argb >> 16 & 255, sg = argb >> 8 & 255, sb = argb & 255;
  const uint32_t da = d >> 24, dr = d >> 16 & 255, dg = d >> 8 & 255, db = d & 255;
  if constexpr (kMode == TTextWriteMode::kBlendOpaque) {
    // Full coverage replaces the colour outright. The destination alpha is kept in this mode.
    if (a == 255) {
      d = (d & 0xFF000000u) | (argb & 0xFFFFFF);
      return;
    }
    // Rounded linear mix: with a = 128, a source of 255 over 0 gives (32640 + 127) / 255 = 128.
    auto mix = [a](uint32_t s, uint32_t t) { return (s * a + t * (255 - a) + 127) / 255; };
    d = da << 24 | mix(sr, dr) << 16 | mix(sg, dg) << 8 | mix(sb, db);
  } else if constexpr (kMode == TTextWriteMode::kComposite) {
    // Non-premultiplied "over": out alpha = a + da·(1 − a).
    const uint32_t keep = da * (255 - a);  // ×255
    const uint32_t outA255 = a * 255 + keep;
    // When both alphas are zero there is nothing to draw, and the divisions below would divide by
    // zero.
    if (outA255 == 0) return;
    // Each colour is weighted by its share of the output alpha (source a·255, destination da·(255
    // − a)) and divided by the total with rounding.
    auto mix = [&](uint32_t s, uint32_t t) { return (s * a * 255 + t * keep + outA255 / 2) / outA255; };
    d = ((outA255 + 127) / 255) << 24 | mix(sr, dr) << 16 | mix(sg, dg) << 8 | mix(sb, db);
  } else {
    d = a << 24 | (argb & 0xFFFFFF);
  }
}

template <TTextWriteMode kMode>
void BlendRows(uint32_t* pixels, int stride, const TCoverageImage& mask, int ox, int oy, int x0, int x1, int y0,
               int y1, uint32_t argb) {
  const uint32_t sa = argb >> 24;
  for (int py = y0; py < y1; ++py) {
    const uint8_t* cov = &mask.coverage[static_cast<size_t>(py - oy) * mask.width + (x0 - ox)];
    uint32_t* row = pixels + static_cast<size_t>(py) * stride;
    for (int px = x0; px < x1; ++px, ++cov) {
      // Zero coverage leaves the pixel untouched in every mode, including copy.
      if (*cov == 0) continue;
      // Coverage scales the source alpha: sa 255 with coverage 128 gives a = 128.
      WritePixel<kMode>(row[px], argb, (sa * *cov + 127) / 255);
    }
  }
}

}  // namespace

void TArgbSurface::BlendCoverage(int x, int y, const TCoverageImage& mask, uint32_t argb) {
  const int ox = x + mask.left, oy = y + mask.top;
  const int x0 = std::max(0, ox), x1 = std::min(width_, ox + mask.width);
  const int y0 = std::max(0, oy), y1 = std::min(height_, oy + mask.height);
  if (x0 >= x1 || y0 >= y1) return;
  switch (mode_) {
    case TTextWriteMode::kBlendOpaque:
      BlendRows<TTextWriteMode::kBlendOpaque>(pixels_.data(), width_, mask, ox, oy, x0, x1, y0, y1, argb);
      break;
    case TTextWriteMode::kComposite:
      BlendRows<TTextWriteMode::kComposite>(pixels_.data(), width_, mask, ox, oy, x0, x1, y0, y1, argb);
      break;
    case TTextWriteMode::kCopy:
      BlendRows<TTextWriteMode::kCopy>(pixels_.data(), width_, mask, ox, oy, x0, x1, y0, y1, argb);
      break;
  }
}
