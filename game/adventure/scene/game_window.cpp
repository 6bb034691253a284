#include "game/adventure/scene/game_window.h"

#include <cctype>

#include "app/clock.h"
#include "app/debug_flags.h"
#include "app/platform.h"
#include "app/platform_data.h"
#include "app/platform_event.h"
#include "app/settings.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/scene/cursor_list.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/scene/started_scene.h"
#include "game/adventure/scene/trl_task.h"
#include "gfx/device_restore.h"
#include "ui/widgets/widget_draw.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

int TGameStepper::StepsDue(uint32_t now) const {
  uint32_t elapsed = now - last_;
  if (elapsed > kStepMs * kMaxSteps) return kMaxSteps;
  return static_cast<int>(elapsed / kStepMs);
}

void TGameStepper::Ran(uint32_t now, int steps, uint32_t tookMs) {
  uint32_t elapsed = now - last_;
  if (elapsed > kStepMs * kMaxSteps || tookMs >= 65)
    last_ = now;
  else
    last_ += static_cast<uint32_t>(steps) * kStepMs;
}

TGame::TGame() : scene_(TakeStartedScene()) {
  // The scene a menu started, else an empty one for the layout's "scene".
  if (!scene_) scene_ = std::make_unique<tScene>();
  restoreListener_ = AddDeviceRestoreListener([this] { OnDeviceRestored(); });
}

TGame::~TGame() {
  RemoveDeviceRestoreListener(restoreListener_);
  // Screens outside the game show the ordinary pointer again.
  if (TCursorList::Get().Has("cursor")) TCursorList::Get().Activate("cursor");
}

void TGame::OnDeviceRestored() {
  TTaskList* list = taskList_;
  if (!list)
    if (TPlatform* p = TPlatform::Get()) list = &p->Data()->globalTasks;
  if (list)
    list->Add(new tTRLTask());
  else
    tTRLTask().DoTask();
}

std::unique_ptr<TWindow> TGame::Create() { return std::make_unique<TGame>(); }

void TGame::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  SetLowFlags(kWindowTakesFocus);
  std::string scene = style.GetString("scene", "");
  if (!scene.empty()) {
    DebugTrace("TGame: loading scene %s\n", scene);
    if (!scene_->LoadSceneByName(scene)) {
      DebugTrace("TGame: scene %s did not load\n", scene);
      return;
    }
    // Entering a scene other than the game's current one moves the game
    // there, as a chain does: the scene is recorded and the game saved.
    AdventureGameState& game = GetAdventureGameState();
    if (game.GetScene() != scene) {
      game.SetScene(scene, true);
      game.SaveCurrent();
    }
  }
}

void TGame::Tick(uint32_t now) {
  if (!started_) {
    started_ = true;
    stepper_.Start(now);
    return;
  }
  int steps = stepper_.StepsDue(now);
  uint32_t before = PlatformTimeMs();
  for (int i = 0; i < steps; ++i) Step(stepper_.Last() + static_cast<uint32_t>(i + 1) * TGameStepper::kStepMs);
  stepper_.Ran(now, steps, PlatformTimeMs() - before);
  // The scene moved: the screen must show it at the next paced draw.
  if (steps > 0)
    if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
}

void TGame::Step(uint32_t now) {
  ++frames_;
  tScene::StepScenes(*scene_, now);
}

bool TGame::OnTimer() {
  Tick(PlatformTimeMs());
  return true;
}

void TGame::Draw() {
  if (!GetAnim()) {
    // The first draw: the window now sits in its layer, whose clock ticks
    // the logic; it also takes the keys.
    Animate(1, true, true, false);
    if (TWindowManager* m = TWindowManager::Get()) m->SetFocus(this);
  }
  TWindowPoint o = DrawOrigin();
  TVec2 origin{float(o.x), float(o.y)};
  scene_->Draw(origin);
  scene_->DrawOverHud(origin);
}

bool TGame::OnMouseDown(TWindowPoint p) {
  if (TWindowManager* m = TWindowManager::Get()) {
    m->Track(this);
    m->SetFocus(this);
  }
  scene_->OnMouseDown({float(p.x), float(p.y)});
  return true;
}

bool TGame::OnMouseUp(TWindowPoint p) {
  scene_->OnMouseUp({float(p.x), float(p.y)});
  return true;
}

bool TGame::OnMouseMove(TWindowPoint p) {
  scene_->OnMouseMove({float(p.x), float(p.y)});
  return true;
}

bool TGame::OnKeyDown(int key, int modifiers) {
  switch (key) {
    case kKeyUp:
      scene_->OnKey(2);
      return true;
    case kKeyDown:
      scene_->OnKey(3);
      return true;
    case kKeyLeft:
      scene_->OnKey(4);
      return true;
    case kKeyRight:
      scene_->OnKey(5);
      return true;
    default:
      break;
  }
  if (key > 0 && key < 256 && GetSettingFlag("cheatmode")) {
    char c = static_cast<char>(std::tolower(key));
    if (c == 's' || c == 't' || c == 'u' || c == 'v' || c == 'w') {
      ToggleDebugFlag(c);
      DebugTrace("TGame: debug flag %c is %d\n", c, DebugFlag(c));
      return true;
    }
  }
  return false;
}

void RegisterGameWindowCreators(TWindowScript& script) { script.RegisterCreator("TGame", &TGame::Create); }
