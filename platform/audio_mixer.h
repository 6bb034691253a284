#pragma once
// The mixer behind both audio outputs: it owns the list of playing buffers
// and converts and sums them into 16-bit stereo at 44100 Hz. Buffers keep
// the mixer alive through a shared reference, so they may outlive their
// output.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_output.h"
#include "platform/wav_writer.h"

namespace platform {

class MixBuffer;

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
 public:
  // A clocked mixer (the null output) mixes whenever it is touched, as many
  // frames as the platform clock says have passed since it was created.
  explicit AudioMixer(bool clocked);

  std::unique_ptr<AudioBuffer> CreateBuffer(const AudioFormat& format, uint32_t bytes, std::string& error);

  // Mixes `frames` stereo frames into `out` (the device's callback).
  void Mix(int16_t* out, uint32_t frames);
  // Clocked mixers: mixes up to the current time.
  void CatchUp();
  // Everything mixed from now on also goes to `path`; "" stops recording.
  bool RecordTo(const std::string& path);
  uint64_t FramesMixed();

 private:
  friend class MixBuffer;
  void MixLocked(int16_t* out, uint32_t frames);
  void CatchUpLocked();
  void Remove(MixBuffer* buffer);

  std::mutex mutex_;
  std::vector<MixBuffer*> buffers_;
  std::vector<int32_t> accum_;
  bool clocked_;
  uint32_t lastTime_ = 0;
  uint64_t elapsedMs_ = 0;
  uint64_t framesMixed_ = 0;
  WavWriter wav_;
};

}  // namespace platform
