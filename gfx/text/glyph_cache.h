#pragma once
// TGlyphCache: rasterised glyphs kept for reuse, keyed by font, glyph,
// transform (size, slant, rotation), quarter-pixel offset and ink growth
// (bold or outline). Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "gfx/text/glyph_rasterizer.h"
#include "gfx/text/vector_font.h"

struct TGlyphKey {
  const TVectorFont* font = nullptr;
  int glyph = 0;
  TGlyphTransform transform;
  uint8_t quarterX = 0, quarterY = 0;  // 0..3
  float grow = 0;                      // ink growth in target pixels

  bool operator==(const TGlyphKey& o) const {
    return font == o.font && glyph == o.glyph && transform.xx == o.transform.xx && transform.xy == o.transform.xy &&
           transform.yx == o.transform.yx && transform.yy == o.transform.yy && quarterX == o.quarterX &&
           quarterY == o.quarterY && grow == o.grow;
  }
};

struct TGlyphKeyHash {
  size_t operator()(const TGlyphKey& k) const;
};

class TGlyphCache {
 public:
  // The cache is emptied when it holds more than this many pixels.
  static constexpr size_t kMaxPixels = 16u << 20;

  // The coverage image for `key` (font kept alive by `font`), rasterised on
  // first use. Never null; an empty image for a glyph without ink.
  std::shared_ptr<const TCoverageImage> Get(const std::shared_ptr<const TVectorFont>& font, const TGlyphKey& key);

  size_t Size() const { return entries_.size(); }
  size_t Rasterizations() const { return rasterizations_; }
  void Clear();

 private:
  struct Entry {
    std::shared_ptr<const TVectorFont> font;
    std::shared_ptr<const TCoverageImage> image;
  };
  std::unordered_map<TGlyphKey, Entry, TGlyphKeyHash> entries_{2039};
  size_t pixels_ = 0;
  size_t rasterizations_ = 0;
};

// The process-wide glyph cache used by text drawing.
TGlyphCache& GlyphCache();
