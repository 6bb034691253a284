#pragma once
// TParticleCollection: the particle pool. One block of `count` records of
// `stride` floats each (owned, or lent by the caller), a live list (newest
// first) and a free list. Spawning takes the first free record and puts it
// at the front of the live list; expiry moves a record back to the front
// of the free list. Nothing is allocated after SetCapacity.
#include <cstddef>
#include <cstdint>
#include <vector>

class TParticleCollection {
 public:
  static constexpr int kEnd = -1;

  TParticleCollection() = default;
  TParticleCollection(const TParticleCollection&) = delete;
  TParticleCollection& operator=(const TParticleCollection&) = delete;

  // Frees an owned block, empties both lists, takes `block` (lent: it must
  // outlive the pool or the next SetCapacity) or allocates count × stride
  // floats when it is null, and puts every record on the free list in
  // block order. False (and an empty pool) for a negative count or stride.
  bool SetCapacity(int count, int stride, float* block = nullptr);
  // Empties the pool and frees an owned block.
  void Clear() { SetCapacity(0, 0, nullptr); }

  int Capacity() const { return count_; }
  int Stride() const { return stride_; }
  int StrideBytes() const { return stride_ * int(sizeof(float)); }
  int LiveCount() const { return liveCount_; }
  float* Record(int index) { return block_ + size_t(index) * size_t(stride_); }
  const float* Record(int index) const { return block_ + size_t(index) * size_t(stride_); }
  int IndexOf(const float* record) const { return int((record - block_) / (stride_ ? stride_ : 1)); }

  // Takes the first free record to the front of the live list; kEnd when
  // none is free.
  int Spawn();
  // Live records from the front (newest first): FirstLive, then NextLive
  // until kEnd.
  int FirstLive() const { return liveHead_; }
  int NextLive(int index) const { return next_[size_t(index)]; }
  int FirstFree() const { return freeHead_; }
  // The record after `index` in whichever list holds it.
  int Next(int index) const { return next_[size_t(index)]; }
  // Moves the live record `index`, which follows `previous` in the live
  // list (kEnd: it is the first), to the front of the free list; returns
  // the record that followed it.
  int Release(int index, int previous);

 private:
  float* block_ = nullptr;
  std::vector<float> owned_;
  std::vector<int> next_;  // the next record of whichever list holds it
  int count_ = 0;
  int stride_ = 0;
  int liveHead_ = kEnd;
  int freeHead_ = kEnd;
  int liveCount_ = 0;
};
