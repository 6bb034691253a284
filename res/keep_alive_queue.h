#pragma once
// Keeps the most recently requested assets alive: a list keyed by name that
// holds a strong reference to each of its last 22 entries. Used for the
// animations and images the game looks up by name, so that an asset dropped
// by its users and asked for again soon is not loaded again.
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "res/asset.h"

class TKeepAliveQueue {
 public:
  static constexpr size_t kCapacity = 22;

  // A new name is logged ("[name] Not in queue yet") and appended; past the
  // capacity the oldest entry goes ("Queue full, popping"). A known name
  // moves to the end with the new reference.
  void Touch(const std::string& name, std::shared_ptr<TAsset> asset);
  size_t Size() const { return entries_.size(); }
  bool Contains(const std::string& name) const;
  void Clear() { entries_.clear(); }

 private:
  std::list<std::pair<std::string, std::shared_ptr<TAsset>>> entries_;  // oldest first
};
