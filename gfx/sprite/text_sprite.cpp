/*
 * Places a text box in the sprite tree. The size and alignment setters keep the box and its origin
 * point in step, and DrawSelf draws the sprite's image first, then renders the box through a
 * renderer text target at the transformed corner.
 */
#include "gfx/sprite/text_sprite.h"

#include <cmath>

#include "gfx/renderer.h"
#include "gfx/text/screen/renderer_text_target.h"

TSpriteClassId TTextSprite::ClassId() {
  static const char id = 0;
  return &id;
}

TTextSprite::TTextSprite(float width, float height, int layer) : TSprite(layer), width_(width), height_(height) {
  box_.SetSize(width, height);
}

void TTextSprite::SetSize(float width, float height) {
  width_ = width;
  height_ = height;
  box_.SetSize(width, height);
  UpdateOrigin();
}

void TTextSprite::SetAlignment(int flags) {
  alignment_ = flags;
  box_.SetAlignment(flags);
  UpdateOrigin();
}

// Example: right plus bottom on a 100×40 box gives the origin (100, 40). The center flags are
// checked first, so they win over right or bottom.
void TTextSprite::UpdateOrigin() {
  origin_.x = (alignment_ & kHAlignCenter) ? width_ / 2 : (alignment_ & kHAlignRight) ? width_ : 0;
  origin_.y = (alignment_ & kVAlignCenter) ? height_ / 2 : (alignment_ & kVAlignBottom) ? height_ : 0;
}

void TTextSprite::DrawSelf(const TDrawParams& combined) {
  TSprite::DrawSelf(combined);
  const TMatrix3& m = combined.matrix;
  // The box's top-left corner goes where the transform puts it; the first
  // row of the matrix gives the rotation and the scale.
  TVec2 corner = m.Apply({-origin_.x, -origin_.y});
  TTextDrawParams at;
  at.x = corner.x;
  at.y = corner.y;
  // The first row's angle in degrees and its length as the scale. For example, a row of (0, 2)
  // gives 90° and a scale of 2.
  at.rotation = float(std::atan2(m.m[0][1], m.m[0][0]) * 180.0 / M_PI);
  at.scale = std::hypot(m.m[0][0], m.m[0][1]);
  at.alpha = combined.alpha;
  TRendererTextTarget target(TRenderer::Get());
  box_.Draw(target, at);
  target.Flush();
}
