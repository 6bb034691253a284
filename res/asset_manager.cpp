/*
 * Backs the weak-reference cache and the global pointer that GetAssetManager returns. Find returns
 * an asset only while someone still holds it, and Register overwrites by key. ForEachLive prunes
 * expired entries while it collects strong references, so the device-loss pair runs each callback
 * on assets that stay alive for the whole pass.
 */
#include "res/asset_manager.h"

#include <vector>

namespace {
TAssetManager* gAssetManager = nullptr;
}

TAssetManager* GetAssetManager() { return gAssetManager; }
void SetAssetManager(TAssetManager* manager) { gAssetManager = manager; }

std::shared_ptr<TAsset> TAssetManager::Find(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : it->second.lock();
}

void TAssetManager::Register(const std::string& key, const std::shared_ptr<TAsset>& asset) {
  entries_[key] = asset;
}

void TAssetManager::Remove(const std::string& key) { entries_.erase(key); }

void TAssetManager::ForEachLive(const std::function<void(TAsset&)>& fn) {
  // Hold every live asset first: `fn` may let go of other assets, whose
  // destructors may call Remove on this map.
  std::vector<std::shared_ptr<TAsset>> live;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (auto asset = it->second.lock()) {
      live.push_back(std::move(asset));
      ++it;
    } else {
      it = entries_.erase(it);
    }
  }
  for (const auto& asset : live) fn(*asset);
}

void TAssetManager::ReleaseAllResources() {
  ForEachLive([](TAsset& a) { a.ReleaseResources(); });
}

void TAssetManager::RestoreAll() {
  ForEachLive([](TAsset& a) { a.Restore(); });
}
