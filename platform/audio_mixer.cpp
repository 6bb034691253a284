/*
 * Software mixer shared by both audio outputs. Each MixBuffer holds 16-bit samples and a
 * fixed-point read position. AudioMixer keeps raw pointers to the live buffers and sums the
 * playing ones into a 32-bit accumulator, which is clamped to 16-bit stereo. Every buffer call
 * takes the mixer's mutex and first calls CatchUpLocked. A clocked mixer thus mixes all frames
 * already due under the old state before a change takes effect. Buffers register in CreateBuffer
 * and unregister in their destructor.
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/time.h"

namespace platform {

// Amplitude is 10^(dB/20) with dB = h/100, hence h/2000; for example -600 gives 10^-0.3, about
// 0.501, roughly half amplitude.
float AttenuationToGain(int32_t hundredthsDb) {
  if (hundredthsDb <= -10000) return 0.0f;
  if (hundredthsDb >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// One buffer: its samples, a position in frames as 32.32 fixed point (so a
// buffer at another rate advances by a fraction of a frame per output frame)
// and its play state. Every member is guarded by the mixer's mutex.
class MixBuffer : public AudioBuffer {
 public:
  MixBuffer(std::shared_ptr<AudioMixer> mixer, const AudioFormat& format, uint32_t bytes)
      : mixer_(std::move(mixer)), format_(format), data_(bytes / 2, 0) {
    frames_ = static_cast<uint32_t>(data_.size() / format.channels);
    // Source frames advanced per output frame, in 32.32 fixed point: a 22050 Hz buffer gets (22050
    // << 32) / 44100 = 0x80000000, half a frame per output frame.
    step_ = (static_cast<uint64_t>(format.sampleRate) << 32) / kAudioOutputRate;
  }
  // Unregisters under the mixer's mutex, after mixing what is due, so no later mix reads this
  // buffer; the held mixer reference keeps the mixer alive for this call.
  ~MixBuffer() override { mixer_->Remove(this); }

  uint32_t Size() const override { return static_cast<uint32_t>(data_.size() * 2); }

  bool Write(uint32_t offset, const void* data, uint32_t bytes) override {
    if (offset % 2 != 0 || bytes % 2 != 0) return false;
    // Written as bytes > Size() - offset so that offset + bytes cannot overflow; odd offsets or
    // lengths would split a sample.
    if (offset > Size() || bytes > Size() - offset) return false;
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    // Mixes everything due with the old samples before they are overwritten.
    mixer_->CatchUpLocked();
    std::memcpy(data_.data() + offset / 2, data, bytes);
    return true;
  }

  void Play(bool looping) override {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    mixer_->CatchUpLocked();
    looping_ = looping;
    // A one-shot buffer already at its end stays stopped, so IsPlaying keeps answering false.
    if (!looping && (pos_ >> 32) >= frames_) return;  // nothing left to play once
    // Looping wraps the position into the buffer, so a ring that ran to its end restarts at frame
    // 0.
    if (looping) pos_ %= static_cast<uint64_t>(frames_) << 32;
    playing_ = true;
  }

  void Stop() override {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    mixer_->CatchUpLocked();
    playing_ = false;
  }

  bool IsPlaying() const override {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    mixer_->CatchUpLocked();
    return playing_;
  }

  void SetPosition(uint32_t byteOffset) override {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    mixer_->CatchUpLocked();
    // Byte offsets round down to whole frames and are capped at the end.
    uint64_t frame = std::min<uint64_t>(byteOffset / BlockAlign(), frames_);
    pos_ = frame << 32;
  }

  void GetPositions(uint32_t& play, uint32_t& write) override {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    mixer_->CatchUpLocked();
    uint64_t frame = std::min<uint64_t>(pos_ >> 32, frames_);
    // A looping buffer pinned at its end reports 0, where its next mixed frame comes from.
    if (frame == frames_ && looping_) frame = 0;
    play = static_cast<uint32_t>(frame * BlockAlign());
    // Samples are read only at mix time under the lock, so nothing is held ahead of the play
    // position.
    write = play;
  }

  void SetVolume(int32_t hundredthsDb) override {
    hundredthsDb = std::clamp<int32_t>(hundredthsDb, -10000, 0);
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    mixer_->CatchUpLocked();
    volume_ = hundredthsDb;
    gain_ = AttenuationToGain(hundredthsDb);
  }

  int32_t Volume() const override {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    return volume_;
  }

  // Adds this buffer's contribution to `accum` (stereo pairs). Caller holds
  // the mixer's mutex.
  void MixInto(int32_t* accum, uint32_t frames) {
    if (!playing_ || frames_ == 0) return;
    const uint64_t end = static_cast<uint64_t>(frames_) << 32;
    const int channels = format_.channels;
    // A silent buffer still advances its position, so it stays in time.
    const bool silent = gain_ <= 0.0f;
    for (uint32_t i = 0; i < frames; ++i) {
      // One-shot buffers stop pinned at their end; rings wrap by modulo, keeping the fractional
      // part so the rate conversion stays continuous.
      if (pos_ >= end) {
        if (!looping_) {
          pos_ = end;
          playing_ = false;
          return;
        }
        pos_ %= end;
      }
      if (!silent) {
        uint32_t index = static_cast<uint32_t>(pos_ >> 32);
        uint32_t next = index + 1;
        // The interpolation partner of the last frame is frame 0 for a ring, and the frame itself
        // otherwise.
        if (next >= frames_) next = looping_ ? 0 : index;
        float frac = static_cast<float>(pos_ & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        for (int c = 0; c < 2; ++c) {
          // A mono buffer feeds its single sample to both output channels.
          int src = channels == 2 ? c : 0;
          float a = data_[static_cast<size_t>(index) * channels + src];
          float b = data_[static_cast<size_t>(next) * channels + src];
          // Linear interpolation: a = 100, b = 200, frac = 0.25 gives 125, then scaled by the
          // gain.
          accum[2 * i + c] += static_cast<int32_t>(std::lround((a + (b - a) * frac) * gain_));
        }
      }
      pos_ += step_;
    }
  }

 private:
  uint32_t BlockAlign() const { return static_cast<uint32_t>(format_.channels * 2); }

  std::shared_ptr<AudioMixer> mixer_;
  AudioFormat format_;
  std::vector<int16_t> data_;
  uint32_t frames_ = 0;
  uint64_t step_ = 0;
  uint64_t pos_ = 0;
  bool playing_ = false;
  bool looping_ = false;
  int32_t volume_ = 0;
  float gain_ = 1.0f;
};

AudioMixer::AudioMixer(bool clocked) : clocked_(clocked), lastTime_(TimeGetTime()) {}

std::unique_ptr<AudioBuffer> AudioMixer::CreateBuffer(const AudioFormat& format, uint32_t bytes,
                                                      std::string& error) {
  if (format.bits != 16 || (format.channels != 1 && format.channels != 2) || format.sampleRate < 1000 ||
      format.sampleRate > 192000) {
    error = "unsupported buffer format";
    return nullptr;
  }
  uint32_t block = static_cast<uint32_t>(format.channels * 2);
  if (bytes == 0 || bytes % block != 0 || bytes > 0x0FFFFFFFu) {
    error = "invalid buffer size";
    return nullptr;
  }
  // shared_from_this requires that the mixer is already owned by a shared_ptr.
  auto buffer = std::make_unique<MixBuffer>(shared_from_this(), format, bytes);
  std::lock_guard<std::mutex> lock(mutex_);
  // Catching up before adding keeps the new buffer from being mixed into time that passed before
  // it existed.
  CatchUpLocked();
  buffers_.push_back(buffer.get());
  return buffer;
}

void AudioMixer::Remove(MixBuffer* buffer) {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpLocked();
  buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

void AudioMixer::Mix(int16_t* out, uint32_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  MixLocked(out, frames);
}

void AudioMixer::MixLocked(int16_t* out, uint32_t frames) {
  // 32-bit sums let many loud buffers add up without wrapping before the clamp.
  accum_.assign(static_cast<size_t>(frames) * 2, 0);
  for (MixBuffer* b : buffers_) b->MixInto(accum_.data(), frames);
  for (size_t i = 0; i < accum_.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(accum_[i], -32768, 32767));
  framesMixed_ += frames;
  // A failed WAV write ends the recording; mixing carries on.
  if (wav_.IsOpen() && !wav_.Write(out, frames)) wav_.Close();
}

void AudioMixer::CatchUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpLocked();
}

void AudioMixer::CatchUpLocked() {
  if (!clocked_) return;
  uint32_t now = TimeGetTime();
  int32_t diff = TimeDiff(now, lastTime_);
  lastTime_ = now;
  // Only forward steps of the clock count, so a clock that goes backwards adds no time.
  if (diff > 0) elapsedMs_ += static_cast<uint64_t>(diff);
  // For example, 1500 ms elapsed makes 1500 × 44100 / 1000 = 66150 frames due.
  uint64_t due = elapsedMs_ * kAudioOutputRate / 1000;
  std::vector<int16_t> chunk;
  while (framesMixed_ < due) {
    // Due frames are mixed in chunks of at most 4096 and then discarded, apart from what MixLocked
    // records.
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(due - framesMixed_, 4096));
    chunk.resize(static_cast<size_t>(n) * 2);
    MixLocked(chunk.data(), n);
  }
}

bool AudioMixer::RecordTo(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpLocked();
  // An empty path ends the recording and returns the result of closing it.
  if (path.empty()) return wav_.Close();
  return wav_.Open(path, kAudioOutputRate, kAudioOutputChannels);
}

uint64_t AudioMixer::FramesMixed() {
  std::lock_guard<std::mutex> lock(mutex_);
  CatchUpLocked();
  return framesMixed_;
}

}  // namespace platform
