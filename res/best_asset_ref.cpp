/*
 * Implements the two base-name lookups over loaders supplied by the caller; each object keeps its
 * results alive through its own TKeepAliveQueue.
 */
#include "res/best_asset_ref.h"

std::shared_ptr<TAsset> TBestImageRef::Get(const std::string& base, const std::string& options) {
  auto known = variants_.find(base);
  if (known == variants_.end()) {
    // First request: find out which variant exists. It does not enter the
    // keep-alive list; later requests do.
    if (auto image = merged_(base + options, base + ".mask")) {
      variants_[base] = Variant::kMasked;
      return image;
    }
    if (auto image = plain_(base + options)) {
      variants_[base] = Variant::kPlain;
      return image;
    }
    variants_[base] = Variant::kMissing;
    return nullptr;
  }
  std::shared_ptr<TAsset> image;
  if (known->second == Variant::kMasked)
    image = merged_(base + options, base + ".mask");
  else if (known->second == Variant::kPlain)
    image = plain_(base + options);
  // Touched under base plus options, so "a?simple" and "a" are kept separately; a reload that
  // fails is not touched.
  if (image) recent_.Touch(base + options, image);
  return image;
}

std::shared_ptr<TAsset> TBestAnimatedRef::Get(const std::string& name) {
  std::string base = name;
  // Example: "fx/boom.xml" becomes "fx/boom", tried as get_("fx/boom", "fx/boom", "fx/boom.mask")
  // and then with no sheet or mask.
  if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".xml") == 0) base.erase(base.size() - 4);
  std::shared_ptr<TAsset> anim = get_(base, base, base + ".mask");
  if (!anim) anim = get_(base, "", "");
  recent_.Touch(base, anim);
  return anim;
}
