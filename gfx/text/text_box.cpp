#include "gfx/text/text_box.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "app/settings.h"
#include "gfx/text/font_cache.h"
#include "gfx/text/glyph_cache.h"
#include "gfx/text/glyph_rasterizer.h"
#include "gfx/text/text_target.h"

namespace {

// Glyphs placed farther than this many pixels from the target's origin are
// not drawn.
constexpr float kMaxTextCoordinate = 1.0e7f;

uint32_t ScaleAlpha(uint32_t argb, float alpha) {
  if (alpha >= 1.0f) return argb;
  float a = static_cast<float>(argb >> 24) * std::max(0.0f, alpha);
  return static_cast<uint32_t>(a + 0.5f) << 24 | (argb & 0xFFFFFF);
}

// Maps box pixels to target pixels: scale, rotate, move.
struct BoxToTarget {
  float x, y, cosA, sinA, scale;
  float lift = 0;  // a vertical offset added after scaling (rotated with the text)
  void Map(float bx, float by, float& tx, float& ty) const {
    float X = bx * scale, Y = by * scale + lift;
    tx = x + X * cosA - Y * sinA;
    ty = y + X * sinA + Y * cosA;
  }
};

}  // namespace

TTextBox::TTextBox() : offsetAfterScale_(GetSettingFlag("textspriterender")) { params_.face = kDefaultFontFile; }

void TTextBox::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  dirty_ = true;
}

void TTextBox::SetFont(const std::string& face, int size, uint32_t argb) {
  if (face == params_.face && size == params_.size && argb == params_.color) return;
  params_.face = face;
  params_.size = size;
  params_.color = argb;
  dirty_ = true;
}

void TTextBox::SetLinkColors(uint32_t normal, uint32_t hover) {
  if (normal == params_.linkColor && hover == params_.linkHoverColor) return;
  params_.linkColor = normal;
  params_.linkHoverColor = hover;
  dirty_ = true;
}

void TTextBox::SetHoverLink(const std::string& id) {
  if (id != hoverLink_) drawListValid_ = false;
  hoverLink_ = id;
}

void TTextBox::SetSize(float width, float height) {
  if (height != height_) drawListValid_ = false;
  height_ = height;  // vertical placement only; no new layout needed
  if (width == params_.boxWidth) return;
  params_.boxWidth = width;
  dirty_ = true;
}

void TTextBox::SetAlignment(int flags) {
  if ((flags & (kVAlignCenter | kVAlignBottom)) != valign_) drawListValid_ = false;
  valign_ = flags & (kVAlignCenter | kVAlignBottom);
  if ((flags & 3) == params_.alignment) return;
  params_.alignment = flags & 3;
  dirty_ = true;
}

void TTextBox::Layout() {
  if (!dirty_) return;
  layout_ = LayoutMarkedText(text_, params_);
  dirty_ = false;
  drawListValid_ = false;
  ++layoutCount_;
}

const TTextLayout& TTextBox::Lines() {
  Layout();
  return layout_;
}

void TTextBox::GetTextExtent(float& width, float& height) {
  Layout();
  width = layout_.width;
  height = layout_.height;
}

float TTextBox::VerticalOffset() const {
  float top = 0;
  if (height_ > 0 && (valign_ & kVAlignBottom))
    top = height_ - layout_.height;
  else if (height_ > 0 && (valign_ & kVAlignCenter))
    top = (height_ - layout_.height) / 2.0f;
  return std::round(top);
}

std::string TTextBox::GetLinkAt(float x, float y) {
  Layout();
  // Lines are hit where drawing puts them.
  y -= VerticalOffset();
  for (const TTextLine& line : layout_.lines) {
    if (y < line.y || y >= line.y + line.height) continue;
    for (const TTextRun& run : line.runs) {
      if (run.linkId.empty() || run.glyphs.empty()) continue;
      float left = line.x + run.glyphs.front().x / 4.0f, right = line.x + run.endX / 4.0f;
      if (x >= left && x < right) return run.linkId;
    }
  }
  return std::string();
}

void TTextBox::Draw(TTextTarget& target, const TTextDrawParams& params) {
  Layout();
  // A move by whole pixels keeps every glyph's quarter-pixel offset, so the
  // previous draw's images serve at shifted places.
  const TTextDrawParams& old = drawListParams_;
  const float dx = params.x - old.x, dy = params.y - old.y;
  int ix = 0, iy = 0;
  if (!drawListValid_ || params.rotation != old.rotation || params.scale != old.scale ||
      params.alpha != old.alpha || !(dx == std::floor(dx)) || !(dy == std::floor(dy)) || std::fabs(dx) > 1e6f ||
      std::fabs(dy) > 1e6f) {
    BuildDrawList(params);
  } else {
    ix = static_cast<int>(dx);
    iy = static_cast<int>(dy);
  }
  for (const TDrawItem& item : drawList_) target.BlendCoverage(item.x + ix, item.y + iy, *item.image, item.argb);
}

void TTextBox::BuildDrawList(const TTextDrawParams& params) {
  drawList_.clear();
  drawListParams_ = params;
  drawListValid_ = true;
  // The vertical placement is a whole number of pixels, scaled with the
  // text or (the "textspriterender" variant) added after scaling; unscaled
  // text lands in the same place either way.
  float top = VerticalOffset();

  const float radians = params.rotation * std::numbers::pi_v<float> / 180.0f;
  BoxToTarget map{params.x, params.y, std::cos(radians), std::sin(radians), params.scale};
  if (offsetAfterScale_) {
    map.lift = top;
    top = 0;
  }
  TGlyphCache& cache = GlyphCache();

  auto drawGlyph = [&](const TTextRun& run, const TPlacedGlyph& g, float lineX, float baseY, float grow,
                       uint32_t argb) {
    float tx, ty;
    map.Map(lineX + g.x / 4.0f, baseY, tx, ty);
    // Far outside any target (or not a number): nothing to draw, and the
    // pixel arithmetic below stays within int.
    if (!(std::fabs(tx) <= kMaxTextCoordinate && std::fabs(ty) <= kMaxTextCoordinate)) return;
    // Glyphs sit on quarter pixels: the whole pixel goes to the target, the
    // quarter into the rasterised (and cached) image.
    long qx = std::lround(tx * 4.0f), qy = std::lround(ty * 4.0f);
    long ix = qx >= 0 ? qx / 4 : -((-qx + 3) / 4), iy = qy >= 0 ? qy / 4 : -((-qy + 3) / 4);
    const float fs = g.scale / 4.0f * params.scale;  // target pixels per font pixel
    const float slant = run.italic ? kItalicSlant : 0.0f;
    TGlyphKey key;
    key.font = g.font;
    key.glyph = g.glyph;
    key.transform = {fs * map.cosA, fs * map.sinA, fs * (-slant * map.cosA - map.sinA),
                     fs * (map.cosA - slant * map.sinA)};
    key.quarterX = static_cast<uint8_t>(qx - ix * 4);
    key.quarterY = static_cast<uint8_t>(qy - iy * 4);
    key.grow = grow;
    const auto& font = g.font == run.font.get() ? run.font : run.fallback;
    if (!font) return;
    auto image = cache.Get(font, key);
    if (!image->Empty()) drawList_.push_back({static_cast<int>(ix), static_cast<int>(iy), std::move(image), argb});
  };

  for (const TTextLine& line : layout_.lines) {
    const float baseY = top + line.y + line.baseline;
    for (const TTextRun& run : line.runs) {
      uint32_t color = run.color;
      if (!run.linkId.empty()) color = run.linkId == hoverLink_ ? run.linkHoverColor : run.linkColor;
      color = ScaleAlpha(color, params.alpha);
      // Outlines go behind all of the run's glyphs.
      if (run.outlineWidth > 0) {
        uint32_t outline = ScaleAlpha(run.outlineColor, params.alpha);
        for (const TPlacedGlyph& g : run.glyphs)
          drawGlyph(run, g, line.x, baseY, static_cast<float>(run.outlineWidth) * params.scale, outline);
      }
      // Bold thickens the glyphs by an outline in their own colour.
      const float bold = run.bold ? static_cast<float>(run.size) * 0.0125f * params.scale : 0.0f;
      for (const TPlacedGlyph& g : run.glyphs) drawGlyph(run, g, line.x, baseY, bold, color);

      if (run.underline && !run.glyphs.empty()) {
        const float size = static_cast<float>(run.size);
        const float left = line.x + run.glyphs.front().x / 4.0f, right = line.x + run.endX / 4.0f;
        const float y0 = baseY + size * 0.1f, y1 = y0 + std::max(1.0f, size * 0.06f);
        float cx[4], cy[4];
        map.Map(left, y0, cx[0], cy[0]);
        map.Map(right, y0, cx[1], cy[1]);
        map.Map(right, y1, cx[2], cy[2]);
        map.Map(left, y1, cx[3], cy[3]);
        std::vector<TGlyphEdge> edges;
        for (int i = 0; i < 4; ++i) edges.push_back({cx[i], cy[i], cx[(i + 1) % 4], cy[(i + 1) % 4], 1});
        auto bar = std::make_shared<TCoverageImage>(RasterizeEdges(edges, TGlyphTransform{}, 0, 0));
        if (!bar->Empty()) drawList_.push_back({0, 0, std::move(bar), color});
      }
    }
  }
}
