/*
 * Copies a sound source completely into a byte vector, then serves reads and duration from it. The
 * constructor reads 64 KiB chunks up to the claimed size and stops at the first short read. It
 * then trims the data to whole frames.
 */
#include "sound/mem_data_source.h"

#include <algorithm>
#include <cstring>

TMemDataSource::TMemDataSource(TSoundDataSource& from)
    : sampleRate_(from.GetSampleRate()), channels_(from.GetChannels()) {
  const uint64_t claimed = from.GetByteSize();
  constexpr size_t kChunk = 1 << 16;
  // Capped at 64 MiB, so an overstated claim does not allocate up front; larger data still grows
  // as it is read.
  data_.reserve(static_cast<size_t>(std::min<uint64_t>(claimed, 64u << 20)));
  uint64_t offset = 0;
  while (offset < claimed) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, claimed - offset));
    size_t old = data_.size();
    data_.resize(old + want);
    size_t got = from.Read(data_.data() + old, offset, want);
    data_.resize(old + got);
    offset += got;
    if (got < want) break;
  }
  // Whole frames only.
  size_t block = static_cast<size_t>(BlockAlign());
  // For example, a 4-byte frame and 10 bytes read leave 8.
  if (block > 0) data_.resize(data_.size() / block * block);
  data_.shrink_to_fit();
}

size_t TMemDataSource::Read(void* dest, uint64_t byteOffset, size_t byteCount) {
  if (byteOffset >= data_.size()) return 0;
  size_t n = static_cast<size_t>(std::min<uint64_t>(byteCount, data_.size() - byteOffset));
  std::memcpy(dest, data_.data() + byteOffset, n);
  return n;
}

double TMemDataSource::GetDuration() const {
  if (sampleRate_ <= 0 || channels_ <= 0) return 0.0;
  // Assumes 2 bytes per sample: 88200 bytes at 22050 Hz stereo gives 1 second.
  return static_cast<double>(data_.size()) / (static_cast<double>(sampleRate_) * channels_ * 2);
}
