/*
 * Implements the four sound channels on top of the sound manager. Play serves every channel from a
 * cache keyed by normalized name and group, loading through TSound::Get on a miss. Voice lines go
 * through StartLine, which stops the group, resets the record, looks for a recording and hands the
 * instance, or a reading-time fallback, to Follow. Follow attaches the record's own tVoxCompletion
 * watcher and sets the end time from the sound's length. Levels are re-read from the current
 * profile on every change, and SfxInstallation publishes the manager to scripts and the adventure
 * layer for as long as it lives.
 */
#include "game/front/sfx_manager.h"

#include <algorithm>
#include <cmath>

#include "app/clock.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/dispatch.h"
#include "game/adventure/game_bindings.h"
#include "res/file_system.h"
#include "res/prefs/prefs.h"
#include "sound/sound.h"
#include "sound/sound_callback.h"
#include "sound/sound_instance.h"
#include "sound/sound_manager.h"

// Marks its record done when the sound the record follows has ended. Ends of
// sounds the record no longer follows (a line replaced by the next one, whose
// stop is reported only at the next idle pass) are ignored.
class tVoxCompletion : public TSoundCallBack {
 public:
  // Holds one of the manager's own records; the constructor makes one watcher per record.
  explicit tVoxCompletion(SfxCompletion& record) : record_(record) {}
  void SoundDone(TSoundStream* ended) override {
    // Comparing streams instead of trusting any end report means the late stop of a replaced line,
    // seen only at the next idle pass, leaves the new line's `done` untouched.
    if (record_.following && record_.following->GetStream() == ended) record_.done = true;
  }

 private:
  SfxCompletion& record_;
};

namespace {

constexpr int kDefaultLevel = 750;
constexpr int32_t kMissingMusicMs = 2000;
const char kVoiceFolder[] = "audio/vox/";

// The current profile's setting `key` (the global section when no profile is
// current), clamped to 0..1000.
int ProfileLevel(const char* key, int defaultValue) {
  TPrefs* prefs = GamePrefs();
  if (!prefs) return defaultValue;
  // With no current profile this passes -1 on, so the level is read from the global section
  // itself.
  int user = prefs->ReadInt("curuser", -1, -1);
  // Stored values outside the range are clamped when read: 1200 gives 1000, -5 gives 0.
  return std::clamp(prefs->ReadInt(key, defaultValue, user), 0, 1000);
}

bool VoiceOverActive() {
  TPrefs* prefs = GamePrefs();
  if (!prefs) return true;
  int user = prefs->ReadInt("curuser", -1, -1);
  // Only the exact string "1" keeps recordings on; without a store they are on.
  return prefs->ReadString("voiceoveractive", "1", user) == "1";
}

int32_t Now() { return PlatformTimeMs(); }

}  // namespace

// endTime -1 is never up. Across a wrap, endTime 2147483640 and a wrapped now of -2147483640
// differ by 16 as unsigned values, so the line counts as up.
bool SfxCompletion::IsTimeUp(int32_t now) const {
  // Signed difference: the clock may wrap.
  return endTime != -1 && static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(endTime)) > 0;
}

tSFXManager::tSFXManager()
    : musicDone_(std::make_shared<tVoxCompletion>(music_)),
      voxDone_(std::make_shared<tVoxCompletion>(vox_)),
      bgVoxDone_(std::make_shared<tVoxCompletion>(bgVox_)) {
  SetClassRecord(&kClassRecord);
  AddClassRecord(&kClassRecord, nullptr);
}

tSFXManager::~tSFXManager() = default;

std::shared_ptr<TSoundInstance> tSFXManager::Play(const std::string& name, bool loop, int group) {
  // The group is part of the key, so the same file used in two groups is loaded and cached twice;
  // the raw name still goes to TSound::Get.
  const auto key = std::make_pair(NormalizeVirtualName(name), group);
  std::shared_ptr<TSound> sound;
  if (auto it = cache_.find(key); it != cache_.end()) {
    sound = it->second;
  } else {
    sound = TSound::Get(name, true, group);
    // Failed loads are not cached, so every later Play of that name tries to load it again.
    if (sound) cache_.emplace(key, sound);
  }
  // Both a missing sound and a failed start end in a null instance and the trace.
  std::shared_ptr<TSoundInstance> instance = sound ? sound->Play(loop) : nullptr;
  if (!instance) DebugTrace("tSFXManager::Play()::Couldn't get %s\n", name);
  return instance;
}

void tSFXManager::PlaySFX(const std::string& name, bool loop) { Play(name, loop, kSfxGroupEffects); }

void tSFXManager::StopGroup(int group) {
  // Before the sound device exists there is nothing to stop.
  if (TSoundManager* manager = TSoundManager::Get()) manager->StopGroup(group);
}

void tSFXManager::Follow(SfxCompletion& record, const std::shared_ptr<TSoundInstance>& instance, int32_t fallbackMs) {
  record.following = instance;
  if (instance) {
    // Any record other than music_ and vox_ gets the background-voice watcher.
    const std::shared_ptr<tVoxCompletion>& watcher =
        &record == &music_ ? musicDone_ : &record == &vox_ ? voxDone_ : bgVoxDone_;
    instance->SetCallBack(watcher);
    std::shared_ptr<TSound> sound = instance->GetSound();
    // A 2.5 s sound ends 2500 ms from now; with no sound object the length is 0 and the end is
    // now.
    double seconds = sound ? sound->GetDuration() : 0.0;
    record.endTime = Now() + static_cast<int32_t>(std::lround(seconds * 1000.0));
  } else {
    // Nothing plays, so waiters on IsDone go on at once, while IsTimeUp still waits the fallback.
    record.done = true;
    record.endTime = Now() + fallbackMs;
  }
}

double tSFXManager::ReadingSeconds(const std::string& text, int talkSpeed) {
  int words = 0, pauses = 0;
  bool inWord = false;
  for (char c : text) {
    // Spaces and the four pause marks end a word; any other character, tabs and newlines included,
    // counts as part of one.
    if (c == ' ') {
      inWord = false;
    } else if (c == '!' || c == ',' || c == '.' || c == '?') {
      ++pauses;
      inWord = false;
    } else if (!inWord) {
      ++words;
      inWord = true;
    }
  }
  // "Hello, world." has 2 words and 2 pauses: 0.4 + 3 + 0.8 = 4.2 s; at talk speed 500 that is 4.2
  // × 0.65 = 2.73 s. Empty text gives 3 s.
  double base = 0.2 * words + 3.0 + 0.4 * pauses;
  double t = std::clamp(talkSpeed, 0, 1000) / 1000.0;
  return base * (1.0 - 0.7 * t);
}

void tSFXManager::StartLine(const std::string& line, const std::string& text, int group, SfxCompletion& record) {
  // Stopping first and resetting after is safe: the old line's end arrives later and no longer
  // matches once Follow replaces `following`.
  StopGroup(group);
  record.Reset();
  std::string file;
  if (VoiceOverActive()) {
    const std::string base = kVoiceFolder + line;
    // .ogg wins over .spx; with neither, `file` stays empty and the line runs on reading time.
    if (Exists(base + ".ogg")) file = base + ".ogg";
    else if (Exists(base + ".spx")) file = base + ".spx";
  }
  // Without a recording, or with one that does not play, the line lasts as
  // long as it takes to read; a waiting procedure then still goes on.
  std::shared_ptr<TSoundInstance> instance = file.empty() ? nullptr : Play(file, false, group);
  // Computed even when a recording plays; Follow uses it only when there is no instance.
  double reading = ReadingSeconds(text, ProfileLevel("talkspeed", 0));
  Follow(record, instance, static_cast<int32_t>(std::lround(reading * 1000.0)));
}

void tSFXManager::PlayVox(const std::string& line, const std::string& text) {
  StartLine(line, text, kSfxGroupVoice, vox_);
}

void tSFXManager::PlayBGVox(const std::string& line, const std::string& text) {
  StartLine(line, text, kSfxGroupBackgroundVoice, bgVox_);
}

void tSFXManager::KillVox() { StopGroup(kSfxGroupVoice); }
void tSFXManager::KillBGVox() { StopGroup(kSfxGroupBackgroundVoice); }
void tSFXManager::KillSFX() { StopGroup(kSfxGroupEffects); }

void tSFXManager::PlayMusic(const std::string& name, bool loop) {
  musicName_.clear();
  StopGroup(kSfxGroupMusic);
  music_.Reset();
  // The name is kept even when nothing loads, so a later SetMusic with the same name does nothing.
  musicName_ = name;
  // Music that cannot play counts as done at once and as up after 2000 ms.
  Follow(music_, Play(name, loop, kSfxGroupMusic), kMissingMusicMs);
}

void tSFXManager::SetMusic(const std::string& name, bool loop) {
  // The reset comes before the early return: the continuing music has no known end, and its record
  // turns done only when the still-followed instance reports its end.
  music_.Reset();
  // The same music goes on; its end is still reported to the record.
  if (name == musicName_) return;
  PlayMusic(name, loop);
}

void tSFXManager::KillMusic() {
  // Clearing the name makes the next SetMusic with any name, the old one included, start it again.
  musicName_.clear();
  StopGroup(kSfxGroupMusic);
}

void tSFXManager::KillAll() {
  musicName_.clear();
  StopGroup(kSfxGroupMusic);
  StopGroup(kSfxGroupEffects);
  StopGroup(kSfxGroupVoice);
  StopGroup(kSfxGroupBackgroundVoice);
}

void tSFXManager::AdjustBGVoxVolume(float factor) {
  // The first call with a negative factor sets 1. With factor 0.5 and voxlevel 750 the group gets
  // 0.375.
  if (factor >= 0.0f) bgFactor_ = factor;
  else if (bgFactor_ < 0.0f) bgFactor_ = 1.0f;
  if (TSoundManager* manager = TSoundManager::Get())
    manager->SetGroupVolume(kSfxGroupBackgroundVoice, ProfileLevel("voxlevel", kDefaultLevel) / 1000.0f * bgFactor_);
}

void tSFXManager::SetMusicScale(float scale) {
  // The -1 start value makes the first call always apply; later calls with an unchanged scale do
  // nothing.
  if (scale == musicScale_) return;
  musicScale_ = scale;
  if (TSoundManager* manager = TSoundManager::Get())
    manager->SetGroupVolume(kSfxGroupMusic, ProfileLevel("musiclevel", kDefaultLevel) / 1000.0f * scale);
}

void tSFXManager::PurgeVoiceCache() {
  // Speex files are recorded lines; so is everything under the voice folder
  // (Ogg lines too), which would otherwise stay loaded for the whole run.
  for (auto it = cache_.begin(); it != cache_.end();) {
    const std::string& name = it->first.first;
    // A name containing "spx" anywhere counts as voice; rfind from position 0 is a prefix test for
    // the voice folder.
    bool voice = name.find("spx") != std::string::npos || name.rfind(kVoiceFolder, 0) == 0;
    // erase returns the next entry, so the loop stays valid while removing.
    it = voice ? cache_.erase(it) : std::next(it);
  }
}

bool tSFXManager::IsMusicTimeUp() { return music_.IsTimeUp(Now()); }
bool tSFXManager::IsVoxTimeUp() { return vox_.IsTimeUp(Now()); }
bool tSFXManager::IsBGVoxTimeUp() { return bgVox_.IsTimeUp(Now()); }

bool tSFXManager::IsCached(const std::string& name, int group) const {
  // Uses the same normalized key as Play, so any spelling Play would share matches.
  return cache_.count(std::make_pair(NormalizeVirtualName(name), group)) != 0;
}

// ---- Script methods ----

namespace {

// The script names equal the method names scripts call on the global "sfx".
void RegisterSfxMethods(lua_State* L) {
  RegisterObjectMethod(L, "PlayVox", &tSFXManager::PlayVox);
  RegisterObjectMethod(L, "KillVox", &tSFXManager::KillVox);
  RegisterObjectMethod(L, "PlayBGVox", &tSFXManager::PlayBGVox);
  RegisterObjectMethod(L, "KillBGVox", &tSFXManager::KillBGVox);
  RegisterObjectMethod(L, "PlaySFX", &tSFXManager::PlaySFX);
  RegisterObjectMethod(L, "KillSFX", &tSFXManager::KillSFX);
  RegisterObjectMethod(L, "PlayMusic", &tSFXManager::PlayMusic);
  RegisterObjectMethod(L, "SetMusic", &tSFXManager::SetMusic);
  RegisterObjectMethod(L, "KillMusic", &tSFXManager::KillMusic);
  RegisterObjectMethod(L, "KillAll", &tSFXManager::KillAll);
  RegisterObjectMethod(L, "AdjustBGVoxVolume", &tSFXManager::AdjustBGVoxVolume);
}

}  // namespace

const ClassRecord tSFXManager::kClassRecord = {"tSFXManager", nullptr, &RegisterSfxMethods, &baseObj::kClassRecord};

SfxInstallation::SfxInstallation(tSFXManager& manager) : manager_(manager) {
  SetAdventureChannels(&manager_);
  GetGameGlobalObjects().sfx = &manager_;
}

SfxInstallation::~SfxInstallation() {
  SetAdventureChannels(nullptr);
  // Clears the global only while it still points at this manager; the adventure channels are
  // cleared whatever they hold.
  if (GetGameGlobalObjects().sfx == &manager_) GetGameGlobalObjects().sfx = nullptr;
}
