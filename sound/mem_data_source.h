#pragma once
// TMemDataSource: a sound decoded completely into memory.
#include <vector>

#include "sound/sound_data_source.h"

class TMemDataSource : public TSoundDataSource {
 public:
  // Decodes all of `from`. The size the source claims is only an upper
  // bound: decoding stops at the first short read, so a header that
  // overstates its length costs no more memory than the real data.
  explicit TMemDataSource(TSoundDataSource& from);

  size_t Read(void* dest, uint64_t byteOffset, size_t byteCount) override;
  uint64_t GetByteSize() const override { return data_.size(); }
  int GetSampleRate() const override { return sampleRate_; }
  int GetChannels() const override { return channels_; }
  double GetDuration() const override;

 private:
  std::vector<uint8_t> data_;
  int sampleRate_;
  int channels_;
};
