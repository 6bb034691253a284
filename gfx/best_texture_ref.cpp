/*
 * Keeps two process-wide lookups, one for images and one for animations, built on first use with
 * loaders that call the texture classes. The public functions narrow the returned assets to
 * texture types; ResetBestRefs destroys both lookups, so the next call builds fresh ones.
 */
#include "gfx/best_texture_ref.h"

#include "gfx/animated_texture.h"
#include "gfx/texture.h"
#include "res/best_asset_ref.h"

namespace {

std::unique_ptr<TBestImageRef> gImages;
std::unique_ptr<TBestAnimatedRef> gAnimations;

TBestImageRef& Images() {
  if (!gImages) {
    gImages = std::make_unique<TBestImageRef>(
        [](const std::string& name, const std::string& mask) -> std::shared_ptr<TAsset> {
          return TTexture::GetMerged(name, mask, 0);
        },
        [](const std::string& name) -> std::shared_ptr<TAsset> { return TTexture::Get(name, 0); });
  }
  return *gImages;
}

TBestAnimatedRef& Animations() {
  if (!gAnimations) {
    gAnimations = std::make_unique<TBestAnimatedRef>(
        [](const std::string& name, const std::string& image, const std::string& mask) -> std::shared_ptr<TAsset> {
          return TAnimatedTexture::Get(name, image, mask);
        });
  }
  return *gAnimations;
}

}  // namespace

std::shared_ptr<TTexture> BestTextureRef(const std::string& base, const std::string& options) {
  // dynamic_pointer_cast gives null when the asset found is not a TTexture.
  return std::dynamic_pointer_cast<TTexture>(Images().Get(base, options));
}

std::shared_ptr<TAnimatedTexture> BestAnimatedRef(const std::string& name) {
  return std::dynamic_pointer_cast<TAnimatedTexture>(Animations().Get(name));
}

void ResetBestRefs() {
  gImages.reset();
  gAnimations.reset();
}
