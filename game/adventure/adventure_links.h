#pragma once
// What actors and scenes ask of the parts of the game above them: the game
// state (the item in use, the story's flags and strings, scene changes), the
// sound channels (music, voice, background voice, effects) and the game
// screen (pause, quit, movies). The front end
// installs its implementations as it starts; until then in-memory stand-ins
// answer, so scenes run (and tests set up a game state) without a front end.
#include <map>
#include <string>

class AdventureGameState {
 public:
  virtual ~AdventureGameState() = default;

  // The name of the inventory item in use, "" when none.
  virtual std::string ItemInUse() = 0;
  virtual void ClearItemInUse() = 0;
  // The cursor name of the item in use, "" when none (or it has no cursor).
  virtual std::string ItemInUseCursor() { return ""; }

  // Named story flags ("Set"/"Get"; 0 when absent) and strings
  // ("SetString"/"GetString"; "" when absent).
  virtual int GetValue(const std::string& name) = 0;
  virtual void SetValue(const std::string& name, int value) = 0;
  virtual std::string GetString(const std::string& name) = 0;
  virtual void SetString(const std::string& name, const std::string& text) = 0;

  // Scene changes: a chain records the new scene (pushing the current one as
  // the last) and saves; game over clears the saved scene.
  virtual void SetScene(const std::string& name, bool push) = 0;
  // The scene the game is in ("" when no game is under way, or not known).
  virtual std::string GetScene() { return ""; }
  virtual bool SaveCurrent() = 0;
  virtual void EndGame() = 0;

  // The player's walking-speed factor (1 to 3); 0 when no player profile
  // gives one (actors then read the "walkspeed" setting).
  virtual float WalkFactor() { return 0.0f; }
};

class AdventureChannels {
 public:
  virtual ~AdventureChannels() = default;

  // Effects on the effects channel; `loop` repeats until killed.
  virtual void PlaySFX(const std::string& name, bool loop) = 0;
  // A voice line: the recording "audio/vox/" + line when there is one, else
  // silence for the time it takes to read `text`.
  virtual void PlayVox(const std::string& line, const std::string& text) = 0;
  virtual void PlayBGVox(const std::string& line, const std::string& text) = 0;
  virtual void KillVox() = 0;
  virtual void KillBGVox() = 0;
  // Scales the music's level (fades), 0..1.
  virtual void SetMusicScale(float scale) = 0;
  // Drops cached voice lines; run at every scene load by name.
  virtual void PurgeVoiceCache() = 0;

  // Completion of the current item of each channel: done when it reported
  // its end, time up (nearly done) once its estimated end time has passed.
  virtual bool IsMusicDone() = 0;
  virtual bool IsMusicTimeUp() = 0;
  virtual bool IsVoxDone() = 0;
  virtual bool IsVoxTimeUp() = 0;
  virtual bool IsBGVoxDone() = 0;
  virtual bool IsBGVoxTimeUp() = 0;
};

// The stand-ins: a game state kept in memory (nothing is stored without a
// front end, so nothing can be saved) and channels where nothing plays and
// every item counts as finished, so procedures waiting for a line or the
// music go on at once. Tests derive from them to watch or steer one thing.
class MemoryGameState : public AdventureGameState {
 public:
  std::string ItemInUse() override { return item_; }
  void ClearItemInUse() override { item_.clear(); }
  void SetItemInUse(const std::string& item) { item_ = item; }
  int GetValue(const std::string& name) override;
  void SetValue(const std::string& name, int value) override { values_[name] = value; }
  std::string GetString(const std::string& name) override;
  void SetString(const std::string& name, const std::string& text) override { strings_[name] = text; }
  void SetScene(const std::string& name, bool push) override;
  std::string GetScene() override { return scene_; }
  bool SaveCurrent() override { return false; }
  void EndGame() override { scene_.clear(); }

 private:
  std::string item_;
  std::map<std::string, int> values_;
  std::map<std::string, std::string> strings_;
  std::string scene_;
  std::string lastScene_;
};

class SilentChannels : public AdventureChannels {
 public:
  void PlaySFX(const std::string&, bool) override {}
  void PlayVox(const std::string&, const std::string&) override {}
  void PlayBGVox(const std::string&, const std::string&) override {}
  void KillVox() override {}
  void KillBGVox() override {}
  void SetMusicScale(float) override {}
  void PurgeVoiceCache() override {}
  bool IsMusicDone() override { return true; }
  bool IsMusicTimeUp() override { return true; }
  bool IsVoxDone() override { return true; }
  bool IsVoxTimeUp() override { return true; }
  bool IsBGVoxDone() override { return true; }
  bool IsBGVoxTimeUp() override { return true; }
};

// True while a full-screen movie plays over the game: scenes do not chain
// and inventory icons ignore the pointer meanwhile.
bool IsGameMoviePlaying();
void SetGameMoviePlaying(bool playing);

// What a scene's script asks of the game screen hosting it. The game screen
// installs itself while it exists; without one the stand-in logs one line
// per request and nothing else happens.
class AdventureGameScreen {
 public:
  virtual ~AdventureGameScreen() = default;
  // Opens the pause dialog.
  virtual void PauseGame() = 0;
  // Leaves the game (back to the main menu or out of the program, as the
  // game screen's "quit" message says).
  virtual void QuitGame() = 0;
  // Leaves the game screen for the menu it was opened from.
  virtual void QuitToLastMenu() = 0;
  // Plays a movie over the game; "" plays nothing.
  virtual void DisplayFlash(const std::string& movie) = 0;
  // While a full-screen movie plays, scenes do not change and the pointer
  // is not followed (the process-wide flag below).
  virtual bool MoviePlaying() { return IsGameMoviePlaying(); }
  // While the game is paused, fades stand still.
  virtual bool IsPaused() { return false; }
  // The HUD flags or offset in GetGameWideValues() changed: the screen
  // shows or hides and moves its HUD windows to match.
  virtual void ApplyHud() {}
};

class LoggingGameScreen : public AdventureGameScreen {
 public:
  void PauseGame() override;
  void QuitGame() override;
  void QuitToLastMenu() override;
  void DisplayFlash(const std::string& movie) override;
};

// The installed implementations; the stand-ins when none is installed.
AdventureGameState& GetAdventureGameState();
AdventureChannels& GetAdventureChannels();
AdventureGameScreen& GetAdventureGameScreen();
// Installs an implementation (not owned); null puts the stand-in back.
void SetAdventureGameState(AdventureGameState* state);
void SetAdventureChannels(AdventureChannels* channels);
void SetAdventureGameScreen(AdventureGameScreen* screen);
