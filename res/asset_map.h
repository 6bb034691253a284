#pragma once
// TAssetMap: an owner's set of preloaded assets, name → strong reference.
// Names are given bare (no extension needed), may carry a query ("?group=
// 1000", texture options) and may use backslashes, which count as "/".
#include <map>
#include <memory>
#include <string>

#include "res/asset.h"

class TAssetMap {
 public:
  // With an asset, stores it under `name`. Without one, finds the file (the
  // name itself, else with ".xml", ".anm", ".jpg", ".jp2", ".png", ".spx",
  // ".ogg", ".mesh", ".lua" appended), loads it through the loader for its
  // type (reusing a live cached asset) and stores it. Failures are logged
  // unless `quiet`.
  void AddAsset(std::string name, std::shared_ptr<TAsset> asset = nullptr, bool quiet = false);
  // AddAsset(name) for each name of a null-terminated list.
  void AddAssets(const char* const* list);
  bool HasAsset(const std::string& name) const;
  void SetAutoLoad(bool autoLoad) { autoLoad_ = autoLoad; }

  // The stored asset as a texture or sound class T (empty if it is another
  // class). With auto-load set, a missing name is loaded first; otherwise it
  // is logged.
  template <class T>
  std::shared_ptr<T> GetTexture(const std::string& name) {
    return AssetCast<T>(Lookup(name, Kind::kTexture));
  }
  template <class T>
  std::shared_ptr<T> GetSound(const std::string& name) {
    return AssetCast<T>(Lookup(name, Kind::kSound));
  }

 private:
  enum class Kind { kTexture, kSound };
  std::shared_ptr<TAsset> Lookup(const std::string& name, Kind kind);

  std::map<std::string, std::shared_ptr<TAsset>> assets_;
  bool autoLoad_ = false;
};
