/*
 * Builds, places and draws the pointing tooltip. The constructor sets up a fixed-size text sprite.
 * Place works out the box and the text position for a cursor, and Draw offsets both by an origin.
 * Draw uses box_ as Place last left it, so Place must run before Draw.
 */
#include "game/adventure/scene/scene_tooltip.h"

#include <algorithm>
#include <cmath>

#include "game/adventure/scene/scene_fade.h"
#include "gfx/renderer.h"
#include "gfx/sprite/text_sprite.h"
#include "gfx/vertex.h"

namespace {

constexpr float kMaxCoord = 1.0e6f;

// NaN or infinite values become 0, and other values are kept within ±1e6 so the int32 casts in
// Place stay in range.
float Finite(float v) { return std::isfinite(v) ? std::clamp(v, -kMaxCoord, kMaxCoord) : 0.0f; }

void DrawEdge(const TRect& r, uint32_t argb) {
  // The right and bottom edges are one pixel in, so the outline lies on the rectangle's last row
  // and column.
  float x0 = float(r.left), y0 = float(r.top), x1 = float(r.right) - 1, y1 = float(r.bottom) - 1;
  TVertex v[8];
  // Point pairs make four segments: top, right, bottom, left.
  const float pts[8][2] = {{x0, y0}, {x1, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y1}, {x0, y0}};
  for (int i = 0; i < 8; ++i) {
    v[i].x = pts[i][0];
    v[i].y = pts[i][1];
    v[i].diffuse = argb;
  }
  DrawPlain(kPrimLineList, v, 8);
}

}  // namespace

tSceneTooltip::tSceneTooltip(const std::string& text, const std::string& font, int lineHeight, TColor color)
    : text_(std::make_shared<TTextSprite>(kWidth, kHeight)) {
  // A line height of 0 or less gives 20; larger heights are capped at 400.
  int size = lineHeight > 0 ? std::min(lineHeight, 400) : 20;
  text_->SetFont(font, size, SafeColor(color).ToDevice());
  text_->SetAlignment(kAlignment);
  text_->SetText(text);
}

tSceneTooltip::~tSceneTooltip() = default;

const std::string& tSceneTooltip::Text() const { return text_->GetText(); }

void tSceneTooltip::Place(TVec2 cursor, const TRect& bounds, int marginX, int marginY) {
  cursor = {Finite(cursor.x), Finite(cursor.y)};
  // The text box, then the laid-out text inside it (centred, at the bottom).
  float left = cursor.x - kWidth / 2, top = cursor.y - 10 - kHeight;
  float w = 0, h = 0;
  text_->TextBox().GetTextExtent(w, h);
  // Example: cursor (300, 200) gives left 200 and top 160. Text 80×16 then gives textLeft 260 and
  // textTop 174. With margins 4 and 2 the box is {256, 172, 344, 192}.
  float textLeft = left + std::round((kWidth - w) / 2), textTop = top + (kHeight - h);
  TRect box{int32_t(std::floor(textLeft)) - marginX, int32_t(std::floor(textTop)) - marginY,
            int32_t(std::ceil(textLeft + w)) + marginX, int32_t(std::ceil(textTop + h)) + marginY};
  // Into the text bounds: the left (top) edge first, else the right
  // (bottom) one.
  int dx = 0, dy = 0;
  // When the box is wider than the bounds, the left edge wins; likewise the top edge wins over the
  // bottom.
  if (box.left < bounds.left)
    dx = bounds.left - box.left;
  else if (box.right > bounds.right)
    dx = bounds.right - box.right;
  if (box.top < bounds.top)
    dy = bounds.top - box.top;
  else if (box.bottom > bounds.bottom)
    dy = bounds.bottom - box.bottom;
  box_ = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
  textPos_ = {left + float(dx), top + float(dy)};
}

void tSceneTooltip::Draw(TVec2 origin, TColor fill, TColor edge) {
  // The origin is truncated to whole pixels here, while the text below is drawn at the exact float
  // origin.
  TRect screen{box_.left + int32_t(origin.x), box_.top + int32_t(origin.y), box_.right + int32_t(origin.x),
               box_.bottom + int32_t(origin.y)};
  tSceneFade filler;
  filler.color = fill;
  filler.Fill(screen);
  if (SafeColor(edge).a > 0) DrawEdge(screen, SafeColor(edge).ToDevice());
  TVec2 o = text_->TextOrigin();
  text_->Draw(TDrawParams(origin.x + textPos_.x + o.x, origin.y + textPos_.y + o.y, 1.0f));
}
