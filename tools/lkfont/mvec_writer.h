#pragma once
// Builds ".mvec" font images ("MVC4"): glyph records sorted by code point
// followed by each glyph's outline commands. Coordinates are given in font
// pixels (y downwards) and stored in 1/128 units.
#include <cstdint>
#include <string>
#include <vector>

class TMvecGlyphWriter {
 public:
  // Which side of the outline's edges the ink lies on.
  enum class FillSide { kLeft, kRight };

  TMvecGlyphWriter(uint32_t code, float advance, FillSide side);

  // The ink box: left, top (negative above the baseline), right, bottom.
  void SetInkBox(float left, float top, float right, float bottom);
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void QuadTo(float cx, float cy, float x, float y);

  uint32_t Code() const { return code_; }
  // False when a value did not fit the file's 16-bit range (it was clamped).
  bool InRange() const { return inRange_; }

 private:
  friend class TMvecWriter;
  int16_t Unit(float v);
  void Point(float x, float y);

  uint32_t code_;
  bool inRange_ = true;
  int16_t advance_ = 0;
  int16_t box_[4] = {0, 0, 0, 0};
  std::string commands_;
};

class TMvecWriter {
 public:
  void Add(TMvecGlyphWriter glyph) { glyphs_.push_back(std::move(glyph)); }
  size_t Count() const { return glyphs_.size(); }
  // The finished image; glyphs sorted by code point (later duplicates
  // dropped). `emPixels` goes into the header's free bytes for reference.
  std::string Build(uint16_t emPixels) const;

 private:
  std::vector<TMvecGlyphWriter> glyphs_;
};
