#include "ui/widgets/widget_draw.h"

#include <numbers>

#include "gfx/draw_params.h"
#include "gfx/renderer.h"
#include "gfx/texture.h"
#include "ui/widgets/image.h"
#include "ui/window_renderer.h"

TWindowPoint DrawOrigin() {
  TWindowRenderer* r = GetWindowRenderer();
  return r ? r->GetOrigin() : TWindowPoint{};
}

void DrawWindowTexture(TTexture& texture, float x, float y, float scale, float alpha, int flip, bool quarterTurn) {
  TWindowPoint origin = DrawOrigin();
  float left = static_cast<float>(origin.x) + x, top = static_cast<float>(origin.y) + y;
  // A clockwise quarter turn about the top-left corner puts the picture to
  // the left of it: moving right by the scaled height brings it back.
  if (quarterTurn) left += static_cast<float>(texture.GetHeight()) * scale;
  int flags = kDrawCenter;
  if (flip & kImageMirrorX) flags |= kDrawMirrorX;
  if (flip & kImageMirrorY) flags |= kDrawMirrorY;
  TDrawParams params(left, top, alpha, scale, quarterTurn ? std::numbers::pi_v<float> / 2 : 0.0f, flags);
  params.center = {0, 0};
  params.blendMode = kBlendNormal;
  texture.Draw(params);
}
