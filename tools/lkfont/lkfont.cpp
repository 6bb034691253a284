// lkfont IN.ttf OUT.mvec [--ranges=LIST] [--max=N] [--em=PIXELS]
//
// Converts a TrueType/OpenType font into the engine's vector font format
// ".mvec": every code point of LIST that the font maps becomes one glyph
// with its outline (lines and quadratic curves; cubic curves are split into
// quadratics) and metrics. LIST is comma-separated hexadecimal code points
// or ranges ("20-7E,A0-FF"); without it the built-in font's set is used.
// The result is parsed back before it is written.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gfx/text/vector_font.h"
#include "tools/lkfont/mvec_writer.h"

namespace {

// The set the built-in font carries: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic capitals and small letters, common punctuation and
// arrows (468 glyphs from a font that has them all).
constexpr char kDefaultRanges[] =
    "20-7E,A0-17F,391-3A1,3A3-3A9,3B1-3C9,401-40C,40E-44F,"
    "2013-2014,2018-201A,201C-201E,2020-2022,2026,2030,2039-203A,20AC,2116,2122,2190-2193";

int Usage() {
  std::fprintf(stderr, "usage: lkfont IN.ttf OUT.mvec [--ranges=LIST] [--max=N] [--em=PIXELS]\n");
  return 2;
}

bool ParseRanges(const std::string& text, std::vector<std::pair<uint32_t, uint32_t>>& out) {
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    char* end = nullptr;
    unsigned long lo = std::strtoul(item.c_str(), &end, 16);
    unsigned long hi = lo;
    if (*end == '-') hi = std::strtoul(end + 1, &end, 16);
    if (*end != '\0' || hi < lo || hi > 0x10FFFF) return false;
    out.emplace_back(static_cast<uint32_t>(lo), static_cast<uint32_t>(hi));
  }
  return !out.empty();
}

// Walks a FreeType outline into the glyph writer, scaling font units to
// font pixels and turning y downwards.
struct OutlineSink {
  TMvecGlyphWriter* glyph;
  float scale;
  FT_Vector last{0, 0};

  float X(const FT_Vector* v) const { return static_cast<float>(v->x) * scale; }
  float Y(const FT_Vector* v) const { return -static_cast<float>(v->y) * scale; }

  static int Move(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->glyph->MoveTo(s->X(to), s->Y(to));
    s->last = *to;
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->glyph->LineTo(s->X(to), s->Y(to));
    s->last = *to;
    return 0;
  }
  static int Conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->glyph->QuadTo(s->X(control), s->Y(control), s->X(to), s->Y(to));
    s->last = *to;
    return 0;
  }
  // A cubic becomes four quadratics: split at t = 1/4, 1/2, 3/4 and give
  // each piece the control point where its end tangents meet (approximated
  // by (3·(c1 + c2) − p0 − p3) / 4).
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    double p[4][2] = {{double(s->last.x), double(s->last.y)},
                      {double(c1->x), double(c1->y)},
                      {double(c2->x), double(c2->y)},
                      {double(to->x), double(to->y)}};
    auto at = [&](double t, int k) {
      double u = 1 - t;
      return u * u * u * p[0][k] + 3 * u * u * t * p[1][k] + 3 * u * t * t * p[2][k] + t * t * t * p[3][k];
    };
    auto d = [&](double t, int k) {
      double u = 1 - t;
      return 3 * u * u * (p[1][k] - p[0][k]) + 6 * u * t * (p[2][k] - p[1][k]) + 3 * t * t * (p[3][k] - p[2][k]);
    };
    const int pieces = 4;
    for (int i = 0; i < pieces; ++i) {
      double t0 = double(i) / pieces, t1 = double(i + 1) / pieces, h = t1 - t0;
      // Piece as a cubic: q0, q0 + h·d0/3, q3 − h·d1/3, q3.
      double cx = 0, cy = 0;
      for (int k = 0; k < 2; ++k) {
        double q0 = at(t0, k), q3 = at(t1, k);
        double a = q0 + h * d(t0, k) / 3, b = q3 - h * d(t1, k) / 3;
        (k == 0 ? cx : cy) = (3 * (a + b) - q0 - q3) / 4;
      }
      FT_Vector control{static_cast<FT_Pos>(cx), static_cast<FT_Pos>(cy)};
      FT_Vector end{static_cast<FT_Pos>(at(t1, 0)), static_cast<FT_Pos>(at(t1, 1))};
      if (i == pieces - 1) end = *to;
      s->glyph->QuadTo(s->X(&control), s->Y(&control), s->X(&end), s->Y(&end));
    }
    s->last = *to;
    return 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string input = argv[1], output = argv[2];
  std::string ranges = kDefaultRanges;
  long maxGlyphs = -1;
  int em = 32;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--ranges=", 0) == 0) {
      ranges = arg.substr(9);
    } else if (arg.rfind("--max=", 0) == 0) {
      maxGlyphs = std::atol(arg.c_str() + 6);
    } else if (arg.rfind("--em=", 0) == 0) {
      em = std::atoi(arg.c_str() + 5);
    } else {
      return Usage();
    }
  }
  std::vector<std::pair<uint32_t, uint32_t>> wanted;
  if (!ParseRanges(ranges, wanted)) {
    std::fprintf(stderr, "lkfont: bad code point list '%s'\n", ranges.c_str());
    return 2;
  }
  if (em < 1 || em > 200) {
    std::fprintf(stderr, "lkfont: --em must be 1..200\n");
    return 2;
  }

  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "lkfont: FreeType failed to start\n");
    return 1;
  }
  FT_Face face;
  if (FT_New_Face(library, input.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "lkfont: cannot read font '%s'\n", input.c_str());
    FT_Done_FreeType(library);
    return 1;
  }
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    std::fprintf(stderr, "lkfont: '%s' has no outlines\n", input.c_str());
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 1;
  }
  const float scale = static_cast<float>(em) / face->units_per_EM;

  TMvecWriter writer;
  int missing = 0, clamped = 0;
  for (auto [lo, hi] : wanted) {
    for (uint32_t code = lo; code <= hi; ++code) {
      if (maxGlyphs >= 0 && static_cast<long>(writer.Count()) >= maxGlyphs) break;
      FT_UInt index = FT_Get_Char_Index(face, code);
      if (index == 0) {
        ++missing;
        continue;
      }
      if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
          face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        ++missing;
        continue;
      }
      FT_Outline* outline = &face->glyph->outline;
      // TrueType outlines keep the ink on the right of their direction,
      // PostScript ones on the left; y turned downwards keeps that side.
      auto side = FT_Outline_Get_Orientation(outline) == FT_ORIENTATION_POSTSCRIPT
                      ? TMvecGlyphWriter::FillSide::kLeft
                      : TMvecGlyphWriter::FillSide::kRight;
      TMvecGlyphWriter glyph(code, face->glyph->metrics.horiAdvance * scale, side);
      FT_BBox box{0, 0, 0, 0};
      if (outline->n_points > 0) FT_Outline_Get_BBox(outline, &box);
      glyph.SetInkBox(box.xMin * scale, -box.yMax * scale, box.xMax * scale, -box.yMin * scale);
      OutlineSink sink{&glyph, scale};
      FT_Outline_Funcs funcs{};
      funcs.move_to = &OutlineSink::Move;
      funcs.line_to = &OutlineSink::Line;
      funcs.conic_to = &OutlineSink::Conic;
      funcs.cubic_to = &OutlineSink::Cubic;
      if (outline->n_points > 0) FT_Outline_Decompose(outline, &funcs, &sink);
      if (!glyph.InRange()) ++clamped;
      writer.Add(std::move(glyph));
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  if (writer.Count() == 0) {
    std::fprintf(stderr, "lkfont: the font maps none of the requested code points\n");
    return 1;
  }
  std::string image = writer.Build(static_cast<uint16_t>(em));
  std::string why;
  if (!TVectorFont::Parse(image, &why)) {
    std::fprintf(stderr, "lkfont: the converted font does not parse back: %s\n", why.c_str());
    return 1;
  }
  std::ofstream out(output, std::ios::binary);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "lkfont: cannot write '%s'\n", output.c_str());
    return 1;
  }
  std::printf("lkfont: %zu glyphs, %zu bytes written to %s (%d code points not in the font", writer.Count(),
              image.size(), output.c_str(), missing);
  if (clamped) std::printf(", %d glyphs clamped to the 16-bit range", clamped);
  std::printf(")\n");
  return 0;
}
