// JPEG through IJG libjpeg. Errors leave through longjmp back into
// DecodeInto, which keeps only plain locals.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "gfx/image_codec.h"

namespace {

// `base` must be the first member: libjpeg hands back a pointer to it, and OnError casts that
// pointer to the whole struct to reach `jump`.
struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
};

// Replaces libjpeg's default fatal-error exit with a jump back to the setjmp in DecodeInto, which
// then returns false.
void OnError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
// Warnings and trace messages are dropped.
void OnMessage(j_common_ptr, int) {}
void OnOutput(j_common_ptr) {}

// Fills the padding to the right of each image row with that row's last pixel. It then copies the
// last row into every row below. With w = 3 and side = 4, column 3 repeats column 2 and row 3
// repeats row 2.
void RepeatEdges(TDecodedImage* out) {
  unsigned side = out->side, w = out->width, h = out->height;
  uint32_t* c = out->canvas.data();
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = w; x < side; ++x) c[size_t(y) * side + x] = c[size_t(y) * side + w - 1];
  for (unsigned y = h; y < side; ++y)
    for (unsigned x = 0; x < side; ++x) c[size_t(y) * side + x] = c[size_t(h - 1) * side + x];
}

// Runs every libjpeg call that can fail. After a jump back, only locals set before setjmp are
// relied on. The caller destroys `cinfo` in every case.
bool DecodeInto(jpeg_decompress_struct* cinfo, ErrorManager* err, const std::string* bytes, TDecodedImage* out) {
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<unsigned long>(bytes->size()));
  // TRUE makes a stream without an image an error rather than a success.
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (cinfo->image_width == 0 || cinfo->image_height == 0 || cinfo->image_width > kMaxCanvasSide ||
      cinfo->image_height > kMaxCanvasSide)
    return false;
  // libjpeg converts grey and YCbCr to three-channel RGB.
  cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
  // Any other output layout is refused before the pixel loop assumes three bytes per pixel.
  if (cinfo->output_components != 3) return false;
  unsigned w = cinfo->output_width, h = cinfo->output_height;
  // The output size is checked again, because the canvas is sized from it and not from the header.
  if (w == 0 || h == 0 || w > kMaxCanvasSide || h > kMaxCanvasSide) return false;
  out->Allocate(w, h, false);
  unsigned side = out->side;
  // The one-row buffer comes from the image pool, which libjpeg frees itself.
  JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, w * 3, 1);
  while (cinfo->output_scanline < h) {
    // The row index is read before jpeg_read_scanlines, because that call advances
    // output_scanline.
    unsigned y = cinfo->output_scanline;
    if (jpeg_read_scanlines(cinfo, row, 1) != 1) return false;
    uint32_t* dst = out->canvas.data() + size_t(y) * side;
    const JSAMPLE* s = row[0];
    for (unsigned x = 0; x < w; ++x, s += 3) dst[x] = 0xFF000000u | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
  }
  jpeg_finish_decompress(cinfo);
  RepeatEdges(out);
  return true;
}

}  // namespace

bool DecodeJpeg(const std::string& bytes, TDecodedImage& out) {
  out = TDecodedImage();
  // Fewer than four bytes cannot hold a JPEG.
  if (bytes.size() < 4) return false;
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  // jpeg_std_error fills in the defaults, and the three handlers below are then replaced.
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnError;
  err.base.emit_message = OnMessage;
  err.base.output_message = OnOutput;
  bool ok = DecodeInto(&cinfo, &err, &bytes, &out);
  // Runs after success and after a jump alike.
  jpeg_destroy_decompress(&cinfo);
  if (!ok) out = TDecodedImage();
  return ok;
}
