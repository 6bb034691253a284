#pragma once
// Audio output: 16-bit stereo at 44100 Hz, fed from any number of buffers.
// Each buffer holds 16-bit PCM in its own rate and channel count (1 or 2),
// plays once or as a ring, reports its play position and has a volume in
// hundredths of a decibel (0 full, -10000 silent). The output converts and
// mixes every playing buffer.
//
// Two outputs exist: the SDL2 device, mixed on SDL's audio thread, and a
// null output that consumes samples as the platform clock (platform/time.h)
// advances, optionally writing what it mixed to a WAV file.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

constexpr int kAudioOutputRate = 44100;
constexpr int kAudioOutputChannels = 2;

struct AudioFormat {
  int sampleRate = kAudioOutputRate;
  int channels = 2;  // 1 or 2
  int bits = 16;     // only 16 is accepted
};

class AudioBuffer {
 public:
  virtual ~AudioBuffer() = default;

  virtual uint32_t Size() const = 0;
  // Copies `bytes` bytes to `offset`; false (nothing written) when the range
  // does not lie inside the buffer.
  virtual bool Write(uint32_t offset, const void* data, uint32_t bytes) = 0;
  // Starts playing from the current position: once to the end, or as a ring.
  virtual void Play(bool looping) = 0;
  // Stops and keeps the position, so Play continues where it stopped.
  virtual void Stop() = 0;
  // False after Stop, and after a buffer played once reached its end.
  virtual bool IsPlaying() const = 0;
  virtual void SetPosition(uint32_t byteOffset) = 0;
  // The byte offset of the next frame to be mixed (a multiple of the frame
  // size) and the first offset that may be written without changing what is
  // already on its way to the device.
  virtual void GetPositions(uint32_t& play, uint32_t& write) = 0;
  // Hundredths of a decibel, clamped to -10000..0.
  virtual void SetVolume(int32_t hundredthsDb) = 0;
  virtual int32_t Volume() const = 0;
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Null with `error` set when the format is not supported or the size is 0
  // or not a whole number of frames.
  virtual std::unique_ptr<AudioBuffer> CreateBuffer(const AudioFormat& format, uint32_t bytes,
                                                    std::string& error) = 0;
  // The null output mixes up to the current time; the device does nothing.
  virtual void Pump() {}
  virtual bool IsNull() const = 0;
  // Output frames mixed so far.
  virtual uint64_t FramesMixed() const = 0;
};

// Opens the default SDL2 audio device; null with `error` set on failure
// (no device, no audio driver).
std::unique_ptr<AudioOutput> CreateSdlAudioOutput(std::string& error);
// An output without a device. With a path, everything mixed is written to
// that WAV file (16-bit stereo 44100 Hz), completed when the output is
// destroyed.
std::unique_ptr<AudioOutput> CreateNullAudioOutput(const std::string& wavPath = std::string());

// Hundredths of a decibel to a linear factor (-10000 and below: 0).
float AttenuationToGain(int32_t hundredthsDb);

}  // namespace platform
