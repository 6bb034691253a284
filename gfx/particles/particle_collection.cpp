/*
 * Keeps the pool's two lists as links in the next_ and previous_ arrays. SetCapacity threads every
 * record onto the free list. Spawn moves the free head to the live head. Release unlinks a live
 * record in constant time through previous_ and pushes it onto the free head.
 */
#include "gfx/particles/particle_collection.h"

bool TParticleCollection::SetCapacity(int count, int stride) {
  std::vector<float>().swap(block_);
  std::vector<int>().swap(next_);
  std::vector<int>().swap(previous_);
  std::vector<uint8_t>().swap(live_);
  count_ = stride_ = liveCount_ = 0;
  liveHead_ = freeHead_ = kEnd;
  // The old block and lists are dropped before the argument check, so a failing call also leaves
  // an empty pool. A zero count succeeds with no block at all.
  if (count < 0 || stride < 0) return false;
  if (count == 0) return true;
  block_.assign(size_t(count) * size_t(stride) + kTailFloats, 0.0f);
  count_ = count;
  stride_ = stride;
  next_.resize(size_t(count));
  previous_.assign(size_t(count), kEnd);
  live_.assign(size_t(count), 0);
  // With count 3, next_ becomes 1, 2, kEnd, so a fresh pool spawns records 0, 1, 2 in that order.
  for (int i = 0; i < count; ++i) next_[size_t(i)] = i + 1 < count ? i + 1 : kEnd;
  freeHead_ = 0;
  return true;
}

int TParticleCollection::Spawn() {
  int index = freeHead_;
  if (index == kEnd) return kEnd;
  freeHead_ = next_[size_t(index)];
  next_[size_t(index)] = liveHead_;
  previous_[size_t(index)] = kEnd;
  if (liveHead_ != kEnd) previous_[size_t(liveHead_)] = index;
  liveHead_ = index;
  live_[size_t(index)] = 1;
  ++liveCount_;
  return index;
}

int TParticleCollection::Release(int index, int) { return Release(index); }

int TParticleCollection::Release(int index) {
  int following = next_[size_t(index)];
  int before = previous_[size_t(index)];
  // previous_ is kEnd only for the live head, so releasing the head moves liveHead_ on to its
  // follower.
  if (before == kEnd) liveHead_ = following;
  else next_[size_t(before)] = following;
  if (following != kEnd) previous_[size_t(following)] = before;
  next_[size_t(index)] = freeHead_;
  freeHead_ = index;
  live_[size_t(index)] = 0;
  --liveCount_;
  return following;
}
