/*
 * Implements the surface header's helpers: format sizes, rectangle intersection, and the Surface
 * methods that fill, quantize and copy pixels held as 32-bit 0xAARRGGBB words. Every writer clips
 * its rectangle with Intersect before touching a row, so Fill, Quantize and CopyPixels only write
 * inside the surface. Reduce cuts one channel down to a given number of bits. QuantizePixel
 * applies it to a single pixel, and Quantize applies it over a rectangle. CopyPixels moves raw
 * words and then quantizes the destination so it holds only what its format can.
 */
#include "platform/raster_surface.h"

#include <algorithm>
#include <cstring>

namespace platform {

int BitsPerPixel(PixelFormat f) {
  return (f == PixelFormat::kARGB4444 || f == PixelFormat::kRGB565) ? 16 : 32;
}

bool FormatHasAlpha(PixelFormat f) { return f == PixelFormat::kARGB8888 || f == PixelFormat::kARGB4444; }

RasterRect Intersect(const RasterRect& a, const RasterRect& b) {
  RasterRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  // Rectangles that do not overlap give the all-zero rectangle rather than one with a negative
  // width or height.
  if (r.Empty()) return {};
  return r;
}

// Negative sizes are clamped to zero, which gives an empty pixel vector rather than a huge
// allocation.
Surface::Surface(int width, int height, PixelFormat format)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), format_(format),
      pixels_(static_cast<size_t>(width_) * height_, 0u) {}

void Surface::Fill(const RasterRect& r, uint32_t argb) {
  RasterRect c = Intersect(r, Bounds());
  uint32_t v = QuantizePixel(argb, format_);
  for (int y = c.top; y < c.bottom; ++y) std::fill(Row(y) + c.left, Row(y) + c.right, v);
}

namespace {
// Keeps the top `bits` of an 8-bit channel and repeats them downwards so
// that full intensity stays 255.
inline uint32_t Reduce(uint32_t c, int bits) {
  c >>= 8 - bits;
  uint32_t v = c << (8 - bits);
  // Example with 4 bits: 0x9C keeps the nibble 9, so v = 0x90, and one pass ors in 0x09, giving
  // 0x99. With 5 bits, 0xFF keeps 31, v = 0xF8, and the pass adds 0x07, giving 0xFF.
  for (int shift = bits; shift < 8; shift += bits) v |= (c << (8 - bits)) >> shift;
  return v & 0xFF;
}
}  // namespace

uint32_t QuantizePixel(uint32_t p, PixelFormat f) {
  switch (f) {
    case PixelFormat::kARGB8888:
      return p;
    case PixelFormat::kXRGB8888:
      return p | 0xFF000000u;
    case PixelFormat::kARGB4444:
      return Reduce(p >> 24, 4) << 24 | Reduce((p >> 16) & 0xFF, 4) << 16 | Reduce((p >> 8) & 0xFF, 4) << 8 |
             Reduce(p & 0xFF, 4);
    case PixelFormat::kRGB565:
      return 0xFF000000u | Reduce((p >> 16) & 0xFF, 5) << 16 | Reduce((p >> 8) & 0xFF, 6) << 8 |
             Reduce(p & 0xFF, 5);
  }
  return p;
}

void Surface::Quantize(const RasterRect& r) {
  // 32-bit with alpha can hold every value, so there is nothing to reduce.
  if (format_ == PixelFormat::kARGB8888) return;
  RasterRect c = Intersect(r, Bounds());
  for (int y = c.top; y < c.bottom; ++y) {
    uint32_t* row = Row(y);
    if (format_ == PixelFormat::kXRGB8888) {
      for (int x = c.left; x < c.right; ++x) row[x] |= 0xFF000000u;
    } else {
      for (int x = c.left; x < c.right; ++x) row[x] = QuantizePixel(row[x], format_);
    }
  }
}

void CopyPixels(const Surface& from, const RasterRect& src, Surface& to, int x, int y) {
  RasterRect s = Intersect(src, from.Bounds());
  if (s.Empty()) return;
  // Move the destination by however much the source was clipped.
  x += s.left - src.left;
  y += s.top - src.top;
  RasterRect d = Intersect({x, y, x + s.Width(), y + s.Height()}, to.Bounds());
  if (d.Empty()) return;
  // The offsets add the second clip, against `to`. For example, if the destination starts at x =
  // -4, d.left is 0 and copying starts 4 columns into the clipped source.
  int sx = s.left + (d.left - x), sy = s.top + (d.top - y);
  for (int row = 0; row < d.Height(); ++row) {
    std::memcpy(to.Row(d.top + row) + d.left, from.Row(sy + row) + sx, sizeof(uint32_t) * d.Width());
  }
  // memcpy copies the source words unchanged, so without this a 16-bit or opaque target would keep
  // bits its format cannot hold.
  to.Quantize(d);
}

}  // namespace platform
