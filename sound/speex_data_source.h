#pragma once
// Speex sounds in an Ogg container, decoded through the reference decoder
// (narrow-, wide- and ultra-wide-band, mono or stereo).
#include <memory>
#include <string>
#include <vector>

#include "sound/sound_data_source.h"

class TSoundFileReader;

class TSpeexDataSource : public TSoundDataSource {
 public:
  TSpeexDataSource();
  ~TSpeexDataSource() override;

  size_t Read(void* dest, uint64_t byteOffset, size_t byteCount) override;
  uint64_t GetByteSize() const override { return byteSize_; }
  int GetSampleRate() const override { return sampleRate_; }
  int GetChannels() const override { return channels_; }
  double GetDuration() const override;
  std::shared_ptr<TSoundDataSource> ForNewStream() override;

  // Opens `name` (else `name` + ".spx") and checks its header. The decoded
  // size comes from a "WAVESIZE:" comment when there is one, else from
  // decoding the file once.
  bool Open(const std::string& name, bool streaming);
  bool OpenMemory(std::string bytes);

 private:
  struct Decoder;
  bool Start();
  // Back to the first audio packet with a fresh decoder; false when the
  // header cannot be used.
  bool Rewind(bool logProblems);
  // Decodes the next packet into pending_; false at the end of the data.
  bool DecodePacket();

  std::unique_ptr<TSoundFileReader> reader_;
  std::unique_ptr<Decoder> decoder_;
  std::vector<int16_t> pending_;  // decoded samples not yet delivered
  size_t pendingRead_ = 0;        // first undelivered sample in pending_
  uint64_t pos_ = 0;              // byte offset of pending_[pendingRead_]
  uint64_t framesOut_ = 0;        // sample frames produced since the start
  bool ended_ = false;
  uint64_t byteSize_ = 0;
  int sampleRate_ = 0;
  int channels_ = 0;
};

class TSpeexDataSourceBuilder : public TSoundDataSourceBuilder {
 public:
  std::shared_ptr<TSoundDataSource> Create(const std::string& name, bool streaming) override;
};

// Speex packets decoded by all sources of this process (diagnostics).
uint64_t SpeexPacketsDecoded();

// GamePreInit: makes "spx" files playable.
void RegisterSpeexDecoder();
