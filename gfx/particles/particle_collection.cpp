#include "gfx/particles/particle_collection.h"

bool TParticleCollection::SetCapacity(int count, int stride, float* block) {
  std::vector<float>().swap(owned_);
  std::vector<int>().swap(next_);
  block_ = nullptr;
  count_ = stride_ = liveCount_ = 0;
  liveHead_ = freeHead_ = kEnd;
  if (count < 0 || stride < 0) return false;
  if (count == 0) return true;
  if (block) {
    block_ = block;
  } else {
    owned_.assign(size_t(count) * size_t(stride), 0.0f);
    block_ = owned_.data();
  }
  count_ = count;
  stride_ = stride;
  next_.resize(size_t(count));
  for (int i = 0; i < count; ++i) next_[size_t(i)] = i + 1 < count ? i + 1 : kEnd;
  freeHead_ = 0;
  return true;
}

int TParticleCollection::Spawn() {
  int index = freeHead_;
  if (index == kEnd) return kEnd;
  freeHead_ = next_[size_t(index)];
  next_[size_t(index)] = liveHead_;
  liveHead_ = index;
  ++liveCount_;
  return index;
}

int TParticleCollection::Release(int index, int previous) {
  int following = next_[size_t(index)];
  if (previous == kEnd) liveHead_ = following;
  else next_[size_t(previous)] = following;
  next_[size_t(index)] = freeHead_;
  freeHead_ = index;
  --liveCount_;
  return following;
}
