#pragma once
// TGame (layout type "TGame"): the game screen. It hosts the main scene,
// runs the game logic in fixed steps of 16 ms of game time, passes mouse
// input and the arrow keys to the scene, and in cheat mode toggles the
// debug drawings with s, t, u, v and w. Layout key "scene" names the scene
// it loads when it is made.
#include <cstdint>
#include <memory>
#include <string>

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

class TGame : public TWindow {
 public:
  TGame();
  ~TGame() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TGame"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TGame::Create || TWindow::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  void Draw() override;
  bool OnTimer() override;
  bool OnMouseDown(TWindowPoint p) override;
  bool OnMouseUp(TWindowPoint p) override;
  bool OnMouseMove(TWindowPoint p) override;
  bool OnKeyDown(int key, int modifiers) override;

  tScene* Scene() const { return scene_.get(); }
  // Runs the steps due at game time `now`.
  void Tick(uint32_t now);
  void Step(uint32_t now);
  uint32_t Frames() const { return frames_; }
  // Where the reload after a device restore runs (null: the platform's
  // global task list).
  void SetTaskList(TTaskList* list) { taskList_ = list; }

 private:
  // Lists a tTRLTask after the display rebuilt its device surfaces.
  void OnDeviceRestored();

  std::unique_ptr<tScene> scene_;
  TGameStepper stepper_;
  uint32_t frames_ = 0;
  bool started_ = false;
  TTaskList* taskList_ = nullptr;
  int restoreListener_ = 0;
};

// Registers "TGame" with the layout script's window types.
class TWindowScript;
void RegisterGameWindowCreators(TWindowScript& script);
