#pragma once
// tSFXManager: the game's four sound channels on top of the sound manager.
//
//   effects           group 1000, level "soundlevel"
//   music             group 1001, level "musiclevel"
//   voice             group 1002, level "voxlevel"
//   background voice  group 1003, level "voxlevel" × the background factor
//
// Each channel is a sound group, so it can be stopped and its level set as a
// whole. On top of that the manager keeps every sound it loaded (by name and
// group) until purged, finds voice recordings by line name ("audio/vox/" +
// line + ".ogg", then ".spx"), stands in for a missing recording with the
// time it takes to read the line, and keeps one completion record each for
// the music, the voice and the background voice, which actors and
// conversations wait on.
//
// Levels and the talk speed come from the current profile of the game's
// preferences store ("curuser" of the global section, −1 = the global
// section itself), clamped to 0..1000; without a store the defaults hold
// (levels 750, talk speed 0, "voiceoveractive" "1"). Times are milliseconds
// of the game clock (PlatformTimeMs).
//
// Scripts reach the one manager as the global "sfx" (class "tSFXManager");
// actors and scenes reach it through AdventureChannels once installed.
//
// Main thread only. Completion is reported by the sound manager's
// ReleaseFinished, which the event pump runs on the main thread; a group stop
// is therefore seen at the next idle pass, never at once.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "game/adventure/adventure_links.h"
#include "game/adventure/base_obj.h"

class TSound;
class TSoundInstance;
class tVoxCompletion;  // the sound callback that marks a record done

// The channels' sound groups.
enum SfxGroup : int {
  kSfxGroupEffects = 1000,
  kSfxGroupMusic = 1001,
  kSfxGroupVoice = 1002,
  kSfxGroupBackgroundVoice = 1003,
};

// When the current item of a channel ends: `done` once the sound reported
// its end (or at once when nothing could play); `endTime` the game-clock
// millisecond at which it counts as finished, −1 while unknown.
struct SfxCompletion {
  bool done = false;
  int32_t endTime = -1;
  // The instance whose end sets `done`; ends of earlier items are ignored.
  std::shared_ptr<TSoundInstance> following;

  // A new item starts: not done, end unknown (the instance followed is
  // replaced by whoever starts the item).
  void Reset() {
    done = false;
    endTime = -1;
  }
  bool IsDone() const { return done; }
  bool IsTimeUp(int32_t now) const;
};

class tSFXManager : public baseObj, public AdventureChannels {
 public:
  static const ClassRecord kClassRecord;

  tSFXManager();
  ~tSFXManager() override;

  // Starts `name` in `group` from the cache, loading and caching it first.
  // Null (with "tSFXManager::Play()::Couldn't get %s") when nothing plays.
  std::shared_ptr<TSoundInstance> Play(const std::string& name, bool loop, int group);

  // AdventureChannels (also the script methods of the same names).
  void PlaySFX(const std::string& name, bool loop) override;
  void PlayVox(const std::string& line, const std::string& text) override;
  void PlayBGVox(const std::string& line, const std::string& text) override;
  void KillVox() override;
  void KillBGVox() override;
  void SetMusicScale(float scale) override;
  void PurgeVoiceCache() override;
  bool IsMusicDone() override { return music_.IsDone(); }
  bool IsMusicTimeUp() override;
  bool IsVoxDone() override { return vox_.IsDone(); }
  bool IsVoxTimeUp() override;
  bool IsBGVoxDone() override { return bgVox_.IsDone(); }
  bool IsBGVoxTimeUp() override;

  void KillSFX();
  // Restarts the music with `name` (also when it is already playing).
  void PlayMusic(const std::string& name, bool loop);
  // Starts `name` unless it is the music already playing.
  void SetMusic(const std::string& name, bool loop);
  void KillMusic();
  // Music, effects, voice and background voice, in that order.
  void KillAll();
  // Sets the background-voice factor (a negative one keeps the current
  // factor, 1 when never set) and applies "voxlevel" × factor to its group.
  void AdjustBGVoxVolume(float factor);

  // Seconds a line takes to read at the current talk speed: words and
  // pauses (! , . ?) counted, 0.2 s a word + 3 s + 0.4 s a pause, shortened
  // to 30 % at the fastest talk speed.
  static double ReadingSeconds(const std::string& text, int talkSpeed);

  const std::string& MusicName() const { return musicName_; }
  float BackgroundVoiceFactor() const { return bgFactor_; }
  size_t CachedSoundCount() const { return cache_.size(); }
  bool IsCached(const std::string& name, int group) const;

 private:
  // The voice and background-voice lines share this.
  void StartLine(const std::string& line, const std::string& text, int group, SfxCompletion& record);
  // Follows `instance` (null: nothing plays) as the record's new item; with
  // an instance the end is its length from now, else `fallbackMs` from now
  // with the record done at once.
  void Follow(SfxCompletion& record, const std::shared_ptr<TSoundInstance>& instance, int32_t fallbackMs);
  static void StopGroup(int group);

  std::map<std::pair<std::string, int>, std::shared_ptr<TSound>> cache_;
  std::string musicName_;
  SfxCompletion music_;
  SfxCompletion vox_;
  SfxCompletion bgVox_;
  float bgFactor_ = -1.0f;
  float musicScale_ = -1.0f;  // last scale applied; none yet
  // Told when a followed sound ends; one per record.
  std::shared_ptr<tVoxCompletion> musicDone_;
  std::shared_ptr<tVoxCompletion> voxDone_;
  std::shared_ptr<tVoxCompletion> bgVoxDone_;
};

// Makes `manager` the one that scripts ("sfx") and the adventure layer use
// until the returned handle goes.
class SfxInstallation {
 public:
  explicit SfxInstallation(tSFXManager& manager);
  ~SfxInstallation();
  SfxInstallation(const SfxInstallation&) = delete;
  SfxInstallation& operator=(const SfxInstallation&) = delete;

 private:
  tSFXManager& manager_;
};
