#pragma once
// Writes 16-bit PCM to a RIFF WAVE file. The header's sizes are filled in
// by Close (also run by the destructor).
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool Open(const std::string& path, int sampleRate, int channels);
  // `frames` frames of interleaved samples.
  bool Write(const int16_t* samples, uint32_t frames);
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
  int rate_ = 0;
  int channels_ = 0;
  uint64_t dataBytes_ = 0;
};

}  // namespace platform
