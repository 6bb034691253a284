/*
 * Keeps name/asset pairs oldest first, searched linearly by name: Touch moves a known name to the
 * newest end or appends a new one, dropping the oldest past kCapacity.
 */
#include "res/keep_alive_queue.h"

#include "app/log.h"

void TKeepAliveQueue::Touch(const std::string& name, std::shared_ptr<TAsset> asset) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == name) {
      entries_.erase(it);
      entries_.emplace_back(name, std::move(asset));
      return;
    }
  }
  Log("[%s] Not in queue yet", name.c_str());
  entries_.emplace_back(name, std::move(asset));
  if (entries_.size() > kCapacity) {
    Log("Queue full, popping");
    entries_.pop_front();
  }
}

bool TKeepAliveQueue::Contains(const std::string& name) const {
  for (const auto& e : entries_)
    if (e.first == name) return true;
  return false;
}
