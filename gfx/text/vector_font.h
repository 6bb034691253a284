#pragma once
// TVectorFont: one parsed ".mvec" font image (magic "MVC4"): the glyph
// records sorted by code point, the font's ascent and descent, per-glyph
// shrink factors, and the decoding of glyph outlines into straight edges.
//
// Units: the file stores 1/128 units; this class reports "font pixels"
// (file units / 128), y downwards, the baseline at y = 0.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TGlyphRecord {
  uint32_t code = 0;
  int16_t xMin = 0, xMax = 0;  // ink left and right edges
  int16_t yMin = 0, yMax = 0;  // ink top (negative above the baseline), bottom
  int16_t advance = 0;
  uint32_t outlineOffset = 0;  // from the start of the image
};

// A straight piece of a glyph outline in font pixels. `winding` is +1 when
// the glyph's fill lies on the edge's right (as seen with y downwards), −1
// when it lies on its left; edges filled on both sides or on neither are
// not produced.
struct TGlyphEdge {
  float x0, y0, x1, y1;
  int winding;
};

class TVectorFont {
 public:
  // Most edges one glyph may decode to; longer outlines count as damaged.
  static constexpr size_t kMaxEdges = 20000;

  // Parses a font image (taking ownership of the bytes). Null when the image
  // is not a usable "MVC4" font; `why` then says what is wrong.
  static std::shared_ptr<const TVectorFont> Parse(std::string image, std::string* why = nullptr);

  size_t GlyphCount() const { return codes_.size(); }
  // Index of the glyph for `code` by binary search, or −1.
  int FindGlyph(uint32_t code) const;
  const TGlyphRecord& Glyph(int index) const { return glyphs_[static_cast<size_t>(index)]; }
  // 1, or less for a glyph taller than the padded line (see the .cpp).
  float Shrink(int index) const { return shrink_[static_cast<size_t>(index)]; }

  float Ascent() const { return ascent_; }
  float Descent() const { return descent_; }
  // Full line height: ascent and descent are 80 % of it, with 15 % of it
  // above the ascent and 5 % below the descent.
  float LineHeight() const { return (ascent_ + descent_) / 0.8f; }
  float TopPadding() const { return 0.15f * LineHeight(); }
  float BottomPadding() const { return 0.05f * LineHeight(); }
  // Quarter pixels of layout per font pixel for text of `size` pixels.
  float LayoutScale(float size) const { return 0.8f * size * 4.0f / (ascent_ + descent_); }

  // Appends the outline of glyph `index` to `edges`; quadratic curves become
  // three straight segments (t = 1/3, 2/3, 1). False when the outline data
  // is damaged (runs past the image, lacks its end command or is too long);
  // the edges decoded up to the fault stay in `edges`.
  bool DecodeOutline(int index, std::vector<TGlyphEdge>& edges) const;

  const std::string& Image() const { return image_; }

 private:
  TVectorFont() = default;

  std::string image_;
  std::vector<uint32_t> codes_;  // parallel to glyphs_, for the search
  std::vector<TGlyphRecord> glyphs_;
  std::vector<float> shrink_;
  float ascent_ = 0, descent_ = 0;
};
