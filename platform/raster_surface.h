#pragma once
// Pixel surfaces of the software drawing device. Pixels are always held as
// 32-bit words 0xAARRGGBB, one row every Pitch() words; a 16-bit surface
// keeps only the top bits of each channel (Quantize), so what is stored is
// exactly what a 16-bit surface can hold while the drawing code stays one
// 32-bit pipeline. Bytes() reports the size the format really needs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

enum class PixelFormat {
  kARGB8888,  // 32-bit with alpha
  kXRGB8888,  // 32-bit, alpha bits always opaque
  kARGB4444,  // 16-bit with alpha
  kRGB565,    // 16-bit, opaque
};

int BitsPerPixel(PixelFormat f);
bool FormatHasAlpha(PixelFormat f);

// Integer rectangle, right and bottom exclusive.
struct RasterRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
};
RasterRect Intersect(const RasterRect& a, const RasterRect& b);

class Surface {
 public:
  Surface(int width, int height, PixelFormat format);
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Pitch() const { return width_; }
  PixelFormat Format() const { return format_; }
  bool HasAlpha() const { return FormatHasAlpha(format_); }
  uint32_t* Pixels() { return pixels_.data(); }
  const uint32_t* Pixels() const { return pixels_.data(); }
  uint32_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  // Rows × row pitch in the format's own bytes per pixel.
  size_t Bytes() const { return static_cast<size_t>(width_) * height_ * (BitsPerPixel(format_) / 8); }
  RasterRect Bounds() const { return {0, 0, width_, height_}; }

  // Fills a rectangle (clipped to the surface) with one colour, as stored.
  void Fill(const RasterRect& r, uint32_t argb);
  // Reduces the pixels of `r` to what the format holds: opaque alpha for
  // formats without alpha, top bits (replicated down) for 16-bit formats.
  void Quantize(const RasterRect& r);
  void Quantize() { Quantize(Bounds()); }

 private:
  int width_, height_;
  PixelFormat format_;
  std::vector<uint32_t> pixels_;
};

// Converts one pixel to the format's representation (see Surface::Quantize).
uint32_t QuantizePixel(uint32_t argb, PixelFormat f);

// Copies `src` rectangle of `from` to (x, y) of `to` without blending,
// clipped to both surfaces; the copied pixels are quantized to `to`'s format.
void CopyPixels(const Surface& from, const RasterRect& src, Surface& to, int x, int y);

}  // namespace platform
