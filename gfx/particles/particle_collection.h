#pragma once
// TParticleCollection: the particle pool. `count` records of `stride` floats
// each, kept column-wise: float k of every record lies in column k, one
// float per record, so a pass over many particles reads and writes whole
// runs of a column. A live list (newest first) and a free list order the
// records. Spawning takes the first free record and puts it at the front
// of the live list; expiry moves a record back to the front of the free
// list. Nothing is allocated after SetCapacity.
#include <cstddef>
#include <cstdint>
#include <vector>

class TParticleCollection {
 public:
  static constexpr int kEnd = -1;
  // Floats kept after the last column, so that a pass may read a whole
  // block of lanes starting at any record.
  static constexpr int kTailFloats = 64;

  TParticleCollection() = default;
  TParticleCollection(const TParticleCollection&) = delete;
  TParticleCollection& operator=(const TParticleCollection&) = delete;

  // Frees the block, empties both lists, allocates count × stride floats
  // (zero, plus the tail) and puts every record on the free list in index order. False
  // (and an empty pool) for a negative count or stride.
  bool SetCapacity(int count, int stride);
  // Empties the pool and frees the block.
  void Clear() { SetCapacity(0, 0); }

  int Capacity() const { return count_; }
  int Stride() const { return stride_; }
  int LiveCount() const { return liveCount_; }
  // Column k: float k of records 0 … Capacity() − 1.
  float* Column(int k) { return block_.data() + size_t(k) * size_t(count_); }
  const float* Column(int k) const { return block_.data() + size_t(k) * size_t(count_); }
  // Float k of record `index`.
  float Get(int index, int k) const { return Column(k)[index]; }
  void Set(int index, int k, float value) { Column(k)[index] = value; }
  // Set for the records on the live list, by index.
  bool IsLive(int index) const { return live_[size_t(index)] != 0; }
  const uint8_t* LiveFlags() const { return live_.data(); }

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
  // Moves the live record `index` to the front of the free list; returns
  // the record that followed it in the live list. `previous` (the record
  // before it, kEnd for the first) is accepted for callers walking the
  // list; the pool knows it anyway.
  int Release(int index, int previous);
  int Release(int index);

 private:
  std::vector<float> block_;
  std::vector<int> next_;      // the next record of whichever list holds it
  std::vector<int> previous_;  // the record before a live one (kEnd: first)
  std::vector<uint8_t> live_;
  int count_ = 0;
  int stride_ = 0;
  int liveHead_ = kEnd;
  int freeHead_ = kEnd;
  int liveCount_ = 0;
};
