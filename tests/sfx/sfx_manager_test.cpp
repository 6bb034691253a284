// The sound channels on the virtual clock: voice lines found by name or
// replaced by their reading time, music started and kept, completion records,
// levels from the current profile, the cache and the "sfx" script object.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/clock.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/game_bindings.h"
#include "game/front/sfx_manager.h"
#include "platform/audio_output.h"
#include "platform/time.h"
#include "res/file_system.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"
#include "sound/ogg_data_source.h"
#include "sound/sound.h"
#include "sound/sound_data_source.h"
#include "sound/sound_instance.h"
#include "sound/sound_manager.h"
#include "sound/speex_data_source.h"
#include "tests/res_prefs/prefs_fixture.h"
#include "tests/sound/sound_test_support.h"

namespace {

namespace fs = std::filesystem;

// Each test gets fresh preferences, a sound manager mixing into a null output that records
// mixed.wav, and an SFX manager, all on the virtual clock; TearDown resets them in the opposite
// order of creation before virtual time is switched off.
class SfxTest : public PrefsFixture {
 protected:
  void SetUp() override {
    PrefsFixture::SetUp();
    // Tone builds its fixture files by running the encoders, so without them the sound tests
    // cannot run.
    if (!soundtest::HaveEncoders()) GTEST_SKIP() << "oggenc and speexenc are needed to make the sound fixtures";
    platform::UseVirtualTime(true);
    // Clears any decoders earlier tests left registered, so only Speex and Ogg decoding are
    // available here.
    UnregisterSoundDataSourceBuilders();
    RegisterSpeexDecoder();
    RegisterOggDecoder();
    game_ = root_ / "game";
    fs::create_directories(game_ / "audio" / "vox");
    fs::create_directories(game_ / "audio" / "music");
    fs::create_directories(game_ / "audio" / "sfx");
    prefs_ = std::make_unique<TPrefs>(false);
    // Made the game-wide preferences, which is where the profile keys written by Profile are read
    // from; TearDown unsets them before destroying prefs_.
    SetGamePrefs(prefs_.get());
    wav_ = root_.string() + "/mixed.wav";
    manager_ = std::make_unique<TSoundManager>();
    ASSERT_TRUE(manager_->Init(platform::CreateNullAudioOutput(wav_)));
    sfx_ = std::make_unique<tSFXManager>();
  }
  void TearDown() override {
    // On failure, prints the captured log lines to help explain it.
    if (HasFailure())
      for (const auto& line : log_) std::fprintf(stderr, "log: %s\n", line.c_str());
    sfx_.reset();
    manager_.reset();
    SetGamePrefs(nullptr);
    prefs_.reset();
    UnregisterSoundDataSourceBuilders();
    platform::UseVirtualTime(false);
    PrefsFixture::TearDown();
  }

  // A tone encoded as Ogg (or Speex for a ".spx" name) under `name` in the
  // game folder; the file index is rebuilt by Index.
  void Tone(const std::string& name, double freq, double seconds) {
    // The cache name carries the frequency and length in milliseconds, so different tones under
    // the same game name get separate encoded files: "audio/vox/both.ogg" at 440 Hz for 1.0 s
    // becomes "sfx_both_440_1000".
    std::string stem = fs::path(name).stem().string() + "_" + std::to_string(static_cast<int>(freq)) + "_" +
                       std::to_string(static_cast<int>(seconds * 1000));
    // A ".spx" name gets a 16 kHz mono Speex file; every other name gets a 44.1 kHz stereo Ogg
    // file.
    std::string made = fs::path(name).extension() == ".spx"
                           ? soundtest::EncodeSpeex("sfx_" + stem, freq, seconds, 16000, 1)
                           : soundtest::EncodeOgg("sfx_" + stem, freq, seconds, 44100, 2);
    ASSERT_FALSE(made.empty()) << name;
    fs::copy_file(made, game_ / name, fs::copy_options::overwrite_existing);
  }
  // Must run after every Tone call that the test needs, since only files present at indexing are
  // found; the folder is registered under the "audio/" prefix used in the names.
  void Index() { AddDirectory((game_ / "audio").string(), "audio/"); }
  // Moves the clock in the service thread's steps with the main thread's
  // idle work in between.
  void Run(uint32_t ms) {
    // Advances in 50 ms steps, so a length that is not a multiple of 50 is rounded up: Run(120)
    // steps at 0, 50 and 100 and moves 150 ms.
    for (uint32_t t = 0; t < ms; t += 50) {
      platform::AdvanceVirtualTime(50);
      // Update then ReleaseFinished is the idle pass; stops and endings are only reported by the
      // manager after such a pass.
      manager_->Update(true);
      manager_->ReleaseFinished();
    }
  }
  void Profile(const std::string& key, int value) {
    // Marks profile 0 as the current user, then stores the key in that profile so the manager
    // reads it.
    ASSERT_TRUE(prefs_->WriteInt("curuser", 0, -1, false));
    ASSERT_TRUE(prefs_->WriteInt(key, value, 0, false));
  }

  fs::path game_;
  std::string wav_;
  std::unique_ptr<TPrefs> prefs_;
  std::unique_ptr<TSoundManager> manager_;
  std::unique_ptr<tSFXManager> sfx_;
};

// The expected values fit 3 s plus 0.2 s per word plus 0.4 s per pause, scaled linearly from 100 %
// at speed 0 to 30 % at 1000 and clamped outside that range: "Hello, world." is 3 + 0.4 + 0.8 =
// 4.2 s, and 65 % of it at speed 500.
TEST(SfxReadingTime, WordsAndPausesAtEveryTalkSpeed) {
  struct Case {
    const char* text;
    int talkSpeed;
    double seconds;
  } cases[] = {
      {"Hello, world.", 0, 4.2},      // 2 words, 2 pauses
      {"Hello, world.", 1000, 1.26},  // 30 % at the fastest speed
      {"Hello, world.", 500, 4.2 * 0.65},
      {"", 0, 3.0},
      {"   spaced    out  ", 0, 3.4},
      {"Wait...what?!", 0, 0.4 + 3.0 + 2.0},  // a pause ends a word: 2 words, 5 pauses
      {"Hello, world.", 5000, 1.26},          // out of range: the fastest
      {"Hello, world.", -20, 4.2},
  };
  // The tolerance of 1e-9 only absorbs floating-point rounding, so the formula must be exact.
  for (const Case& c : cases)
    EXPECT_NEAR(tSFXManager::ReadingSeconds(c.text, c.talkSpeed), c.seconds, 1e-9) << c.text << " @" << c.talkSpeed;
}

// A line without a recording is done at once; time is up only strictly after the reading time, so
// at exactly 4200 ms it is not up and at 4201 ms it is; speed 3000 is clamped to the 1260 ms of
// speed 1000.
TEST_F(SfxTest, UnrecordedLineIsDoneAtOnceAndTimeUpAfterItsReadingTime) {
  Index();
  struct Case {
    int talkSpeed;
    int32_t ms;
  } cases[] = {{0, 4200}, {1000, 1260}, {3000, 1260}};
  for (const Case& c : cases) {
    Profile("talkspeed", c.talkSpeed);
    sfx_->PlayVox("nobody_recorded_this", "Hello, world.");
    EXPECT_TRUE(sfx_->IsVoxDone());
    platform::AdvanceVirtualTime(c.ms);
    EXPECT_FALSE(sfx_->IsVoxTimeUp()) << c.talkSpeed;
    platform::AdvanceVirtualTime(1);
    EXPECT_TRUE(sfx_->IsVoxTimeUp()) << c.talkSpeed;
  }
  EXPECT_TRUE(LogLines("Couldn't get").empty()) << "a missing recording is not an error";
}

// With both formats present only the Ogg file is loaded; the 1 s tone is still playing after 800
// ms and finished after 1600 ms, long before the 4.2 s reading time would end.
TEST_F(SfxTest, RecordedLinePrefersOggThenSpeexAndEndsWithTheSound) {
  Tone("audio/vox/both.ogg", 440, 1.0);
  Tone("audio/vox/both.spx", 660, 1.0);
  Tone("audio/vox/onlyspx.spx", 660, 1.0);
  Index();
  sfx_->PlayVox("both", "Hello, world.");
  EXPECT_TRUE(sfx_->IsCached("audio/vox/both.ogg", kSfxGroupVoice));
  EXPECT_FALSE(sfx_->IsCached("audio/vox/both.spx", kSfxGroupVoice));
  EXPECT_FALSE(sfx_->IsVoxDone());
  Run(800);
  EXPECT_FALSE(sfx_->IsVoxDone());
  EXPECT_FALSE(sfx_->IsVoxTimeUp()) << "the end is the sound's length, not the reading time";
  Run(800);
  EXPECT_TRUE(sfx_->IsVoxDone());
  EXPECT_TRUE(sfx_->IsVoxTimeUp());

  // The background line goes into its own group and its own completion record.
  sfx_->PlayBGVox("onlyspx", "Hi.");
  EXPECT_TRUE(sfx_->IsCached("audio/vox/onlyspx.spx", kSfxGroupBackgroundVoice));
  EXPECT_FALSE(sfx_->IsBGVoxDone());
  Run(1600);
  EXPECT_TRUE(sfx_->IsBGVoxDone());
  // The voice record was not touched by the background line.
  EXPECT_TRUE(sfx_->IsVoxDone());
}

// With "voiceoveractive" set to "0", nothing is loaded and the reading time of 4.2 s decides when
// the line ends, as for an unrecorded one.
TEST_F(SfxTest, VoiceOverOffUsesTheReadingTimeForARecordedLine) {
  Tone("audio/vox/both.ogg", 440, 1.0);
  Index();
  ASSERT_TRUE(prefs_->WriteString("voiceoveractive", "0", -1, false));
  sfx_->PlayVox("both", "Hello, world.");
  EXPECT_EQ(sfx_->CachedSoundCount(), 0u);
  EXPECT_TRUE(sfx_->IsVoxDone());
  platform::AdvanceVirtualTime(4200);
  EXPECT_FALSE(sfx_->IsVoxTimeUp());
  platform::AdvanceVirtualTime(1);
  EXPECT_TRUE(sfx_->IsVoxTimeUp());
}

TEST_F(SfxTest, BrokenRecordingIsReportedAndTheLineStillEnds) {
  // The file starts like an Ogg stream but cannot be decoded; the failure is logged once and the
  // line falls back to its reading time.
  std::ofstream(game_ / "audio/vox/broken.ogg", std::ios::binary) << "OggS but nothing that decodes";
  Index();
  sfx_->PlayVox("broken", "Hello, world.");
  EXPECT_EQ(LogLines("tSFXManager::Play()::Couldn't get audio/vox/broken.ogg").size(), 1u);
  EXPECT_TRUE(sfx_->IsVoxDone());
  platform::AdvanceVirtualTime(4201);
  EXPECT_TRUE(sfx_->IsVoxTimeUp());
}

// The short line starts 500 ms into the 3 s one; the old line's stop, reported in the following
// idle pass, must not mark the new line done, and the 1 s line only ends after 300 + 1300 ms.
TEST_F(SfxTest, ReplacedLineIsNotReportedDoneByTheEndOfTheOldOne) {
  Tone("audio/vox/long.ogg", 440, 3.0);
  Tone("audio/vox/short.ogg", 660, 1.0);
  Index();
  sfx_->PlayVox("long", "A long line.");
  Run(500);
  sfx_->PlayVox("short", "A short one.");
  // The stop of the long line is reported at the next idle pass.
  Run(300);
  EXPECT_FALSE(sfx_->IsVoxDone());
  Run(1300);
  EXPECT_TRUE(sfx_->IsVoxDone());
}

// KillVox alone does not change the record; the stop shows after one 50 ms idle pass.
TEST_F(SfxTest, KillVoxEndsTheCurrentLine) {
  Tone("audio/vox/long.ogg", 440, 3.0);
  Index();
  sfx_->PlayVox("long", "A long line.");
  Run(200);
  sfx_->KillVox();
  EXPECT_FALSE(sfx_->IsVoxDone()) << "reported at the next idle pass";
  Run(50);
  EXPECT_TRUE(sfx_->IsVoxDone());
}

// SetMusic on the playing name keeps the sound going, so it ends 900 + 700 ms after its first
// start; PlayMusic on the same name restarts it, so 700 ms after the restart it still plays and
// 1700 ms after it has ended.
TEST_F(SfxTest, SetMusicKeepsThePlayingMusicAndPlayMusicRestartsIt) {
  Tone("audio/music/theme.ogg", 330, 1.0);
  Index();
  // SetMusic with the music already playing: it goes on and ends on time.
  sfx_->PlayMusic("audio/music/theme.ogg", false);
  EXPECT_EQ(sfx_->MusicName(), "audio/music/theme.ogg");
  Run(900);
  sfx_->SetMusic("audio/music/theme.ogg", false);
  EXPECT_FALSE(sfx_->IsMusicTimeUp()) << "the record was reset";
  Run(700);
  EXPECT_TRUE(sfx_->IsMusicDone());

  // PlayMusic with the same name starts it again.
  sfx_->PlayMusic("audio/music/theme.ogg", false);
  Run(900);
  sfx_->PlayMusic("audio/music/theme.ogg", false);
  Run(700);
  EXPECT_FALSE(sfx_->IsMusicDone());
  Run(1000);
  EXPECT_TRUE(sfx_->IsMusicDone());

  // SetMusic records the name even for a file that was never indexed; KillAll clears it.
  sfx_->SetMusic("audio/music/other.ogg", true);
  EXPECT_EQ(sfx_->MusicName(), "audio/music/other.ogg");
  sfx_->KillAll();
  EXPECT_EQ(sfx_->MusicName(), "");
}

// Missing music is logged, counts as done at once and is time-up only strictly after 2000 ms.
TEST_F(SfxTest, MissingMusicIsReportedAndFinishedAfterTwoSeconds) {
  Index();
  sfx_->PlayMusic("audio/music/none.ogg", true);
  EXPECT_EQ(LogLines("tSFXManager::Play()::Couldn't get audio/music/none.ogg").size(), 1u);
  EXPECT_TRUE(sfx_->IsMusicDone());
  platform::AdvanceVirtualTime(2000);
  EXPECT_FALSE(sfx_->IsMusicTimeUp());
  platform::AdvanceVirtualTime(1);
  EXPECT_TRUE(sfx_->IsMusicTimeUp());
}

// The second name differs only in letter case and still finds the same cached sound, giving two
// instances of one sound.
TEST_F(SfxTest, EffectPlayedTwiceIsLoadedOnceAndKeptApartFromMusicOfTheSameName) {
  Tone("audio/sfx/ding.ogg", 880, 0.5);
  Index();
  // No asset manager here: every TSound::Get would load the file anew.
  auto first = sfx_->Play("audio/sfx/ding.ogg", false, kSfxGroupEffects);
  auto second = sfx_->Play("AUDIO/SFX/Ding.ogg", false, kSfxGroupEffects);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->GetSound(), second->GetSound());
  EXPECT_EQ(first->GetSound()->LiveInstanceCount(), 2u);
  EXPECT_EQ(sfx_->CachedSoundCount(), 1u);

  // The same file played as music gets its own cache entry in the music group and leaves the
  // effect sound's group unchanged.
  sfx_->PlayMusic("audio/sfx/ding.ogg", false);
  EXPECT_EQ(sfx_->CachedSoundCount(), 2u);
  EXPECT_TRUE(sfx_->IsCached("audio/sfx/ding.ogg", kSfxGroupMusic));
  EXPECT_EQ(first->GetSound()->GetGroup(), kSfxGroupEffects);
}

// Voice and background-voice entries are dropped by the purge; the effect stays cached.
TEST_F(SfxTest, PurgeVoiceCacheDropsRecordedLinesOnly) {
  Tone("audio/vox/hello.ogg", 440, 0.5);
  Tone("audio/vox/bye.spx", 440, 0.5);
  Tone("audio/sfx/ding.ogg", 880, 0.5);
  Index();
  sfx_->PlayVox("hello", "Hello.");
  sfx_->PlayBGVox("bye", "Bye.");
  sfx_->PlaySFX("audio/sfx/ding.ogg", false);
  ASSERT_EQ(sfx_->CachedSoundCount(), 3u);
  sfx_->PurgeVoiceCache();
  EXPECT_EQ(sfx_->CachedSoundCount(), 1u);
  EXPECT_TRUE(sfx_->IsCached("audio/sfx/ding.ogg", kSfxGroupEffects));
}

// The expected values fit level / 1000 times the factor, with 750 as the level when the profile
// has none: 0.75 × 0.5 = 0.375, and voxlevel 400 gives 0.4 × 0.5 = 0.2.
TEST_F(SfxTest, BackgroundVoiceAndMusicLevelsFollowTheProfile) {
  // Before any other call a negative factor means 1.
  sfx_->AdjustBGVoxVolume(-1);
  EXPECT_EQ(sfx_->BackgroundVoiceFactor(), 1.0f);
  EXPECT_NEAR(manager_->GetGroupVolume(kSfxGroupBackgroundVoice), 0.75, 1e-6);
  sfx_->AdjustBGVoxVolume(0.5f);
  EXPECT_NEAR(manager_->GetGroupVolume(kSfxGroupBackgroundVoice), 0.375, 1e-6);
  Profile("voxlevel", 400);
  sfx_->AdjustBGVoxVolume(-1);  // re-applies the level, keeps the factor
  EXPECT_EQ(sfx_->BackgroundVoiceFactor(), 0.5f);
  EXPECT_NEAR(manager_->GetGroupVolume(kSfxGroupBackgroundVoice), 0.2, 1e-6);

  sfx_->SetMusicScale(0.5f);
  EXPECT_NEAR(manager_->GetGroupVolume(kSfxGroupMusic), 0.375, 1e-6);
  // A level beyond the range counts as the loudest.
  Profile("musiclevel", 5000);
  sfx_->SetMusicScale(1.0f);
  EXPECT_NEAR(manager_->GetGroupVolume(kSfxGroupMusic), 1.0, 1e-6);
}

TEST_F(SfxTest, ScriptsReachTheManagerAsSfxInEveryBoundState) {
  Tone("audio/music/theme.ogg", 330, 1.0);
  Index();
  // SfxInstallation installs sfx_ as the adventure channels only for its scope; afterwards the
  // global sfx object is null again.
  EXPECT_NE(&GetAdventureChannels(), static_cast<AdventureChannels*>(sfx_.get()));
  {
    SfxInstallation installed(*sfx_);
    EXPECT_EQ(&GetAdventureChannels(), static_cast<AdventureChannels*>(sfx_.get()));
    // Two separate states each get the bindings, checking that every state bound while the
    // installation lives reaches the same manager.
    for (int state = 0; state < 2; ++state) {
      lua_State* L = lua_open();
      luaopen_base(L);
      lua_settop(L, 0);
      RegisterGameBindings(L);
      const char* code =
          "for _, m in ipairs({'PlayVox', 'KillVox', 'PlayBGVox', 'KillBGVox', 'PlaySFX', 'KillSFX', 'PlayMusic',\n"
          "                    'SetMusic', 'KillMusic', 'KillAll', 'AdjustBGVoxVolume'}) do\n"
          "  assert(type(sfx[m]) == 'function', m)\n"
          "end\n"
          "assert(getmetatable(sfx) == vtable.tSFXManager)\n"
          "sfx:AdjustBGVoxVolume(0.25)\n"
          "sfx:PlayMusic('audio/music/theme.ogg', true)\n";
      // The script checks every listed method and the metatable, then sets the factor and starts
      // music; both effects are checked on sfx_ after the states are closed.
      ASSERT_EQ(luaL_loadbuffer(L, code, strlen(code), "=test"), 0);
      ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
      lua_close(L);
    }
    EXPECT_EQ(sfx_->MusicName(), "audio/music/theme.ogg");
    EXPECT_EQ(sfx_->BackgroundVoiceFactor(), 0.25f);
  }
  EXPECT_EQ(GetGameGlobalObjects().sfx, nullptr);
  EXPECT_NE(&GetAdventureChannels(), static_cast<AdventureChannels*>(sfx_.get()));
}

}  // namespace
