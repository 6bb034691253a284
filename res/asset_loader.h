#pragma once
// Loaders that TAssetMap dispatches to by file type (the text after the last
// '.' of the resolved file name, compared exactly: "png", "ogg", "lua"...).
// The texture, animation, sound, script-chunk and model code register theirs.
#include <functional>
#include <memory>
#include <string>

#include "res/asset.h"

struct TAssetLoader {
  // The class a cached asset must be of to be reused.
  TAssetClassId classId = nullptr;
  // The TAssetManager key for the resolved file name (without query) and the
  // query ("" or starting with '?').
  std::function<std::string(const std::string& file, const std::string& query)> cacheKey;
  // Loads the resolved file name with the query appended; empty on failure.
  std::function<std::shared_ptr<TAsset>(const std::string& fileWithQuery)> load;
};

// Registers `loader` for each of the space-separated `types` (e.g. "jpg png
// jp2"), replacing earlier ones.
void RegisterAssetLoader(const std::string& types, TAssetLoader loader);
void UnregisterAssetLoader(const std::string& types);
// Null when no loader handles `type`.
const TAssetLoader* FindAssetLoader(const std::string& type);
