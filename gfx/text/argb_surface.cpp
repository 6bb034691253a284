#include "gfx/text/argb_surface.h"

#include <algorithm>

#include "gfx/text/glyph_rasterizer.h"

TArgbSurface::TArgbSurface(int width, int height, uint32_t fill)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * height_, fill) {}

void TArgbSurface::Fill(uint32_t argb) { std::fill(pixels_.begin(), pixels_.end(), argb); }

void TArgbSurface::BlendCoverage(int x, int y, const TCoverageImage& mask, uint32_t argb) {
  const int ox = x + mask.left, oy = y + mask.top;
  const int x0 = std::max(0, ox), x1 = std::min(width_, ox + mask.width);
  const int y0 = std::max(0, oy), y1 = std::min(height_, oy + mask.height);
  const uint32_t sa = argb >> 24, sr = argb >> 16 & 255, sg = argb >> 8 & 255, sb = argb & 255;
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) {
      uint32_t cov = mask.At(px - ox, py - oy);
      if (cov == 0) continue;
      uint32_t a = (sa * cov + 127) / 255;  // source alpha 0..255
      uint32_t& d = pixels_[static_cast<size_t>(py) * width_ + px];
      uint32_t da = d >> 24, dr = d >> 16 & 255, dg = d >> 8 & 255, db = d & 255;
      switch (mode_) {
        case TTextWriteMode::kBlendOpaque: {
          auto mix = [a](uint32_t s, uint32_t t) { return (s * a + t * (255 - a) + 127) / 255; };
          d = da << 24 | mix(sr, dr) << 16 | mix(sg, dg) << 8 | mix(sb, db);
          break;
        }
        case TTextWriteMode::kComposite: {
          // Non-premultiplied "over": out alpha = a + da·(1 − a).
          uint32_t keep = da * (255 - a);  // ×255
          uint32_t outA255 = a * 255 + keep;
          if (outA255 == 0) break;
          auto mix = [&](uint32_t s, uint32_t t) { return (s * a * 255 + t * keep + outA255 / 2) / outA255; };
          d = ((outA255 + 127) / 255) << 24 | mix(sr, dr) << 16 | mix(sg, dg) << 8 | mix(sb, db);
          break;
        }
        case TTextWriteMode::kCopy:
          d = a << 24 | (argb & 0xFFFFFF);
          break;
      }
    }
}
