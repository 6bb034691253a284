#pragma once
// TAssetManager: the application's asset cache, cache key → weak reference.
// While anybody holds an asset a second request for its key returns the same
// object; once the last holder lets go it is destroyed and the next request
// loads it again. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "res/asset.h"

class TAssetManager {
 public:
  // Empty when the key is absent or its asset is gone.
  std::shared_ptr<TAsset> Find(const std::string& key) const;
  // Stores a weak reference under `key`, replacing any earlier entry.
  void Register(const std::string& key, const std::shared_ptr<TAsset>& asset);
  void Remove(const std::string& key);

  // Calls `fn` for every live asset and erases the expired entries.
  void ForEachLive(const std::function<void(TAsset&)>& fn);
  // Device loss: release, then restore, every live asset.
  void ReleaseAllResources();
  void RestoreAll();

  size_t EntryCount() const { return entries_.size(); }

 private:
  std::map<std::string, std::weak_ptr<TAsset>> entries_;
};

// The application's manager, installed by the platform object while it
// exists (null before and after).
TAssetManager* GetAssetManager();
void SetAssetManager(TAssetManager* manager);
