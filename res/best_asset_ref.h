#pragma once
// Lookups by base name for the game layer, independent of the asset types:
// the texture and animation code supply the loaders.
//
// TBestImageRef remembers, per base name, which variant of an image exists
// (with a ".mask" companion merged in, plain, or none) so that later requests
// load only that variant, and keeps recently used images alive.
//
// TBestAnimatedRef finds an animation by name (".xml" removed): first with
// the image of the same base name as its sheet, then as the description
// says, and keeps recently used animations alive.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "res/asset.h"
#include "res/keep_alive_queue.h"

class TBestImageRef {
 public:
  // merged(nameWithOptions, maskName): the image with its mask merged in.
  using MergedLoader = std::function<std::shared_ptr<TAsset>(const std::string&, const std::string&)>;
  // plain(nameWithOptions): the image alone.
  using PlainLoader = std::function<std::shared_ptr<TAsset>(const std::string&)>;
  TBestImageRef(MergedLoader merged, PlainLoader plain) : merged_(std::move(merged)), plain_(std::move(plain)) {}

  // `options` is a texture option query ("?simple") or "". A base remembered
  // as missing is not looked for again.
  std::shared_ptr<TAsset> Get(const std::string& base, const std::string& options);
  const TKeepAliveQueue& Recent() const { return recent_; }

 private:
  enum class Variant { kMasked, kPlain, kMissing };
  MergedLoader merged_;
  PlainLoader plain_;
  std::map<std::string, Variant> variants_;
  TKeepAliveQueue recent_;
};

class TBestAnimatedRef {
 public:
  // get(base, sheet, mask): the animation described by `base`, drawn from
  // the sheet and mask images when they are given.
  using Loader = std::function<std::shared_ptr<TAsset>(const std::string&, const std::string&, const std::string&)>;
  explicit TBestAnimatedRef(Loader get) : get_(std::move(get)) {}

  std::shared_ptr<TAsset> Get(const std::string& name);
  const TKeepAliveQueue& Recent() const { return recent_; }

 private:
  Loader get_;
  TKeepAliveQueue recent_;
};
