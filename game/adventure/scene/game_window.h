#pragma once
// TGame (layout type "TGame"): the game screen. It hosts the main scene,
// runs the game logic in fixed steps of 16 ms of game time, owns the HUD
// laid out as its children, passes mouse input and the arrow keys to the
// scene, opens the pause on Escape and in cheat mode toggles the debug
// drawings with s, t, u, v and w. Layout key "scene" names the scene it
// loads when it is made.
//
// The first game screen made is the one the rest of the game reaches
// (TGame::Get(), the adventure layer's game-screen seam, "IsGameRunning");
// destroying it unloads its scene and drops the cached voice lines.
//
// HUD children it looks for (each optional): "DiaryButton" (a button) with
// its picture "image0" that pulses while the story flag "flash_diary" is
// set; "return" (shown while "canreturnfromscene" is set); "bye" (shown
// while the scene is in conversation mode); "inv_desc" (the item
// description line); "HUDBG" and "INTERCEPTSPEC" (moved by the HUD offset,
// shown with the HUD); BAG_INV + "_strip", "_bg", "_left", "_right" (the
// inventory strip and its chrome).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/adventure/adventure_links.h"
#include "ui/window.h"

class tScene;
class TTaskList;

// The fixed-step clock of the game screen. Each update runs
// ⌊elapsed / 16⌋ steps, at most 10 (after a longer stall the backlog is
// dropped); the remainder below 16 ms carries over to the next update, so a
// screen updated every 12 ms still steps. When running the steps took 65 ms
// or more the backlog is dropped as well.
class TGameStepper {
 public:
  static constexpr uint32_t kStepMs = 16;
  static constexpr int kMaxSteps = 10;
  void Start(uint32_t now) { last_ = now; }
  // The number of steps to run now.
  int StepsDue(uint32_t now) const;
  // Records that `steps` ran at time `now` and took `tookMs`.
  void Ran(uint32_t now, int steps, uint32_t tookMs);
  uint32_t Last() const { return last_; }

 private:
  uint32_t last_ = 0;
};

// The game clock: platform time less the time spent paused; it stands still
// while the game is paused. The game screen steps on it.
int32_t GameTimeMs();

// The pause. EnterPause and ExitPause nest; the outermost pair stops and
// restarts the game clock and pauses and resumes the sound groups of the
// game's voice and music (1002 and 1003). Entering with `showCursor` shows
// the ordinary pointer ("cursor").
void EnterGamePause(bool showCursor);
void ExitGamePause();
bool IsGamePaused();
int GamePauseDepth();
// Ends every pause at once (the game's shut-down and tests).
void ResetGamePause();

// Full-screen movies over the game. At most one waits: a new name replaces
// the waiting one. The main loop runs RunGameMovieHook each iteration: a
// waiting movie starts while the mouse button is up, through the window
// scripts' movie player, under "scripts/flashwindow.lua" with the game
// paused; when it stops playing the window goes and the pause ends. A movie
// that cannot start counts as ended at once.
void SetPendingGameMovie(const std::string& movie);
const std::string& PendingGameMovie();
void RunGameMovieHook(bool mouseHeld);
// Stops a playing movie (its window goes at the next hook run).
void StopGameMovie();

// What the game screen's step needs of the inventory strip window; the
// game's window classes install it (the strip class lives above the
// adventure layer).
class TGameStripHooks {
 public:
  virtual ~TGameStripHooks() = default;
  struct State {
    int items = 0;    // items the strip can show
    int target = 0;   // index of the first item shown
    int visible = 0;  // slots shown at once
  };
  // The state of `strip`; false when it is no inventory strip.
  virtual bool GetState(TWindow* strip, State& out) = 0;
  // Updates the strip for this step; the description of the item under the
  // pointer or in use ("" for none).
  virtual std::string Update(TWindow* strip) = 0;
};

class TGame : public TWindow, public AdventureGameScreen {
 public:
  TGame();
  ~TGame() override;
  static std::unique_ptr<TWindow> Create();
  // The game screen, or null when none exists.
  static TGame* Get();
  const char* GetClassName() const override { return "TGame"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TGame::Create || TWindow::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  void PostInit(const TWindowStyle& style) override;
  void Draw() override;
  bool OnTimer() override;
  bool OnMouseDown(TWindowPoint p) override;
  bool OnMouseUp(TWindowPoint p) override;
  bool OnMouseMove(TWindowPoint p) override;
  bool OnKeyDown(int key, int modifiers) override;
  bool OnChar(unsigned char c) override;

  // The game-screen seam.
  void PauseGame() override;
  void QuitGame() override;
  void QuitToLastMenu() override;
  void DisplayFlash(const std::string& movie) override;
  void ApplyHud() override;
  bool IsPaused() override { return IsGamePaused(); }

  tScene* Scene() const { return scene_.get(); }
  // Runs the steps due at game time `now`.
  void Tick(uint32_t now);
  // One logic step at game time `now`.
  void Step(uint32_t now);
  uint32_t Frames() const { return frames_; }
  // Where the reload after a device restore runs (null: the platform's
  // global task list).
  void SetTaskList(TTaskList* list) { taskList_ = list; }

  // "SendGameMessage": "quit" closes the game screen's layer for the menus,
  // "quit_last" for the menu the game was started from; the script global
  // gGameMessage says which. Other commands are ignored.
  void SendGameMessage(const std::string& command);
  // Opens the pause dialog (stopping a playing movie first).
  void OpenPause();
  // Runs `job` after the scene part of the current step (at once outside a
  // step): scene requests that may end the game screen wait until the
  // scene has finished its step.
  void AfterStep(std::function<void()> job);

  // The inventory strip's part in the step (not owned; null: the strip and
  // its chrome are left alone).
  static void SetStripHooks(TGameStripHooks* hooks);

 private:
  // Lists a tTRLTask after the display rebuilt its device surfaces.
  void OnDeviceRestored();
  void ShowChild(const char* name, bool shown);
  TWindow* Child(const std::string& name);
  void StepDiaryButton();
  void StepStrip();
  void RunAfterStepJobs();

  std::unique_ptr<tScene> scene_;
  TGameStepper stepper_;
  uint32_t frames_ = 0;
  bool started_ = false;
  bool inStep_ = false;
  TTaskList* taskList_ = nullptr;
  int restoreListener_ = 0;
  TWindow* diaryButton_ = nullptr;
  TWindow* diaryImage_ = nullptr;
  bool hasOverhud_ = false;
  std::string shownDescription_;
  bool descriptionShown_ = false;
  std::vector<std::function<void()>> afterStep_;
};

// Registers "TGame" with the layout script's window types.
class TWindowScript;
void RegisterGameWindowCreators(TWindowScript& script);
