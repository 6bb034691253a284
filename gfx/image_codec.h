#pragma once
// Image decoding into the texture canvas, and PNG encoding.
//
// Every decoder yields a square canvas of 32-bit pixels 0xAARRGGBB whose side
// is the smallest power of two ≥ max(width, height) (at least 1), the image
// in its top-left corner, rows `side` pixels apart, plus the image size and
// whether the file carries alpha. Damaged input yields false, never a read
// outside the given bytes.
#include <cstdint>
#include <string>
#include <vector>

struct TDecodedImage {
  std::vector<uint32_t> canvas;
  unsigned width = 0, height = 0;
  unsigned side = 0;
  bool hasAlpha = false;

  // Sizes the image and clears its power-of-two canvas (CanvasSideFor).
  void Allocate(unsigned w, unsigned h, bool alpha);
};

// Images whose canvas side would exceed this are refused before any pixel
// memory is allocated (a 4096 × 4096 canvas is 64 MB).
constexpr unsigned kMaxCanvasSide = 4096;

unsigned CanvasSideFor(unsigned width, unsigned height);

// PNG: 16-bit channels stripped to 8, palettes and grey expanded, opaque
// filler alpha added when the file has none, gamma corrected to 2.2 when the
// file states a gamma. Padding is zero. Has-alpha: an alpha channel, or a
// palette with a non-opaque transparency entry.
bool DecodePng(const std::string& bytes, TDecodedImage& out);
// JPEG: RGB (grey expanded), opaque; the last column and row are repeated
// into the padding so that filtering at the edges does not pull in black.
bool DecodeJpeg(const std::string& bytes, TDecodedImage& out);
// JPEG-2000 (".jp2" boxes or a bare code stream): one component is grey,
// otherwise components 0-2 are red, green, blue and a fourth is alpha.
// Samples of other depths are scaled to 8 bits; the edges are repeated into
// the padding.
bool DecodeJp2(const std::string& bytes, TDecodedImage& out);

// Encodes width × height pixels (row pitch in pixels) as an 8-bit RGB or
// RGBA PNG.
bool EncodePng(const uint32_t* pixels, int width, int height, int pitch, bool alpha, std::string& out);
