// JPEG-2000 through OpenJPEG, reading from memory.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>

#include "gfx/image_codec.h"

namespace {

// The in-memory stream that OpenJPEG reads through Read, Skip and Seek. `pos` stays within
// 0…`size`, and each callback clamps to that range.
struct Source {
  const unsigned char* data;
  size_t size;
  size_t pos;
};

// Copies up to `count` bytes from the current position and advances it. A short read happens only
// at the tail. Once `pos` reaches `size`, it returns (OPJ_SIZE_T)-1, which OpenJPEG takes as end
// of stream.
OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<Source*>(user);
  if (s->pos >= s->size) return OPJ_SIZE_T(-1);
  size_t n = std::min<size_t>(count, s->size - s->pos);
  std::memcpy(buffer, s->data + s->pos, n);
  s->pos += n;
  return n;
}
// Moves by `count` and returns how far it really moved. A backward skip stops at the start: asking
// for −10 at position 4 moves back 4 and returns −4. A forward skip stops at the end.
OPJ_OFF_T Skip(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<Source*>(user);
  if (count < 0) {
    size_t back = std::min<size_t>(size_t(-count), s->pos);
    s->pos -= back;
    return -OPJ_OFF_T(back);
  }
  size_t n = std::min<size_t>(size_t(count), s->size - s->pos);
  s->pos += n;
  return OPJ_OFF_T(n);
}
// Jumps to an absolute offset. Negative offsets are refused, and so are offsets past the end. An
// offset equal to `size` is accepted and leaves the stream at its end.
OPJ_BOOL Seek(OPJ_OFF_T to, void* user) {
  auto* s = static_cast<Source*>(user);
  if (to < 0 || size_t(to) > s->size) return OPJ_FALSE;
  s->pos = size_t(to);
  return OPJ_TRUE;
}
// Drops every info, warning and error message, so decoding failures show only as a false return.
void Quiet(const char*, void*) {}

// An 8-bit sample of component `c` at image pixel (x, y).
uint32_t Sample(const opj_image_comp_t& c, unsigned x, unsigned y, unsigned w, unsigned h) {
  // Maps the image pixel onto the component's own grid, which may be subsampled. With w = 100 and
  // c.w = 50, x = 99 gives 99·50/100 = 49. The min keeps the index inside the grid.
  unsigned cx = std::min<unsigned>(unsigned(uint64_t(x) * c.w / w), c.w - 1);
  unsigned cy = std::min<unsigned>(unsigned(uint64_t(y) * c.h / h), c.h - 1);
  int64_t v = c.data[size_t(cy) * c.w + cx];
  // Signed samples are shifted into the unsigned range: for a precision of 8, −128…127 becomes
  // 0…255.
  if (c.sgnd) v += int64_t(1) << (c.prec - 1);
  // Brings any precision to 8 bits. A 12-bit 4095 shifts right by 4 to 255, and a 4-bit 15 shifts
  // left by 4 to 240. The clamp then limits out-of-range values.
  if (c.prec > 8)
    v >>= (c.prec - 8);
  else if (c.prec < 8)
    v <<= (8 - c.prec);
  return uint32_t(std::clamp<int64_t>(v, 0, 255));
}

}  // namespace

// Picks the codec from the leading bytes, then reads the header, checks the size and decodes. It
// validates the first four components and writes the canvas with repeated edges. The image, codec
// and stream are always released, and a failure leaves `out` empty.
bool DecodeJp2(const std::string& bytes, TDecodedImage& out) {
  out = TDecodedImage();
  // At least 12 bytes, so both signature comparisons below stay inside the input.
  if (bytes.size() < 12) return false;
  static const unsigned char kJp2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' '};
  static const unsigned char kCodeStream[] = {0xFF, 0x4F, 0xFF, 0x51};
  OPJ_CODEC_FORMAT format;
  if (std::memcmp(bytes.data(), kJp2Signature, sizeof kJp2Signature) == 0)
    format = OPJ_CODEC_JP2;
  else if (std::memcmp(bytes.data(), kCodeStream, sizeof kCodeStream) == 0)
    format = OPJ_CODEC_J2K;
  else
    return false;

  Source src{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
  // OPJ_TRUE makes this an input stream. The stream only keeps a pointer to `src`, so `src` must
  // outlive it.
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (!stream) return false;
  opj_stream_set_user_data(stream, &src, nullptr);
  // The total length lets OpenJPEG bound its reads and seeks.
  opj_stream_set_user_data_length(stream, bytes.size());
  opj_stream_set_read_function(stream, Read);
  opj_stream_set_skip_function(stream, Skip);
  opj_stream_set_seek_function(stream, Seek);

  opj_codec_t* codec = opj_create_decompress(format);
  opj_image_t* image = nullptr;
  bool ok = false;
  if (codec) {
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    // opj_read_header allocates `image`. It is destroyed after the branch whether or not decoding
    // succeeds.
    if (opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &image) && image) {
      unsigned w = image->x1 > image->x0 ? image->x1 - image->x0 : 0;
      unsigned h = image->y1 > image->y0 ? image->y1 - image->y0 : 0;
      // Size limits are checked before opj_decode, so oversized images never get their samples
      // decoded.
      bool sane = w > 0 && h > 0 && w <= kMaxCanvasSide && h <= kMaxCanvasSide && image->numcomps >= 1;
      if (sane && opj_decode(codec, stream, image) && opj_end_decompress(codec, stream)) {
        unsigned n = image->numcomps;
        bool compsOk = true;
        // Only the components that are sampled below (at most four) must have data and a precision
        // between 1 and 31. That range keeps the shifts in Sample defined.
        for (unsigned i = 0; i < n && i < 4; ++i) {
          const opj_image_comp_t& c = image->comps[i];
          if (!c.data || c.w == 0 || c.h == 0 || c.prec == 0 || c.prec > 31) compsOk = false;
        }
        // Two components have no mapping here and are refused.
        if (compsOk && (n == 1 || n >= 3)) {
          out.Allocate(w, h, n >= 4);
          unsigned side = out.side;
          for (unsigned y = 0; y < h; ++y) {
            uint32_t* row = out.canvas.data() + size_t(y) * side;
            for (unsigned x = 0; x < w; ++x) {
              if (n == 1) {
                // Multiplying by 0x010101 copies the grey value into red, green and blue: 0x80
                // becomes 0xFF808080.
                row[x] = 0xFF000000u + Sample(image->comps[0], x, y, w, h) * 0x010101u;
              } else {
                uint32_t a = n >= 4 ? Sample(image->comps[3], x, y, w, h) : 255;
                row[x] = a << 24 | Sample(image->comps[0], x, y, w, h) << 16 |
                         Sample(image->comps[1], x, y, w, h) << 8 | Sample(image->comps[2], x, y, w, h);
              }
            }
            // Fills the row's padding with its last pixel.
            for (unsigned x = w; x < side; ++x) row[x] = row[w - 1];
          }
          // Whole padded rows, padding included, copy the last image row, so the corner takes the
          // bottom-right pixel.
          for (unsigned y = h; y < side; ++y)
            std::memcpy(out.canvas.data() + size_t(y) * side, out.canvas.data() + size_t(h - 1) * side,
                        side * sizeof(uint32_t));
          ok = true;
        }
      }
    }
  }
  if (image) opj_image_destroy(image);
  if (codec) opj_destroy_codec(codec);
  opj_stream_destroy(stream);
  // Failures reset the output, so a half-filled canvas never reaches the caller.
  if (!ok) out = TDecodedImage();
  return ok;
}
