// PNG through libpng. libpng reports errors by longjmp, so the functions
// that call it keep only plain locals between setjmp and the last call.
#include <png.h>

#include <cstring>

#include "gfx/image_codec.h"

namespace {

// Read cursor over an in-memory PNG; pos never passes size.
struct PngSource {
  const unsigned char* data;
  size_t size;
  size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // png_error ends in Fail's longjmp, so a short read aborts decoding instead of copying past the
  // buffer.
  if (count > src->size - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

void Quiet(png_structp, png_const_charp) {}
// Error handler: jumps back to the setjmp in DecodeInto or EncodeRows, which then returns false.
void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void WriteToString(png_structp png, png_bytep data, png_size_t count) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), count);
}
void NoFlush(png_structp) {}

// Returns false on any decoder error; `out` may then hold a partial canvas.
bool DecodeInto(png_structp png, png_infop info, PngSource* src, TDecodedImage* out) {
  // Reached again with a nonzero value after any libpng error. Only plain locals are kept here, so
  // nothing needs unwinding.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, src, ReadFromMemory);
  png_set_user_limits(png, kMaxCanvasSide, kMaxCanvasSide);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  int colorType = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  if (w == 0 || h == 0 || w > kMaxCanvasSide || h > kMaxCanvasSide) return false;

  bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
  // A palette counts as having alpha only if some tRNS entry is below 255. Any tRNS on grey or
  // truecolour images always sets alpha.
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_bytep trans = nullptr;
    int count = 0;
    png_color_16p values = nullptr;
    png_get_tRNS(png, info, &trans, &count, &values);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      for (int i = 0; trans && i < count; ++i)
        if (trans[i] != 255) alpha = true;
    } else {
      alpha = true;
    }
    png_set_tRNS_to_alpha(png);
  }
  if (depth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
  }
  if (depth < 8 && colorType != PNG_COLOR_TYPE_PALETTE && (colorType & PNG_COLOR_MASK_COLOR)) png_set_packing(png);
  double gamma = 0;
  if (png_get_gAMA(png, info, &gamma) && gamma > 0) png_set_gamma(png, 2.2, gamma);
  // Together with the filler, each pixel becomes 4 bytes in B, G, R, A/filler order, which
  // EncodeRows reads back as a uint32 with red in bits 16–23.
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Rejects any transform result that is not exactly 4 bytes per pixel, since rows are read
  // straight into the canvas.
  if (png_get_rowbytes(png, info) != size_t(w) * 4) return false;

  out->Allocate(w, h, alpha);
  unsigned side = out->side;
  // Every pass reads all h rows into the same canvas row, whose stride is side pixels (side ≥ w).
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < h; ++y)
      png_read_row(png, reinterpret_cast<png_bytep>(out->canvas.data() + size_t(y) * side), nullptr);
  png_read_end(png, nullptr);
  return true;
}

bool EncodeRows(png_structp png, png_infop info, std::string* out, const uint32_t* pixels, int w, int h, int pitch,
                bool alpha, unsigned char* row) {
  // On error this returns false, and EncodePng clears the partial output.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, WriteToString, NoFlush);
  png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    // pitch is in pixels, not bytes.
    const uint32_t* src = pixels + size_t(y) * pitch;
    unsigned char* d = row;
    for (int x = 0; x < w; ++x) {
      uint32_t p = src[x];
      *d++ = (p >> 16) & 0xFF;
      *d++ = (p >> 8) & 0xFF;
      *d++ = p & 0xFF;
      if (alpha) *d++ = p >> 24;
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

// Smallest power of two at least as large as both sides, capped at 2^30. Example: 100×50 gives
// 128; 0×0 gives 1.
unsigned CanvasSideFor(unsigned width, unsigned height) {
  unsigned m = width > height ? width : height;
  unsigned side = 1;
  while (side < m && side < (1u << 30)) side <<= 1;
  return side;
}

void TDecodedImage::Allocate(unsigned w, unsigned h, bool alpha) {
  width = w;
  height = h;
  side = CanvasSideFor(w, h);
  hasAlpha = alpha;
  // A zero-filled square canvas, side × side pixels.
  canvas.assign(size_t(side) * side, 0u);
}

bool DecodePng(const std::string& bytes, TDecodedImage& out) {
  out = TDecodedImage();
  // The 8-byte signature check rejects non-PNG input before any libpng state exists.
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  PngSource src{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
  bool ok = DecodeInto(png, info, &src, &out);
  png_destroy_read_struct(&png, &info, nullptr);
  // Drops a partly decoded canvas so callers see an empty image on failure.
  if (!ok) out = TDecodedImage();
  return ok;
}

bool EncodePng(const uint32_t* pixels, int width, int height, int pitch, bool alpha, std::string& out) {
  out.clear();
  if (!pixels || width <= 0 || height <= 0 || pitch < width) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Allocated here rather than inside EncodeRows so that no object needing destruction lives
  // across the setjmp. It has 4 bytes per pixel, enough for RGB or RGBA.
  std::vector<unsigned char> row(size_t(width) * 4);
  bool ok = EncodeRows(png, info, &out, pixels, width, height, pitch, alpha, row.data());
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return ok;
}
