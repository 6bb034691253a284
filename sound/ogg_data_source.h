#pragma once
// Ogg Vorbis sounds, decoded through libvorbisfile.
#include <memory>
#include <string>

#include "sound/sound_data_source.h"

class TSoundFileReader;

class TOggDataSource : public TSoundDataSource {
 public:
  TOggDataSource();
  ~TOggDataSource() override;

  size_t Read(void* dest, uint64_t byteOffset, size_t byteCount) override;
  uint64_t GetByteSize() const override { return byteSize_; }
  int GetSampleRate() const override { return sampleRate_; }
  int GetChannels() const override { return channels_; }
  double GetDuration() const override { return duration_; }
  std::shared_ptr<TSoundDataSource> ForNewStream() override;

  // Opens `name` (else `name` + ".ogg"); false when there is no such file or
  // the decoder rejects it ("OGG file could not be opened" is logged then).
  bool Open(const std::string& name, bool streaming);
  // Decodes from encoded bytes held in memory.
  bool OpenMemory(std::string bytes);

 private:
  bool OpenDecoder();
  struct Decoder;

  std::unique_ptr<TSoundFileReader> reader_;
  std::unique_ptr<Decoder> decoder_;
  uint64_t byteSize_ = 0;
  uint64_t bytePos_ = 0;  // where the decoder stands
  int sampleRate_ = 0;
  int channels_ = 0;
  double duration_ = 0.0;
};

class TOggDataSourceBuilder : public TSoundDataSourceBuilder {
 public:
  // Streaming sources decode from the open file. Preloaded ones decode from
  // a copy in memory, and are decoded completely when short (see
  // ShouldDecodeIntoMemory).
  std::shared_ptr<TSoundDataSource> Create(const std::string& name, bool streaming) override;
};

// Start-up: makes "ogg" files playable.
void RegisterOggDecoder();
