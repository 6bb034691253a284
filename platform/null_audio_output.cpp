// The output used without a sound device (headless runs, tests): samples
// are consumed as the platform clock advances, and can be recorded.
#include "platform/audio_mixer.h"
#include "platform/audio_output.h"

namespace platform {
namespace {

class NullAudioOutput : public AudioOutput {
 public:
  explicit NullAudioOutput(const std::string& wavPath) : mixer_(std::make_shared<AudioMixer>(true)) {
    if (!wavPath.empty()) mixer_->RecordTo(wavPath);
  }
  ~NullAudioOutput() override { mixer_->RecordTo(std::string()); }

  std::unique_ptr<AudioBuffer> CreateBuffer(const AudioFormat& format, uint32_t bytes, std::string& error) override {
    return mixer_->CreateBuffer(format, bytes, error);
  }
  void Pump() override { mixer_->CatchUp(); }
  bool IsNull() const override { return true; }
  uint64_t FramesMixed() const override { return mixer_->FramesMixed(); }

 private:
  std::shared_ptr<AudioMixer> mixer_;
};

}  // namespace

std::unique_ptr<AudioOutput> CreateNullAudioOutput(const std::string& wavPath) {
  return std::make_unique<NullAudioOutput>(wavPath);
}

}  // namespace platform
