// Sounds played through the manager into the null output on the virtual
// clock; what the output mixed is read back from its WAV recording.
#include <gtest/gtest.h>

#include <memory>

#include "app/log.h"
#include "platform/audio_output.h"
#include "platform/time.h"
#include "res/asset_loader.h"
#include "res/asset_manager.h"
#include "res/asset_map.h"
#include "sound/ogg_data_source.h"
#include "sound/sound.h"
#include "sound/sound_callback.h"
#include "sound/sound_instance.h"
#include "sound/sound_manager.h"
#include "sound/sound_stream.h"
#include "sound/speex_data_source.h"
#include "sound_test_support.h"

using namespace soundtest;

namespace {

// Rate of the null output's recording, used to turn frame indices into seconds: a span of 66150
// frames is 66150 / 44100 = 1.5 s.
constexpr int kRate = 44100;

// Counts SoundDone calls and keeps the last stream reported, so a test can check both how often
// and for which stream its callback ran.
struct Counter : TSoundCallBack {
  int done = 0;
  TSoundStream* last = nullptr;
  void SoundDone(TSoundStream* ended) override {
    ++done;
    last = ended;
  }
};

class PlaybackTest : public ::testing::Test {
 protected:
  // Builders are cleared and then registered Speex first and Ogg second; that order is the order
  // they are tried for names without a known extension. Virtual time is switched on before the
  // first manager starts, so Run alone moves the clock it plays on.
  void SetUp() override {
    if (!HaveEncoders()) GTEST_SKIP() << "oggenc and speexenc are needed to make the sound fixtures";
    platform::UseVirtualTime(true);
    UnregisterSoundDataSourceBuilders();
    RegisterSpeexDecoder();
    RegisterOggDecoder();
    listener_ = AddLogListener([this](const std::string& line) { log_.push_back(line); });
    StartManager("main");
  }
  // The manager is destroyed first, while the log listener and the virtual clock it ran with are
  // still in place.
  void TearDown() override {
    manager_.reset();
    RemoveLogListener(listener_);
    UnregisterSoundDataSourceBuilders();
    platform::UseVirtualTime(false);
  }

  // Destroying the old manager before making the new one ends its recording. The WAV name joins
  // the test name and the tag, so each case of a looping test writes and later reads its own file.
  void StartManager(const std::string& tag) {
    manager_.reset();
    wav_ = ScratchDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + tag + ".wav";
    manager_ = std::make_unique<TSoundManager>();
    ASSERT_TRUE(manager_->Init(platform::CreateNullAudioOutput(wav_)));
  }
  // Moves the clock in the service thread's steps, with the main thread's
  // idle work in between.
  void Run(uint32_t ms) {
    // Steps are 50 ms each and a partial step still runs whole, so Run(1400) makes 28 steps and
    // Run(30) makes one. Callbacks are counted only after ReleaseFinished, never inside Update.
    for (uint32_t t = 0; t < ms; t += 50) {
      platform::AdvanceVirtualTime(50);
      manager_->Update(true);
      manager_->ReleaseFinished();
    }
  }
  // Ends the manager and returns what was mixed (stereo, 44100 Hz).
  std::vector<int16_t> Finish() {
    // The manager must be gone before ReadWav, since only then is the recording complete.
    manager_.reset();
    std::vector<int16_t> samples;
    int rate = 0, channels = 0;
    EXPECT_TRUE(ReadWav(wav_, samples, rate, channels));
    return samples;
  }
  // Returns null when the sound cannot be made; the EXPECT records the failure, and callers ASSERT
  // on the result before using it.
  std::shared_ptr<TSound> Load(const std::string& file, bool preload = true, int group = 0) {
    auto sound = TSound::Get("::" + file, preload, group);
    EXPECT_TRUE(sound) << file;
    return sound;
  }
  // Matches any line containing the text, not only a whole line.
  bool Logged(const std::string& text) const {
    for (const auto& line : log_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::unique_ptr<TSoundManager> manager_;
  std::string wav_;
  int listener_ = 0;
  std::vector<std::string> log_;
};

TEST_F(PlaybackTest, ShortSoundPlaysOnceAndTellsItsCallbackOnce) {
  // 1.5 s stereo tone at 44100 Hz, preloaded into group 0.
  auto sound = Load(EncodeOgg("tone_440_1_5s", 440, 1.5, 44100, 2));
  ASSERT_TRUE(sound);
  auto instance = sound->Play(false);
  ASSERT_TRUE(instance);
  EXPECT_TRUE(instance->IsOneShot());
  auto counter = std::make_shared<Counter>();
  instance->SetCallBack(counter);
  // After 1.0 s the 1.5 s sound still plays; after 2.5 s in all it has ended and reported once.
  Run(1000);
  EXPECT_TRUE(instance->IsPlaying());
  EXPECT_EQ(counter->done, 0);
  Run(1500);
  EXPECT_FALSE(instance->IsPlaying());
  EXPECT_EQ(counter->done, 1);
  // The callback gets the instance's own stream, not some other one.
  EXPECT_EQ(counter->last, instance->GetStream());
  EXPECT_EQ(manager_->LiveStreamCount(), 0u);
  EXPECT_EQ(manager_->FinishedStreamCount(), 0u);
  auto mixed = Finish();
  // A handle to a sound that ended stays safe to use after the manager is gone.
  EXPECT_FALSE(instance->IsPlaying());
  instance->Stop();
  instance->Pause(true);
  // A sine at half of full scale has an RMS of 0.5 * 32767 / √2 ≈ 11585; 1000 frames at each end
  // of the span are left out to keep onset and fade out of the measure.
  Span span = Audible(mixed, 2, 0);
  ASSERT_TRUE(span.any);
  EXPECT_NEAR(static_cast<double>(span.last - span.first) / kRate, 1.5, 0.01);
  EXPECT_NEAR(Frequency(mixed, 2, 0, span.first, span.last, kRate), 440.0, 1.0);
  EXPECT_NEAR(Rms(mixed, 2, 1, span.first + 1000, span.last - 1000), 0.5 * 32767 / std::sqrt(2.0), 600.0);
}

// A 0.3 s loop repeats about 16 times in 5 s; a 1.5 s loop repeats between three and four times.
TEST_F(PlaybackTest, LoopingSoundsStreamAndRepeatWithoutGaps) {
  struct Case {
    const char* name;
    double seconds;
  } cases[] = {{"loop_440_1_5s", 1.5}, {"loop_440_0_3s", 0.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartManager(c.name);
    auto sound = Load(EncodeOgg(c.name, 440, c.seconds, 44100, 1));
    ASSERT_TRUE(sound);
    auto instance = sound->Play(true);
    ASSERT_TRUE(instance);
    EXPECT_FALSE(instance->IsOneShot());
    Run(5000);
    EXPECT_TRUE(instance->IsPlaying());
    // Stopping through the sound ends the instance at once and removes it from the sound's live
    // count without an idle pass.
    sound->Stop(instance);
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_EQ(sound->LiveInstanceCount(), 0u);
    auto mixed = Finish();
    Span span = Audible(mixed, 2, 0);
    ASSERT_TRUE(span.any);
    EXPECT_NEAR(static_cast<double>(span.last - span.first) / kRate, 5.0, 0.06);
    // Fewer than 20 quiet frames (about 0.45 ms) inside the span means no gap at any loop seam.
    EXPECT_LT(LongestQuietRun(mixed, 2, 0, span.first, span.last), 20u);
    EXPECT_NEAR(Frequency(mixed, 2, 0, span.first, span.last, kRate), 440.0, 1.0);
  }
}

TEST_F(PlaybackTest, LongSoundStreamsItsWholeLength) {
  // Streamed and preloaded Ogg and streamed Speex must each play the full 3 s without gaps and
  // report once at the end.
  struct Case {
    const char* name;
    bool preload;
    bool speex;
  } cases[] = {{"stream_1000_3s", false, false}, {"stream_1000_3s", true, false}, {"spx_stream_3s", false, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first two cases share a file name, so a counter is the tag; the name as tag would make
    // both cases write the same WAV.
    StartManager(std::to_string(n++));
    std::string file = c.speex ? EncodeSpeex(c.name, 1000, 3.0, 16000, 1) : EncodeOgg(c.name, 1000, 3.0, 22050, 1);
    auto sound = Load(file, c.preload);
    ASSERT_TRUE(sound);
    auto instance = sound->Play(false);
    ASSERT_TRUE(instance);
    EXPECT_FALSE(instance->IsOneShot());
    auto counter = std::make_shared<Counter>();
    instance->SetCallBack(counter);
    // Not ended at 2.9 s, ended by 4.5 s.
    Run(2900);
    EXPECT_EQ(counter->done, 0);
    Run(1600);
    EXPECT_EQ(counter->done, 1);
    EXPECT_FALSE(instance->IsPlaying());
    auto mixed = Finish();
    Span span = Audible(mixed, 2, 0);
    ASSERT_TRUE(span.any);
    EXPECT_NEAR(static_cast<double>(span.last - span.first) / kRate, 3.0, 0.04);
    EXPECT_LT(LongestQuietRun(mixed, 2, 0, span.first, span.last), 20u);
    // Speex is given a wider frequency tolerance (10 Hz) than Vorbis (2 Hz).
    EXPECT_NEAR(Frequency(mixed, 2, 0, span.first, span.last, kRate), 1000.0, c.speex ? 10.0 : 2.0);
  }
}

TEST_F(PlaybackTest, GroupAndMasterVolumesMultiply) {
  std::string file = EncodeOgg("vol_1000_0_5s", 1000, 0.5, 44100, 2);
  auto effects = Load(file, true, 1000);
  auto other = Load(file, true, 2000);
  ASSERT_TRUE(effects && other);
  manager_->SetGroupVolume(1000, 0.5f);
  manager_->SetMasterVolume(0.5f);
  // The reported group volume is the group's own volume times the master: 0.5 × 0.5 = 0.25. Group
  // 2000 was never set and reports the master alone, 0.5.
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(1000), 0.25f);
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(2000), 0.5f);
  auto a = effects->Play(false);
  EXPECT_EQ(a->GetStream()->DeviceVolume(), VolumeToAttenuation(0.25f));
  Run(1000);
  auto b = other->Play(false);
  EXPECT_EQ(b->GetStream()->DeviceVolume(), VolumeToAttenuation(0.5f));
  Run(1000);
  // Changing a volume re-applies it to playing streams.
  auto c = other->Play(false);
  manager_->SetMasterVolume(1.0f);
  EXPECT_EQ(c->GetStream()->DeviceVolume(), 0);
  Run(1000);
  auto mixed = Finish();
  const double full = 0.5 * 32767 / std::sqrt(2.0);
  // Each window starts 0.1 s into the given second and lasts a quarter second, so it falls inside
  // the 0.5 s tone. rmsAt(1.0), for example, covers frames 48510 to 59535. The tones are 0.5 s
  // long, so each window hears only the sound started at that second.
  auto rmsAt = [&](double second) {
    size_t from = static_cast<size_t>((second + 0.1) * kRate);
    return Rms(mixed, 2, 0, from, from + kRate / 4);
  };
  EXPECT_NEAR(rmsAt(0.0) / full, platform::AttenuationToGain(-3750), 0.002);
  EXPECT_NEAR(rmsAt(1.0) / full, platform::AttenuationToGain(-2500), 0.005);
  EXPECT_NEAR(rmsAt(2.0) / full, 1.0, 0.05);
}

TEST_F(PlaybackTest, PauseAllActsOnOneGroupAndResumedOneShotsDoNotLoop) {
  // Group 8 is set silent, so the mix holds only group 7's sound.
  manager_->SetGroupVolume(8, 0.0f);  // the second stream is there to be left alone, not heard
  auto seven = Load(EncodeOgg("pause_600_1_5s", 600, 1.5, 44100, 1), true, 7);
  auto eight = Load(EncodeOgg("loop_440_0_3s", 440, 0.3, 44100, 1), true, 8);
  auto a = seven->Play(false);
  auto b = eight->Play(true);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->IsOneShot());
  Run(500);
  // Pausing group 7 leaves b in group 8 running.
  manager_->PauseAll(true, 7);
  EXPECT_TRUE(a->IsPaused());
  EXPECT_FALSE(b->IsPaused());
  Run(1000);
  // A paused instance still counts as playing.
  EXPECT_TRUE(a->IsPlaying());
  // The resume with -1 still reaches a, which is in group 7.
  manager_->PauseAll(false, -1);
  EXPECT_FALSE(a->IsPaused());
  EXPECT_EQ(a->GetStream()->DeviceVolume(), 0);
  // a resumes with 1.0 s of its 1.5 s left and ends by the 3.0 s mark; being a one-shot, it does
  // not start over.
  Run(1500);
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_TRUE(b->IsPlaying());
  auto mixed = Finish();
  Span span = Audible(mixed, 2, 0);
  ASSERT_TRUE(span.any);
  // 1.5 s of sound around a 1 s pause, and nothing after.
  EXPECT_NEAR(static_cast<double>(span.last - span.first) / kRate, 2.5, 0.06);
  EXPECT_NEAR(static_cast<double>(LongestQuietRun(mixed, 2, 0, span.first, span.last)) / kRate, 1.0, 0.06);
}

TEST_F(PlaybackTest, DisabledSoundStartsMutedUntilEnabled) {
  auto sound = Load(EncodeOgg("mute_700_1s", 700, 1.0, 44100, 1));
  manager_->SetSoundEnabled(false);
  auto instance = sound->Play(false);
  EXPECT_TRUE(instance->GetStream()->IsMuted());
  // 1.5 s pass for a 1 s sound and it still plays. The checks on the mix show the whole second
  // heard from the 1.5 s mark, so it did not advance while sound was disabled.
  Run(1500);
  EXPECT_TRUE(instance->IsPlaying());
  manager_->SetSoundEnabled(true);
  EXPECT_FALSE(instance->GetStream()->IsMuted());
  Run(1500);
  EXPECT_FALSE(instance->IsPlaying());
  auto mixed = Finish();
  Span span = Audible(mixed, 2, 0);
  ASSERT_TRUE(span.any);
  EXPECT_NEAR(static_cast<double>(span.first) / kRate, 1.5, 0.06);
  EXPECT_NEAR(static_cast<double>(span.last - span.first) / kRate, 1.0, 0.02);
}

TEST_F(PlaybackTest, StoppedSoundsAreReportedOnTheNextIdlePass) {
  // A one-shot and a looping instance of the same sound in group 1002, both reporting to one
  // counter.
  auto sound = Load(EncodeOgg("stop_500_1s", 500, 1.0, 44100, 1), true, 1002);
  auto counter = std::make_shared<Counter>();
  auto a = sound->Play(false);
  auto b = sound->Play(true);
  a->SetCallBack(counter);
  b->SetCallBack(counter);
  EXPECT_EQ(sound->LiveInstanceCount(), 2u);
  // StopGroup stops both at once, the looping one included.
  manager_->StopGroup(1002);
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_FALSE(b->IsPlaying());
  EXPECT_EQ(counter->done, 0);  // callbacks run on the main thread's idle pass
  manager_->ReleaseFinished();
  EXPECT_EQ(counter->done, 2);
  // Stopping again, by group or by instance, reports nothing new: the count stays at 2.
  manager_->StopGroup(1002);
  sound->Stop(a);
  manager_->ReleaseFinished();
  EXPECT_EQ(counter->done, 2);
}

TEST_F(PlaybackTest, QueuedSoundFollowsWithoutAGap) {
  // A streamed 3 s sound followed by a preloaded 1 s sound, both at 22050 Hz.
  auto first = Load(EncodeOgg("stream_1000_3s", 1000, 3.0, 22050, 1), false);
  auto second = Load(EncodeOgg("next_500_1s", 500, 1.0, 22050, 1));
  auto firstDone = std::make_shared<Counter>();
  auto secondDone = std::make_shared<Counter>();
  auto a = first->Play(false);
  a->SetCallBack(firstDone);
  auto b = TSound::QueueNext(a, second);
  ASSERT_TRUE(b);
  b->SetCallBack(secondDone);
  EXPECT_FALSE(TSound::QueueNext(a, second));  // one follow-up at a time
  // By 3.4 s the first has ended and reported while the queued one plays; by 5.4 s both have
  // reported once each.
  Run(3400);
  EXPECT_EQ(firstDone->done, 1);
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_TRUE(b->IsPlaying());
  EXPECT_EQ(secondDone->done, 0);
  Run(2000);
  EXPECT_EQ(firstDone->done, 1);
  EXPECT_EQ(secondDone->done, 1);
  auto mixed = Finish();
  Span span = Audible(mixed, 2, 0);
  ASSERT_TRUE(span.any);
  EXPECT_NEAR(static_cast<double>(span.last - span.first) / kRate, 4.0, 0.05);
  EXPECT_LT(LongestQuietRun(mixed, 2, 0, span.first, span.last), 20u);
  // The seam lies 3 s (132300 frames) after the first audible frame; 2000 frames on each side are
  // left out of the frequency checks.
  size_t seam = span.first + 3 * kRate;
  EXPECT_NEAR(Frequency(mixed, 2, 0, span.first, seam - 2000, kRate), 1000.0, 2.0);
  EXPECT_NEAR(Frequency(mixed, 2, 0, seam + 2000, span.last, kRate), 500.0, 2.0);
}

TEST_F(PlaybackTest, DestroyedCallbackCancelsItsQueuedSound) {
  auto first = Load(EncodeOgg("stream_1000_3s", 1000, 3.0, 22050, 1), false);
  auto second = Load(EncodeOgg("next_500_1s", 500, 1.0, 22050, 1));
  auto watcher = std::make_shared<Counter>();
  auto a = first->Play(false);
  a->SetCallBack(watcher);
  ASSERT_TRUE(TSound::QueueNext(a, second));
  // This drops the test's only handle to the callback, which by the test's name destroys it.
  watcher.reset();
  Run(5000);
  EXPECT_FALSE(a->IsPlaying());
  auto mixed = Finish();
  Span span = Audible(mixed, 2, 0);
  // Only the first sound's 3 s are heard, so the queued sound never played.
  EXPECT_NEAR(static_cast<double>(span.last - span.first) / kRate, 3.0, 0.04);
}

TEST_F(PlaybackTest, WithoutADeviceSoundsKeepTime) {
  manager_.reset();
  manager_ = std::make_unique<TSoundManager>();
  // Init fails without an output and logs an error naming the manager's source file.
  EXPECT_FALSE(manager_->Init(nullptr));
  EXPECT_TRUE(Logged("DX Error: no audio output (0x80004005), File sound_manager.cpp, Line"));
  auto sound = Load(EncodeOgg("tone_440_1_5s", 440, 1.5, 44100, 2));
  auto counter = std::make_shared<Counter>();
  auto once = sound->Play(false);
  auto looping = sound->Play(true);
  ASSERT_TRUE(once && looping);
  once->SetCallBack(counter);
  // Without a device, time still passes: the 1.5 s one-shot plays at 1.4 s, has ended by 2.1 s and
  // reported once, while the looping one keeps playing.
  Run(1400);
  EXPECT_TRUE(once->IsPlaying());
  Run(700);
  EXPECT_FALSE(once->IsPlaying());
  EXPECT_EQ(counter->done, 1);
  EXPECT_TRUE(looping->IsPlaying());
}

TEST_F(PlaybackTest, PlayNeedsDataAndAManager) {
  auto sound = Load(EncodeOgg("tone_440_1_5s", 440, 1.5, 44100, 2));
  // A default-made TSound has no data to play: Play returns null and logs.
  EXPECT_FALSE(std::make_shared<TSound>()->Play(false));
  EXPECT_TRUE(Logged("Play of uninitialized sound"));
  auto held = sound->Play(true);
  manager_.reset();
  // The manager is gone: held instances are inert, new plays are refused.
  EXPECT_FALSE(held->IsPlaying());
  held->Stop();
  held->Pause(true);
  EXPECT_FALSE(sound->Play(false));
  EXPECT_TRUE(Logged("No Sound Manager"));
  // A missing file gives no sound and a log line holding the requested name as it was given.
  EXPECT_FALSE(TSound::Get("::" + ScratchDir() + "/missing.ogg", true, 0));
  EXPECT_TRUE(Logged("TSound::Get: No valid sound file found: ::" + ScratchDir() + "/missing.ogg"));
}

TEST_F(PlaybackTest, OverlappingPlaysOfOneSoundEachDecodeOnce) {
  // Streamed Speex, so each play decodes packets as it goes and the decoder's packet counter
  // measures the work.
  auto sound = Load(EncodeSpeex("spx_twice_3s", 1000, 3.0, 16000, 1), false);
  ASSERT_TRUE(sound);
  uint64_t before = SpeexPacketsDecoded();
  ASSERT_TRUE(sound->Play(false));
  // One full play alone sets the baseline packet count.
  Run(3600);
  const uint64_t once = SpeexPacketsDecoded() - before;
  ASSERT_GT(once, 100u);

  // The second play starts a second in: each play decodes the file from
  // its start to its end once, never again from the start at a refill.
  before = SpeexPacketsDecoded();
  auto first = sound->Play(false);
  Run(1000);
  auto second = sound->Play(false);
  ASSERT_TRUE(first && second);
  Run(1000);
  EXPECT_TRUE(first->IsPlaying());
  EXPECT_TRUE(second->IsPlaying());
  Run(3000);
  EXPECT_FALSE(first->IsPlaying());
  EXPECT_FALSE(second->IsPlaying());
  // Two plays may decode at most 2.1 times one play's packets; restarting from the file's start at
  // a refill would go over this.
  EXPECT_LE(SpeexPacketsDecoded() - before, 2 * once + once / 10);
  // The second play's last second, heard alone, is still the tone.
  auto mixed = Finish();
  Span span = Audible(mixed, 2, 0);
  ASSERT_TRUE(span.any);
  // The first play ends at about 3 s and the second at about 4 s, so the last second of the span
  // holds the second play alone.
  EXPECT_LT(LongestQuietRun(mixed, 2, 0, span.last - kRate, span.last), 20u);
  EXPECT_NEAR(Frequency(mixed, 2, 0, span.last - kRate, span.last - 1000, kRate), 1000.0, 10.0);
}

TEST_F(PlaybackTest, SoundOutlivesItsAssetWhilePlaying) {
  auto sound = Load(EncodeOgg("stream_1000_3s", 1000, 3.0, 22050, 1), false);
  auto instance = sound->Play(false);
  // The test drops its only handle to the sound while it plays.
  sound.reset();
  // The instance then reports no sound, so it did not keep the sound alive, yet the full 3 s are
  // still heard.
  EXPECT_FALSE(instance->GetSound());
  Run(3600);
  EXPECT_FALSE(instance->IsPlaying());
  auto mixed = Finish();
  Span span = Audible(mixed, 2, 0);
  EXPECT_NEAR(static_cast<double>(span.last - span.first) / kRate, 3.0, 0.04);
}

TEST_F(PlaybackTest, CacheKeysKeepFileFlagAndGroupApart) {
  // A local asset manager; it must be unset before it goes out of scope at the end of the test.
  TAssetManager assets;
  SetAssetManager(&assets);
  std::string file = "::" + EncodeOgg("cache_440", 440, 0.5, 22050, 1);
  auto plain = TSound::Get(file, true, 0);
  // A "?group=" query on the name sets the group in the same way as the group argument.
  auto grouped = TSound::Get(file + "?group=1000", true, 0);
  auto streamed = TSound::Get(file, false, 0);
  ASSERT_TRUE(plain && grouped && streamed);
  EXPECT_NE(plain, grouped);
  EXPECT_NE(plain, streamed);
  EXPECT_EQ(plain, TSound::Get(file, true, 0));
  // The cache key joins the name, the preload flag and the group with semicolons, e.g.
  // name;1;1000. The query form and the group argument therefore share one entry, while a
  // different preload flag makes a separate one.
  EXPECT_EQ(grouped, TSound::Get(file, true, 1000));
  EXPECT_EQ(grouped->GetGroup(), 1000);
  // The stored file name leaves out the query.
  EXPECT_EQ(grouped->GetFileName(), file);
  EXPECT_TRUE(assets.Find(file + ";1;1000"));

  // Asset maps load sounds by name with the query's group.
  RegisterSoundAssetLoader();
  {
    TAssetMap map;
    map.AddAsset(file + "?group=1003");
    auto fromMap = map.GetSound<TSound>(file + "?group=1003");
    ASSERT_TRUE(fromMap);
    EXPECT_EQ(fromMap->GetGroup(), 1003);
    EXPECT_EQ(assets.Find(file + ";1;1003"), fromMap);  // the key TSound::Get uses
    EXPECT_EQ(TSound::Get(file, true, 1003), fromMap);
    // Without a group the map's sound keeps group -1, under its own key:
    // a later request for group 0 gets a sound of group 0.
    std::string other = "::" + EncodeOgg("cache_880", 880, 0.5, 22050, 1);
    map.AddAsset(other);
    auto ungrouped = map.GetSound<TSound>(other);
    ASSERT_TRUE(ungrouped);
    EXPECT_EQ(ungrouped->GetGroup(), -1);
    EXPECT_EQ(TSound::Get(other, true, -1), ungrouped);
    auto groupZero = TSound::Get(other, false, 0);
    ASSERT_TRUE(groupZero);
    EXPECT_EQ(groupZero->GetGroup(), 0);
  }
  // The loader is unregistered and the asset manager unset before the local one is destroyed.
  UnregisterAssetLoader("ogg spx");
  SetAssetManager(nullptr);
}

}  // namespace
