/*
 * Keeps one shared 4 × 4 texture in a function-local static, created lazily by
 * SpriteHitTestTarget. The second getter never creates it, and release just drops the reference.
 */
#include "gfx/sprite/hit_test_target.h"

#include "gfx/texture.h"

namespace {
std::shared_ptr<TTexture>& Target() {
  static std::shared_ptr<TTexture> target;
  return target;
}
}  // namespace

std::shared_ptr<TTexture> SpriteHitTestTarget() {
  std::shared_ptr<TTexture>& t = Target();
  if (!t) t = TTexture::CreateBlank(4, 4, true);
  return t;
}

std::shared_ptr<TTexture> ExistingSpriteHitTestTarget() { return Target(); }

void ReleaseSpriteHitTestTarget() { Target().reset(); }
