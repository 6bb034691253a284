/*
 * Rasterises glyph outlines on demand and keeps the coverage images in a hash map keyed by every
 * input that changes the pixels. Each entry also holds a shared pointer to its font, so the raw
 * font pointer in the key stays valid while the entry exists.
 */
#include "gfx/text/glyph_cache.h"

#include <cstring>
#include <vector>

namespace {

size_t Mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

size_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

size_t TGlyphKeyHash::operator()(const TGlyphKey& k) const {
  size_t h = reinterpret_cast<size_t>(k.font);
  h = Mix(h, static_cast<size_t>(k.glyph));
  h = Mix(h, FloatBits(k.transform.xx));
  h = Mix(h, FloatBits(k.transform.xy));
  h = Mix(h, FloatBits(k.transform.yx));
  h = Mix(h, FloatBits(k.transform.yy));
  // The two quarter offsets (0..3 each) are packed into one four-bit hash input.
  h = Mix(h, static_cast<size_t>(k.quarterX) << 2 | k.quarterY);
  return Mix(h, FloatBits(k.grow));
}

std::shared_ptr<const TCoverageImage> TGlyphCache::Get(const std::shared_ptr<const TVectorFont>& font,
                                                       const TGlyphKey& key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) return it->second.image;

  std::vector<TGlyphEdge> edges;
  font->DecodeOutline(key.glyph, edges);  // a damaged outline draws what decoded
  std::shared_ptr<TCoverageImage> image;
  // With growth, the edges are mapped to target space here and rasterised with the identity
  // transform, so the growth radius means target pixels at any scale.
  if (key.grow > 0) {
    // Grow in target pixels: map the outline first, then thicken it.
    const TGlyphTransform& m = key.transform;
    for (TGlyphEdge& e : edges) {
      float x0 = e.x0 * m.xx + e.y0 * m.yx, y0 = e.x0 * m.xy + e.y0 * m.yy;
      float x1 = e.x1 * m.xx + e.y1 * m.yx, y1 = e.x1 * m.xy + e.y1 * m.yy;
      e = {x0, y0, x1, y1, e.winding};
    }
    image = std::make_shared<TCoverageImage>(
        RasterizeEdges(GrowEdges(edges, key.grow), TGlyphTransform{}, key.quarterX * 0.25f, key.quarterY * 0.25f));
  } else {
    image = std::make_shared<TCoverageImage>(
        RasterizeEdges(edges, key.transform, key.quarterX * 0.25f, key.quarterY * 0.25f));
  }
  ++rasterizations_;

  size_t pixels = image->coverage.size();
  // When the new image would pass the limit, every entry is dropped and the new image is then
  // counted alone.
  if (pixels_ + pixels > kMaxPixels) Clear();
  pixels_ += pixels;
  entries_.emplace(key, Entry{font, image});
  return image;
}

void TGlyphCache::Clear() {
  entries_.clear();
  pixels_ = 0;
}

TGlyphCache& GlyphCache() {
  static TGlyphCache cache;
  return cache;
}
