// make_image_seeds FOLDER: writes the seeds of fuzz_gfx_image, one small
// image of each kind the decoders take (PNGs of every colour type and bit
// depth, interlaced and with gamma; grey, colour and progressive JPEGs;
// JPEG-2000 files of one, three and four components and a bare code
// stream), then checks that each of them decodes, so that a fuzz run starts
// from inputs that reach the decoders' whole path. Exits non-zero when a
// seed cannot be written or does not decode.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include "gfx/image_codec.h"

namespace {

// Every seed is 13 by 7 pixels, and main rejects any seed that does not decode back to exactly
// this size; the odd width leaves a 4-bit palette row with a half-used last byte (13 samples take
// 7 bytes).
constexpr int kW = 13, kH = 7;

// A pattern every seed samples from: channels change along both axes.
uint8_t Channel(int x, int y, int c) { return uint8_t((x * 19 + y * 37 + c * 71) & 0xFF); }

// libpng write callback: png_set_write_fn passes the std::string as the io pointer, so the encoded
// file builds up in memory in the order libpng emits it.
void AppendToString(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
// Output goes to a string, so there is nothing to flush.
void NoFlush(png_structp) {}

// colorType/bitDepth as libpng names them; `palette` entries are the first
// 16 grey levels with a half-transparent entry when `trns` is set.
std::string Png(int colorType, int bitDepth, bool interlaced, bool gamma, bool trns = false) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here; the structs are freed and an empty string is
  // returned, which main counts as a seed that was not made.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, AppendToString, NoFlush);
  png_set_IHDR(png, info, kW, kH, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[16];
    // Red runs 0, 17, … 255 over the 16 entries, green runs the other way, and blue stays at 75 or
    // below.
    for (int i = 0; i < 16; ++i) palette[i] = {png_byte(i * 17), png_byte(255 - i * 17), png_byte(i * 5)};
    png_set_PLTE(png, info, palette, 16);
    if (trns) {
      png_byte alpha[3] = {255, 128, 0};
      // tRNS alpha applies to palette indices 0, 1 and 2 (opaque, half, fully transparent); the
      // other 13 entries stay opaque.
      png_set_tRNS(png, info, alpha, 3, nullptr);
    }
  }
  if (gamma) png_set_gAMA(png, info, 1.0 / 1.8);
  png_write_info(png, info);
  // Read after png_write_info: 1 for grey and palette, 2 for grey-alpha, 3 for RGB, 4 for RGBA.
  int channels = png_get_channels(png, info);
  int bytesPerSample = bitDepth == 16 ? 2 : 1;
  std::vector<png_byte> rows(size_t(kH) * kW * channels * bytesPerSample + kH);
  std::vector<png_bytep> pointers(kH);
  size_t rowBytes = png_get_rowbytes(png, info);
  // The buffer is rebuilt as exactly rowBytes per row and zeroed, because the palette branch ORs
  // nibbles into it.
  rows.assign(rowBytes * kH, 0);
  for (int y = 0; y < kH; ++y) {
    png_bytep row = &rows[size_t(y) * rowBytes];
    pointers[y] = row;
    for (int x = 0; x < kW; ++x) {
      if (colorType == PNG_COLOR_TYPE_PALETTE) {
        int index = (x + y) & 15;  // 4-bit samples, two a byte
        // An even x fills the high nibble and an odd x the low one; at x=3, y=0, index 3 lands in
        // the low nibble of row[1].
        row[x / 2] |= png_byte(x % 2 ? index : index << 4);
        continue;
      }
      for (int c = 0; c < channels; ++c) {
        uint8_t v = Channel(x, y, c);
        // PNG stores 16-bit samples high byte first, so a channel value of 19 becomes the sample
        // 0x13EC.
        if (bytesPerSample == 2) {
          row[(x * channels + c) * 2] = v;
          row[(x * channels + c) * 2 + 1] = uint8_t(255 - v);
        } else {
          row[x * channels + c] = v;
        }
      }
    }
  }
  // png_write_image takes the full rows and writes the Adam7 passes itself when the image is
  // interlaced.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string Jpeg(bool grey, bool progressive) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The standard error manager ends the process on a libjpeg error instead of returning.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // libjpeg allocates mem and grows it, updating size; both are read only after
  // jpeg_finish_compress.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = kW;
  c.image_height = kH;
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 75, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // Sized for three components; a grey image uses only the first 13 bytes of each row.
  std::vector<unsigned char> row(size_t(kW) * 3);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x)
      for (int k = 0; k < c.input_components; ++k) row[size_t(x) * c.input_components + k] = Channel(x, y, k);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<char*>(mem), size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

// In-memory output for OpenJPEG: pos is the write cursor, which seeks may move backwards, and data
// grows only when pos passes its end.
struct Sink {
  std::string data;
  size_t pos = 0;
};
OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* s = static_cast<Sink*>(user);
  // The string grows before the copy, so memcpy stays inside it.
  if (s->data.size() < s->pos + n) s->data.resize(s->pos + n);
  std::memcpy(&s->data[s->pos], buffer, n);
  s->pos += n;
  return n;
}
OPJ_OFF_T SinkSkip(OPJ_OFF_T n, void* user) {
  auto* s = static_cast<Sink*>(user);
  // Skipped bytes become zero-filled when the string is resized to the new position.
  s->pos += size_t(n);
  if (s->data.size() < s->pos) s->data.resize(s->pos);
  return n;
}
OPJ_BOOL SinkSeek(OPJ_OFF_T to, void* user) {
  auto* s = static_cast<Sink*>(user);
  s->pos = size_t(to);
  if (s->data.size() < s->pos) s->data.resize(s->pos);
  return OPJ_TRUE;
}

// JPEG-2000 with `components` 8-bit components (or `precision` bits), as
// ".jp2" boxes or a bare code stream.
std::string Jp2(int components, bool codeStream, int precision = 8) {
  // Room for up to four components; the seeds use 1, 3 or 4.
  opj_image_cmptparm_t parms[4];
  std::memset(parms, 0, sizeof parms);
  for (int i = 0; i < components; ++i) {
    parms[i].dx = parms[i].dy = 1;
    parms[i].w = kW;
    parms[i].h = kH;
    parms[i].prec = OPJ_UINT32(precision);
  }
  opj_image_t* image = opj_image_create(OPJ_UINT32(components), parms, components == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  image->x1 = kW;
  image->y1 = kH;
  for (int c = 0; c < components; ++c)
    for (int i = 0; i < kW * kH; ++i) image->comps[c].data[i] = Channel(i % kW, i / kW, c) >> (8 - precision);
  if (components == 4) image->comps[3].alpha = 1;
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  // One quality layer at rate 0 asks OpenJPEG for lossless coding.
  params.tcp_rates[0] = 0;
  params.cp_disto_alloc = 1;
  // Two resolution levels mean one wavelet decomposition, which a 7-pixel-high image can hold.
  params.numresolution = 2;
  opj_codec_t* codec = opj_create_compress(codeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  opj_setup_encoder(codec, &params, image);
  Sink out;
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  opj_stream_set_user_data(stream, &out, nullptr);
  opj_stream_set_write_function(stream, SinkWrite);
  opj_stream_set_skip_function(stream, SinkSkip);
  opj_stream_set_seek_function(stream, SinkSeek);
  // Each step runs only if the one before succeeded, and any failure yields an empty string.
  bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok ? out.data : std::string();
}

}  // namespace

// Builds every seed in memory, decodes it with the decoder the fuzzer uses for that kind, and
// writes only the seeds that come back at 13 by 7.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_image_seeds FOLDER\n");
    // Exit code 2 marks a usage error, apart from 1 for failed seeds.
    return 2;
  }
  using Decoder = bool (*)(const std::string&, TDecodedImage&);
  struct Seed {
    const char* name;
    std::string bytes;
    Decoder decode;
  } seeds[] = {
      {"grey8.png", Png(PNG_COLOR_TYPE_GRAY, 8, false, false), DecodePng},
      {"grey16.png", Png(PNG_COLOR_TYPE_GRAY, 16, false, false), DecodePng},
      {"grey_alpha.png", Png(PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false), DecodePng},
      {"rgb8.png", Png(PNG_COLOR_TYPE_RGB, 8, false, false), DecodePng},
      {"rgb16_gamma.png", Png(PNG_COLOR_TYPE_RGB, 16, false, true), DecodePng},
      {"rgba8.png", Png(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false), DecodePng},
      {"rgba_interlaced.png", Png(PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false), DecodePng},
      {"palette4.png", Png(PNG_COLOR_TYPE_PALETTE, 4, false, false), DecodePng},
      {"palette4_trns.png", Png(PNG_COLOR_TYPE_PALETTE, 4, false, false, true), DecodePng},
      {"grey.jpg", Jpeg(true, false), DecodeJpeg},
      {"colour.jpg", Jpeg(false, false), DecodeJpeg},
      {"progressive.jpg", Jpeg(false, true), DecodeJpeg},
      {"grey.jp2", Jp2(1, false), DecodeJp2},
      {"rgb.jp2", Jp2(3, false), DecodeJp2},
      {"rgba.jp2", Jp2(4, false), DecodeJp2},
      {"rgb4bit.jp2", Jp2(3, false, 4), DecodeJp2},
      {"rgb.j2k", Jp2(3, true), DecodeJp2},
  };
  int failures = 0;
  for (const Seed& s : seeds) {
    TDecodedImage image;
    // Empty bytes mean the seed's encoder failed.
    if (s.bytes.empty() || !s.decode(s.bytes, image) || image.width != unsigned(kW) || image.height != unsigned(kH)) {
      std::fprintf(stderr, "make_image_seeds: %s was not made or does not decode\n", s.name);
      ++failures;
      continue;
    }
    std::string path = std::string(argv[1]) + "/" + s.name;
    // FOLDER is not created here, so a missing folder makes every seed fail to write.
    std::ofstream out(path, std::ios::binary);
    out.write(s.bytes.data(), std::streamsize(s.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "make_image_seeds: cannot write %s\n", path.c_str());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
