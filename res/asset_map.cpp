/*
 * Stores an owner's assets under normalized names, with backslashes turned into "/". AddAsset
 * without an asset splits off the query and finds the file through the file system. It picks the
 * loader by the text after the file's last '.', and reuses a live asset of the loader's class from
 * the global TAssetManager or else loads one. It then registers the result there and keeps it
 * under the full name, query included. Lookup serves GetTexture and GetSound.
 */
#include "res/asset_map.h"

#include <algorithm>

#include "app/log.h"
#include "res/asset_loader.h"
#include "res/asset_manager.h"
#include "res/file_system.h"

namespace {

std::string Slashes(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

const char* const kStandardExtensions[] = {".xml", ".anm", ".jpg", ".jp2", ".png", ".spx", ".ogg", ".mesh", ".lua"};

}  // namespace

void TAssetMap::AddAsset(std::string name, std::shared_ptr<TAsset> asset, bool quiet) {
  name = Slashes(std::move(name));
  if (asset) {
    assets_[name] = std::move(asset);
    return;
  }
  // Example: "ui/button?simple" gives base "ui/button" and query "?simple"; with no '?' the query
  // is empty.
  size_t q = name.find('?');
  std::string base = q == std::string::npos ? name : name.substr(0, q);
  std::string query = q == std::string::npos ? std::string() : name.substr(q);

  std::string file;
  if (Exists(base)) {
    file = base;
  } else {
    for (const char* ext : kStandardExtensions) {
      if (Exists(base + ext)) {
        file = base + ext;
        break;
      }
    }
  }
  if (file.empty()) {
    if (!quiet)
      Log("TAssetMap::AddAsset: Failed to find asset %s with any standard extension (jpg/jp2/png/anm/xml/ogg/mesh)",
          name.c_str());
    return;
  }

  size_t dot = file.rfind('.');
  std::string type = dot == std::string::npos ? std::string() : file.substr(dot + 1);
  std::shared_ptr<TAsset> loaded;
  std::string key;
  if (const TAssetLoader* loader = FindAssetLoader(type)) {
    TAssetManager* manager = GetAssetManager();
    // Without a cacheKey function the key is the file plus the query, e.g. "ui/button.png?simple".
    key = loader->cacheKey ? loader->cacheKey(file, query) : file + query;
    if (manager) {
      std::shared_ptr<TAsset> cached = manager->Find(key);
      // A cached asset of another class under the same key is ignored and a fresh one is loaded;
      // the Register below then replaces that entry.
      if (cached && cached->IsKindOf(loader->classId)) loaded = std::move(cached);
    }
    if (!loaded && loader->load) loaded = loader->load(file + query);
  }
  if (!loaded) {
    if (!quiet) Log("TAssetMap::AddAsset: Error loading %s", name.c_str());
    return;
  }
  // Without a manager the asset is still kept here; it is only not shared.
  if (TAssetManager* manager = GetAssetManager()) manager->Register(key, loaded);
  assets_[name] = std::move(loaded);
}

void TAssetMap::AddAssets(const char* const* list) {
  for (; list && *list; ++list) AddAsset(*list, nullptr, false);
}

bool TAssetMap::HasAsset(const std::string& name) const {
  auto it = assets_.find(Slashes(name));
  return it != assets_.end() && it->second != nullptr;
}

std::shared_ptr<TAsset> TAssetMap::Lookup(const std::string& nameIn, Kind kind) {
  std::string name = Slashes(nameIn);
  auto it = assets_.find(name);
  if (it != assets_.end() && it->second) return it->second;
  if (autoLoad_) {
    AddAsset(name, nullptr, false);
    it = assets_.find(name);
    return it != assets_.end() ? it->second : nullptr;
  }
  if (kind == Kind::kTexture)
    Log("Texture asset not found: %s (auto load set to %s)", name.c_str(), autoLoad_ ? "true" : "false");
  else
    Log("Sound asset not found: %s", name.c_str());
  return nullptr;
}
