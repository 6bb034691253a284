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
  h = Mix(h, static_cast<size_t>(k.quarterX) << 2 | k.quarterY);
  return Mix(h, FloatBits(k.grow));
}

std::shared_ptr<const TCoverageImage> TGlyphCache::Get(const std::shared_ptr<const TVectorFont>& font,
                                                       const TGlyphKey& key) {
  auto it = entries_.find(key);
  if (it != entries_.end()) return it->second.image;

  std::vector<TGlyphEdge> edges;
  font->DecodeOutline(key.glyph, edges);  // a damaged outline draws what decoded
  auto image = std::make_shared<TCoverageImage>(
      RasterizeEdges(edges, key.transform, key.quarterX * 0.25f, key.quarterY * 0.25f));
  if (key.grow > 0) *image = DilateCoverage(*image, key.grow);
  ++rasterizations_;

  size_t pixels = image->coverage.size();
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
