// The SDL2 audio device: SDL's audio thread pulls mixed frames from the mixer.
#include <SDL.h>

#include "platform/audio_mixer.h"
#include "platform/audio_output.h"

namespace platform {
namespace {

class SdlAudioOutput : public AudioOutput {
 public:
  SdlAudioOutput() : mixer_(std::make_shared<AudioMixer>(false)) {}
  // Teardown is the reverse of Open: the device is closed first, then the subsystem is quit. The
  // two flags mean a partly failed Open undoes only what it did.
  ~SdlAudioOutput() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
      return false;
    }
    // This is set right after init, so the destructor still quits the subsystem if opening the
    // device below fails.
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = kAudioOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = kAudioOutputChannels;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::Callback;
    // The callback receives only the raw mixer pointer. mixer_ keeps that mixer alive until the
    // destructor closes the device.
    want.userdata = mixer_.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware needs.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      error = SDL_GetError();
      return false;
    }
    // The device opens paused; unpausing starts SDL's audio thread calling Callback.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  std::unique_ptr<AudioBuffer> CreateBuffer(const AudioFormat& format, uint32_t bytes, std::string& error) override {
    return mixer_->CreateBuffer(format, bytes, error);
  }
  bool IsNull() const override { return false; }
  uint64_t FramesMixed() const override { return mixer_->FramesMixed(); }

 private:
  static void Callback(void* userdata, Uint8* stream, int len) {
    // Runs on SDL's audio thread with len in bytes. Each frame holds one 16-bit sample per
    // channel, so with two channels 4096 bytes is 1024 frames.
    static_cast<AudioMixer*>(userdata)->Mix(reinterpret_cast<int16_t*>(stream),
                                            static_cast<uint32_t>(len) / (2 * kAudioOutputChannels));
  }

  std::shared_ptr<AudioMixer> mixer_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
};

}  // namespace

std::unique_ptr<AudioOutput> CreateSdlAudioOutput(std::string& error) {
  auto output = std::make_unique<SdlAudioOutput>();
  // A failed Open returns null with `error` set, and the destructor of the discarded output undoes
  // any partial setup.
  if (!output->Open(error)) return nullptr;
  return output;
}

}  // namespace platform
