// The null output's mixer: format conversion, volume, one-time and ring
// playback, and the WAV file it records.
#include <gtest/gtest.h>

#include <memory>

#include "platform/audio_output.h"
#include "platform/time.h"
#include "sound/sound_manager.h"
#include "sound_test_support.h"

using namespace soundtest;

namespace {

// Each test records into its own WAV, named after the test, in the scratch directory, and runs on
// virtual time so mixing advances only when the test moves the clock.
class NullOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseVirtualTime(true);
    wav_ = ScratchDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
    output_ = platform::CreateNullAudioOutput(wav_);
  }
  void TearDown() override { platform::UseVirtualTime(false); }

  // The byte size is two per 16-bit sample, and the whole tone is written at offset 0.
  std::unique_ptr<platform::AudioBuffer> Buffer(const std::vector<int16_t>& pcm, int rate, int channels) {
    std::string error;
    auto buffer = output_->CreateBuffer({rate, channels, 16}, static_cast<uint32_t>(pcm.size() * 2), error);
    EXPECT_TRUE(buffer) << error;
    if (buffer) EXPECT_TRUE(buffer->Write(0, pcm.data(), static_cast<uint32_t>(pcm.size() * 2)));
    return buffer;
  }
  // Closes the output and reads back what it mixed.
  std::vector<int16_t> Recorded() {
    output_.reset();
    std::vector<int16_t> samples;
    int rate = 0, channels = 0;
    EXPECT_TRUE(ReadWav(wav_, samples, rate, channels));
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    return samples;
  }

  std::string wav_;
  std::unique_ptr<platform::AudioOutput> output_;
};

// 800 ms of virtual time mixes 800 × 44.1 = 35280 frames, of which the 0.5 s tone fills about
// 22050; the expected RMS is that of a sine at half of full scale.
TEST_F(NullOutputTest, ConvertsRateAndChannelsAndPlaysOnceToTheEnd) {
  // Half a second of 22050 Hz mono at 1 kHz must come out as half a second
  // of 44100 Hz stereo at 1 kHz on both sides.
  auto buffer = Buffer(Tone(1000, 0.5, 22050, 1), 22050, 1);
  buffer->Play(false);
  platform::AdvanceVirtualTime(800);
  EXPECT_FALSE(buffer->IsPlaying());
  uint32_t play = 0, write = 0;
  buffer->GetPositions(play, write);
  // After a one-time play the play position rests at the buffer's end.
  EXPECT_EQ(play, buffer->Size());
  EXPECT_EQ(output_->FramesMixed(), 800u * 441 / 10);
  buffer.reset();
  auto mixed = Recorded();
  for (int channel = 0; channel < 2; ++channel) {
    Span span = Audible(mixed, 2, channel);
    ASSERT_TRUE(span.any);
    EXPECT_NEAR(static_cast<double>(span.last - span.first), 22050.0, 50.0);
    EXPECT_NEAR(Frequency(mixed, 2, channel, span.first, span.last, 44100), 1000.0, 5.0);
    EXPECT_NEAR(Rms(mixed, 2, channel, span.first, span.last), 0.5 * 32767 / std::sqrt(2.0), 300.0);
  }
}

// The buffer holds 4410 frames of 4 bytes; after 350 ms, 15435 frames have played, 15435 % 4410 =
// 2205, so the play position is 2205 × 4 = 8820 bytes.
TEST_F(NullOutputTest, RingWrapsWithoutGapAndStopKeepsThePosition) {
  // 0.1 s of a 500 Hz tone is 50 whole periods, so the wrap is seamless.
  auto buffer = Buffer(Tone(500, 0.1, 44100, 2), 44100, 2);
  buffer->Play(true);
  platform::AdvanceVirtualTime(350);
  EXPECT_TRUE(buffer->IsPlaying());
  uint32_t play = 0, write = 0;
  buffer->GetPositions(play, write);
  EXPECT_EQ(play, (350u * 441 / 10 % 4410) * 4);
  // After Stop, 200 ms more must leave the position where it was and add no sound.
  buffer->Stop();
  platform::AdvanceVirtualTime(200);
  uint32_t after = 0;
  buffer->GetPositions(after, write);
  EXPECT_EQ(after, play);
  buffer.reset();
  auto mixed = Recorded();
  const size_t end = 350 * 441 / 10;
  EXPECT_LT(LongestQuietRun(mixed, 2, 0, 0, end), 5u);
  EXPECT_NEAR(Frequency(mixed, 2, 0, 0, end, 44100), 500.0, 2.0);
  // Nothing after the stop.
  EXPECT_FALSE(Audible(std::vector<int16_t>(mixed.begin() + static_cast<long>(end * 2), mixed.end()), 2, 0).any);
}

// -2000 hundredths is -20 dB, a tenth of the amplitude; -20000 is clamped to -10000, which is
// silence. The three sounds start 300 ms (13230 frames) apart, and the first 8820 frames (0.2 s)
// of each window are compared.
TEST_F(NullOutputTest, VolumeIsHundredthsOfADecibel) {
  auto loud = Buffer(Tone(1000, 0.2, 44100, 2), 44100, 2);
  loud->Play(false);
  platform::AdvanceVirtualTime(300);
  auto quiet = Buffer(Tone(1000, 0.2, 44100, 2), 44100, 2);
  quiet->SetVolume(-2000);  // -20 dB: a tenth of the amplitude
  EXPECT_EQ(quiet->Volume(), -2000);
  quiet->Play(false);
  platform::AdvanceVirtualTime(300);
  auto silent = Buffer(Tone(1000, 0.2, 44100, 2), 44100, 2);
  silent->SetVolume(-20000);
  EXPECT_EQ(silent->Volume(), -10000);
  silent->Play(false);
  platform::AdvanceVirtualTime(300);
  output_->Pump();
  loud.reset();
  quiet.reset();
  silent.reset();
  auto mixed = Recorded();
  const size_t third = 300 * 441 / 10;
  double loudRms = Rms(mixed, 2, 0, 0, 8820);
  double quietRms = Rms(mixed, 2, 0, third, third + 8820);
  EXPECT_NEAR(quietRms / loudRms, 0.1, 0.005);
  EXPECT_EQ(Rms(mixed, 2, 0, 2 * third, 3 * third), 0.0);
}

// Refused: three channels, 8-bit samples, a zero size and 1202 bytes, which is not a whole number
// of 4-byte frames. Writes are refused when offset plus length passes 1200, when the offset itself
// is past the end even with no bytes, and when the sum wraps around 32 bits.
TEST_F(NullOutputTest, RejectsBadFormatsAndWritesOutsideTheBuffer) {
  std::string error;
  EXPECT_FALSE(output_->CreateBuffer({44100, 3, 16}, 1200, error));
  EXPECT_FALSE(output_->CreateBuffer({44100, 2, 8}, 1200, error));
  EXPECT_FALSE(output_->CreateBuffer({44100, 2, 16}, 0, error));
  EXPECT_FALSE(output_->CreateBuffer({44100, 2, 16}, 1202, error));  // not whole frames
  auto buffer = output_->CreateBuffer({44100, 2, 16}, 1200, error);
  ASSERT_TRUE(buffer);
  std::vector<uint8_t> bytes(1200);
  EXPECT_TRUE(buffer->Write(0, bytes.data(), 1200));
  EXPECT_FALSE(buffer->Write(4, bytes.data(), 1200));
  EXPECT_FALSE(buffer->Write(1204, bytes.data(), 0));
  EXPECT_FALSE(buffer->Write(0xFFFFFFF0u, bytes.data(), 0x20));
}

TEST(VolumeMapping, ZeroIsSilenceAndAnythingAboveIsAttenuated) {
  struct Case {
    float volume;
    int32_t hundredths;
  } cases[] = {{0.0f, -10000}, {-0.5f, -10000}, {0.001f, -4995}, {0.5f, -2500}, {0.25f, -3750}, {1.0f, 0}, {2.0f, 0}};
  for (const Case& c : cases) EXPECT_EQ(VolumeToAttenuation(c.volume), c.hundredths) << c.volume;
  EXPECT_EQ(platform::AttenuationToGain(-10000), 0.0f);
  // -4995 hundredths is -49.95 dB, a gain of about 10^-2.4975 ≈ 0.0032.
  EXPECT_NEAR(platform::AttenuationToGain(-4995), 0.0032, 0.0001);  // about -50 dB, not silence
}

}  // namespace

namespace {

// The SDL2 device on SDL's "dummy" driver, which pulls samples on its own
// thread like a sound card does.
TEST(SdlOutput, DeviceThreadPullsMixedFrames) {
  // The driver choice only has to hold while the device is created; unsetting it keeps it from
  // reaching later tests.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto output = platform::CreateSdlAudioOutput(error);
  unsetenv("SDL_AUDIODRIVER");
  if (!output) GTEST_SKIP() << "no SDL audio driver: " << error;
  EXPECT_FALSE(output->IsNull());
  std::vector<int16_t> pcm = Tone(1000, 0.5, 22050, 1);
  auto buffer = output->CreateBuffer({22050, 1, 16}, static_cast<uint32_t>(pcm.size() * 2), error);
  ASSERT_TRUE(buffer) << error;
  ASSERT_TRUE(buffer->Write(0, pcm.data(), static_cast<uint32_t>(pcm.size() * 2)));
  buffer->Play(true);
  uint32_t play = 0, write = 0;
  // Waits at most 200 × 5 ms of real time for the device thread to pull 4096 frames.
  for (int i = 0; i < 200 && output->FramesMixed() < 4096; ++i) platform::SleepMs(5);
  EXPECT_GE(output->FramesMixed(), 4096u);
  buffer->GetPositions(play, write);
  EXPECT_TRUE(buffer->IsPlaying());
  buffer.reset();
  output.reset();
}

}  // namespace
