#pragma once
// TSettings: the players' profiles and the game's settings in the
// preferences store, which it owns (made once "encryptionkey" is set,
// flushed and freed with it, and reached by everyone else through
// GamePrefs()).
//
// Global section (user -1): "curuser" (the current profile, -1 none) and
// "fullscreen" (1 full screen, the default; 0 windowed). Each profile
// (user 0 .. count - 1): "name", "soundlevel", "musiclevel", "voxlevel"
// (0..1000, default 750; values outside are clamped when read), "soundoff"
// (1 muted), "walkspeed" and "talkspeed" (0..1000, default 0).
//
// It applies the levels to the sound groups (effects 1000 and ungrouped
// sounds 0, music 1001, voice 1002, the background voice through the sound
// channels), mirrors "soundoff" as the engine's "mute", and writes the
// levels movies read as "common:flashvolume.xml", merged into the string
// table as soon as it is written. Scripts reach it through the global
// functions RegisterFunctions installs.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

class TPrefs;
class tSFXManager;
class TStringTable;
struct lua_State;

// One earned medal as the online-score component reports it.
struct SettingsMedal {
  std::string name;
  int perType = 0;
  int mode = 0;
  std::string gameData;
};

// The online-score component as the settings reach it: told the current
// player and game mode, asked about the player's medals.
class SettingsScoreLink {
 public:
  virtual ~SettingsScoreLink() = default;
  virtual void SetPlayer(const std::string& name) = 0;
  virtual void SetGameMode(const std::string& identifier) = 0;
  virtual int UnsubmittedMedalCount() = 0;
  virtual int MedalCount() = 0;
  // False when the current player has no index-th medal.
  virtual bool GetMedal(int index, SettingsMedal& medal) = 0;
};

// The awards manager as the settings reach it.
class SettingsAwardLink {
 public:
  virtual ~SettingsAwardLink() = default;
  // The medal identifier for that index, "" when there is none.
  virtual std::string MedalIdentifier(int index) = 0;
};

class TSettings {
 public:
  static constexpr int kDefaultLevel = 750;
  static constexpr int kGameModeCount = 7;
  static constexpr int kIdentifierCount = 9;
  // The game modes (0 .. 6: the story, then the mini-games) followed by two
  // medal identifiers.
  static const char* const kIdentifiers[kIdentifierCount];
  static constexpr const char* kFlashVolumeFile = "common:flashvolume.xml";

  // Makes the store (writes enabled unless told otherwise) and installs it
  // as the game's store.
  explicit TSettings(bool writesEnabled = true);
  // Uninstalls, flushes and frees the store.
  ~TSettings();
  TSettings(const TSettings&) = delete;
  TSettings& operator=(const TSettings&) = delete;

  // The one settings object while one exists.
  static TSettings* Get();

  TPrefs& Prefs() { return *prefs_; }

  // Not owned; each may be null.
  void SetChannels(tSFXManager* sfx) { sfx_ = sfx; }
  void SetStringTable(TStringTable* strings) { strings_ = strings; }
  void SetScoreLink(SettingsScoreLink* link) { scores_ = link; }
  void SetAwardLink(SettingsAwardLink* link) { awards_ = link; }

  // ---- Profiles ----
  int CurrentUser() const;
  int UserCount() const;
  std::string UserName(int index) const;
  // A profile's level key (0..1000, clamped), default 750.
  int Level(const char* key, int user) const;
  int SoundOff(int user) const;
  // 2 × walkspeed / 1000 + 1 (1 to 3).
  float WalkFactor() const;
  // talkspeed / 1000.
  float TalkFraction() const;

  // An index at or past the profile count is ignored; otherwise it becomes
  // "curuser" (saved), and for a profile the score link learns its name
  // and its levels are applied. A negative index stores -1.
  void SetCurrentUser(int index);
  // A new profile with that name, the current profile's levels and mute
  // (defaults without one), made current.
  void CreateNewUser(const std::string& name);
  void ChangeCurrentUserName(const std::string& name);
  // Removes profile `index` (nothing for an index outside the profiles),
  // then makes index - 1 current, or the last remaining one.
  void DeleteUser(int index);
  bool IsNameInUse(const std::string& name) const;

  // ---- Sound ----
  // The current profile's levels to the groups, the master volume and the
  // engine's "mute", then WriteFlashVolumes.
  void ApplyVolumes();
  // Writes "common:flashvolume.xml" and merges it into the string table.
  // False (the old file and strings kept) when it cannot be written.
  bool WriteFlashVolumes();
  // The file's text for these levels.
  static std::string FlashVolumeText(int musicLevel, int sfxLevel, int voxLevel, bool muted);
  void ToggleSoundMute();

  // ---- Display ----
  // The mode the display opens in: the "fullscreen" setting of this run
  // when there is one, else the stored preference.
  bool StartsFullScreen() const;
  // Opens the display (through `open`, at 800 x 600) as StartsFullScreen
  // says, then applies the volumes.
  template <class OpenDisplay>
  void ApplyDisplayAtStart(OpenDisplay&& open) {
    bool fullScreen = StartsFullScreen();
    LogDisplayAtStart(fullScreen);
    open(800, 600, fullScreen);
    ApplyVolumes();
  }
  // The display switched (alt+enter or the script): stored at once.
  void StoreFullScreen(bool fullScreen);
  // Switches the display; on success stores and answers true.
  bool ToggleFullScreen();

  // ---- Game modes ----
  int GameMode() const { return gameMode_; }
  // Ignored above 6 (and below 0); else the score link learns the mode.
  void SetCurrentGameMode(int index);
  // The mode identifier for 0 .. 6, "" otherwise.
  static std::string GameModeName(int index);

  // Registers the global script functions on `L`, bound to this object.
  void RegisterFunctions(lua_State* L);

  // Script functions (also used directly).
  int32_t LuaGetNumUsers() { return UserCount(); }
  void LuaCreateNewUser(std::string name) { CreateNewUser(name); }
  void LuaSetCurrentUser(int32_t index) { SetCurrentUser(index); }
  void LuaChangeCurrentUserName(std::string name) { ChangeCurrentUserName(name); }
  void LuaDeleteUser(int32_t index) { DeleteUser(index); }
  bool LuaIsNameInUse(std::string name) { return IsNameInUse(name); }
  void LuaSetCurrentGameMode(int32_t index) { SetCurrentGameMode(index); }
  std::string LuaGetQMGameModeName(int32_t index) { return GameModeName(index); }
  void LuaLogHighScore();
  void LuaQuitToMainMenu();
  bool LuaIsSavedGamePresent();
  int32_t LuaNumMedalsToSubmit();
  int32_t LuaNumEarnedMedals();
  std::string LuaGetMedalName(int32_t index);
  int32_t LuaGetMedalType(int32_t index);
  int32_t LuaGetMedalGameMode(int32_t index);
  std::string LuaGetMedalGameData(int32_t index);
  std::string LuaGetQMMedalName(int32_t index);

 private:
  bool Medal(int index, SettingsMedal& medal);
  static void LogDisplayAtStart(bool fullScreen);

  std::unique_ptr<TPrefs> prefs_;
  tSFXManager* sfx_ = nullptr;
  TStringTable* strings_ = nullptr;
  SettingsScoreLink* scores_ = nullptr;
  SettingsAwardLink* awards_ = nullptr;
  int gameMode_ = 0;
};
