#include "game/adventure/scene/game_window.h"

#include <cctype>
#include <cmath>

#include "app/clock.h"
#include "app/debug_flags.h"
#include "app/platform.h"
#include "app/platform_data.h"
#include "app/platform_event.h"
#include "app/settings.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/base_obj.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/cursor_list.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/scene/started_scene.h"
#include "game/adventure/scene/trl_task.h"
#include "gfx/device_restore.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lua_handles.h"
#include "sound/sound_manager.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/widgets/button.h"
#include "ui/widgets/image.h"
#include "ui/widget_interfaces.h"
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


// ---- The game clock and the pause ----

namespace {

struct PauseState {
  int depth = 0;
  int32_t frozenAt = 0;     // the game time when the pause began
  int32_t pausedTotal = 0;  // platform milliseconds spent paused
};

PauseState& Pause() {
  static PauseState state;
  return state;
}

// The sound groups of the voice and the background voice.
constexpr int kPausedGroups[] = {1002, 1003};

void PauseSoundGroups(bool paused) {
  TSoundManager* sound = TSoundManager::Get();
  if (!sound) return;
  for (int group : kPausedGroups) sound->PauseAll(paused, group);
}

}  // namespace

int32_t GameTimeMs() {
  const PauseState& p = Pause();
  if (p.depth > 0) return p.frozenAt;
  return PlatformTimeMs() - p.pausedTotal;
}

void EnterGamePause(bool showCursor) {
  PauseState& p = Pause();
  if (p.depth++ == 0) {
    p.frozenAt = PlatformTimeMs() - p.pausedTotal;
    PauseSoundGroups(true);
  }
  if (showCursor && TCursorList::Get().Has("cursor")) TCursorList::Get().Activate("cursor");
}

void ExitGamePause() {
  PauseState& p = Pause();
  if (p.depth == 0) return;
  if (--p.depth == 0) {
    // The clock goes on from where it stopped.
    p.pausedTotal = PlatformTimeMs() - p.frozenAt;
    PauseSoundGroups(false);
  }
}

bool IsGamePaused() { return Pause().depth > 0; }
int GamePauseDepth() { return Pause().depth; }

void ResetGamePause() {
  PauseState& p = Pause();
  if (p.depth > 0) {
    p.depth = 1;
    ExitGamePause();
  }
}

// ---- Running script text on the main script ----

namespace {

// Runs `text` as a command of the main script coroutine: at once when it
// waits for messages (the text may open dialogs and wait for them), queued
// for its next wait while it does not run. False when it cannot be run.
bool RunMainScriptCommand(const std::string& text) {
  TWindowManager* m = TWindowManager::Get();
  TWindowScript* script = m ? m->Script() : nullptr;
  if (!script) {
    DebugTrace("No window script to run: %s\n", text);
    return false;
  }
  bool waiting = script->WaitState() == TWindowScript::kWaitingForMessage && script->IsSuspended();
  if (!waiting && script->IsSuspended()) {
    // Suspended elsewhere: a command run now could not wait for a dialog.
    DebugTrace("The main script is busy; not run: %s\n", text);
    return false;
  }
  lua_State* L = script->GetState();
  int top = lua_gettop(L);
  std::string chunk = "return function() " + text + " end";
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), text.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0 ||
      !lua_isfunction(L, -1)) {
    DebugTrace("Cannot run script text: %s\n", text);
    lua_settop(L, top);
    return false;
  }
  auto command = std::make_unique<TLuaFunction>(L);
  lua_settop(L, top);
  script->DeliverToScript(nullptr, std::move(command));
  return true;
}

// ---- Full-screen movies ----

struct MovieState {
  std::string pending;
  bool playing = false;
};

MovieState& Movies() {
  static MovieState state;
  return state;
}

TScriptMoviePlayer* MoviePlayer() {
  TWindowManager* m = TWindowManager::Get();
  TWindowScript* script = m ? m->Script() : nullptr;
  return script ? script->MoviePlayer() : nullptr;
}

}  // namespace

void SetPendingGameMovie(const std::string& movie) { Movies().pending = movie; }
const std::string& PendingGameMovie() { return Movies().pending; }

void RunGameMovieHook(bool mouseHeld) {
  MovieState& movies = Movies();
  if (movies.playing) {
    TScriptMoviePlayer* player = MoviePlayer();
    if (player && player->IsPlaying()) return;
    movies.playing = false;
    SetGameMoviePlaying(false);
    DebugTrace("Movie ended\n");
    // DoModal returns as the window goes, and its ExitPause ends the pause
    // the movie began.
    RunMainScriptCommand("PopModal('scripts/flashwindow.lua');");
    return;
  }
  if (movies.pending.empty() || mouseHeld) return;
  std::string movie = std::move(movies.pending);
  movies.pending.clear();
  TScriptMoviePlayer* player = MoviePlayer();
  if (!player || !player->Start(movie, true, false)) {
    // A movie that cannot start has ended: play goes on.
    DebugTrace("Movie %s cannot play\n", movie);
    return;
  }
  DebugTrace("Movie %s plays\n", movie);
  movies.playing = true;
  SetGameMoviePlaying(true);
  RunMainScriptCommand("EnterPause(false); DoModal('scripts/flashwindow.lua'); ExitPause();");
}

void StopGameMovie() {
  if (!Movies().playing) return;
  if (TScriptMoviePlayer* player = MoviePlayer()) player->Stop();
}

// ---- The game screen ----

namespace {

constexpr int kEscapeKey = 27;

TGame* gameScreen = nullptr;
TGameStripHooks* stripHooks = nullptr;

// Binds `scene` as the main script's global "scene" (nil for none).
void BindSceneGlobal(tScene* scene) {
  GetGameGlobalObjects().scene = scene;
  TWindowManager* m = TWindowManager::Get();
  TWindowScript* script = m ? m->Script() : nullptr;
  if (!script) return;
  lua_State* L = script->GetState();
  int top = lua_gettop(L);
  lua_pushstring(L, "scene");
  if (!scene || !NewCObject(L, "tScene", scene)) lua_pushnil(L);
  lua_settable(L, LUA_GLOBALSINDEX);
  lua_settop(L, top);
}

int lf_SendGameMessage(lua_State* L) {
  const char* command = lua_tostring(L, 1);
  if (TGame* game = TGame::Get()) game->SendGameMessage(command ? command : "");
  return 0;
}

}  // namespace

void TGame::SetStripHooks(TGameStripHooks* hooks) { stripHooks = hooks; }

TGame* TGame::Get() { return gameScreen; }

TGame::TGame() : scene_(TakeStartedScene()) {
  // The scene a menu started, else an empty one for the layout's "scene".
  if (!scene_) scene_ = std::make_unique<tScene>();
  restoreListener_ = AddDeviceRestoreListener([this] { OnDeviceRestored(); });
  // The first game screen is the one the game reaches.
  if (!gameScreen) {
    gameScreen = this;
    SetAdventureGameScreen(this);
  }
}

TGame::~TGame() {
  RemoveDeviceRestoreListener(restoreListener_);
  if (gameScreen == this) {
    gameScreen = nullptr;
    SetAdventureGameScreen(nullptr);
    if (GetGameGlobalObjects().scene == scene_.get()) BindSceneGlobal(nullptr);
    // The scene goes with the screen, and the voice lines it cached.
    scene_.reset();
    GetAdventureChannels().PurgeVoiceCache();
  }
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

void TGame::PostInit(const TWindowStyle& style) {
  TWindow::PostInit(style);
  // The HUD children exist now.
  if (TWindowManager* m = TWindowManager::Get())
    if (TWindowScript* script = m->Script()) lua_register(script->GetState(), "SendGameMessage", &lf_SendGameMessage);
  if (gameScreen == this) BindSceneGlobal(scene_.get());
  diaryButton_ = nullptr;
  diaryImage_ = nullptr;
  if (TWindow* button = Child("DiaryButton"); button && dynamic_cast<TButton*>(button)) {
    diaryButton_ = button;
    diaryImage_ = button->FindChild("image0");
    static_cast<TButton*>(button)->SetMouseState(kMouseStateIdle);
  }
  // The HUD's background and the layer over the HUD are pictures only:
  // the pointer goes through them to the HUD's controls and the scene.
  if (TWindow* bg = Child("HUDBG")) bg->SetMouseTransparent(true);
  hasOverhud_ = false;
  for (const auto& child : Children())
    if (std::string(child->GetClassName()) == "TOverhud") {
      hasOverhud_ = true;
      child->SetMouseTransparent(true);
    }
  ApplyHud();
  stepper_.Start(static_cast<uint32_t>(GameTimeMs()));
  started_ = true;
}

TWindow* TGame::Child(const std::string& name) {
  for (const auto& child : Children())
    if (TWindow* found = child->FindChild(name)) return found;
  return nullptr;
}

void TGame::ShowChild(const char* name, bool shown) {
  TWindow* w = Child(name);
  if (!w || w->IsVisible() == shown) return;
  if (shown)
    w->AddFlags(kWindowVisible);
  else
    w->ClearFlags(kWindowVisible);
}

void TGame::ApplyHud() {
  const GameWideValues& values = GetGameWideValues();
  ShowChild("HUDBG", values.hudEnabled);
  ShowChild("INTERCEPTSPEC", values.hudEnabled);
  ShowChild("DiaryButton", values.diaryEnabled);
  int x = static_cast<int>(std::lround(values.hudOffset.x));
  int y = static_cast<int>(std::lround(values.hudOffset.y));
  if (TWindow* bg = Child("HUDBG")) bg->MoveTo(x, y);
  // The click mask stays aligned to the bottom of the 600-high screen.
  if (TWindow* mask = Child("INTERCEPTSPEC")) mask->MoveTo(x, y + 600 - mask->Height());
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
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

void TGame::StepDiaryButton() {
  auto* picture = dynamic_cast<TImage*>(diaryImage_);
  if (!picture) return;
  float alpha = 0.7f;
  if (GetAdventureGameState().GetValue("flash_diary") != 0)
    alpha = (std::sin(static_cast<float>(frames_ / 5)) + 1.0f) / 2.0f;
  if (picture->GetAlpha() != alpha) picture->SetAlpha(alpha);
}

void TGame::StepStrip() {
  // The strip of bag 0, named after the bag.
  const std::string& bag = GetGameGlobalObjects().inventoryName;
  TWindow* strip = Child(bag + "_strip");
  std::string description;
  if (stripHooks && strip) {
    TGameStripHooks::State state;
    if (stripHooks->GetState(strip, state)) {
      bool any = state.items > 0;
      if (!any) {
        ShowChild((bag + "_bg").c_str(), false);
        ShowChild((bag + "_left").c_str(), false);
        ShowChild((bag + "_right").c_str(), false);
      } else {
        ShowChild((bag + "_bg").c_str(), true);
      }
      ShowChild((bag + "_left").c_str(), state.target > 0);
      ShowChild((bag + "_right").c_str(), state.target + state.visible < state.items);
      description = stripHooks->Update(strip);
    }
  }
  // The description line: dropped while the scene wants none, else the
  // item's text or the default text.
  if (!scene_->AnyFollowingClicks()) description.clear();
  if (description.empty()) description = GetGameWideValues().defaultInventoryWindowText;
  if (descriptionShown_ && description == shownDescription_) return;
  if (auto* line = dynamic_cast<TLabelled*>(Child("inv_desc"))) {
    line->SetLabel(description);
    shownDescription_ = description;
    descriptionShown_ = true;
  }
}

void TGame::Step(uint32_t now) {
  inStep_ = true;
  ++frames_;
  StepDiaryButton();
  // "bye" while the top scene is in conversation mode; "return" while the
  // scene can be left back to the previous one.
  const tScene* top = tScene::Current() ? tScene::Current() : scene_.get();
  ShowChild("bye", top->ConversationOn());
  ShowChild("return", GetAdventureGameState().GetValue("canreturnfromscene") != 0);
  StepStrip();
  // The window scripts' messages, then the scene, then what waited for the
  // scene's step to end.
  if (TWindowManager* m = TWindowManager::Get()) m->DeliverMessages();
  tScene::StepScenes(*scene_, now);
  inStep_ = false;
  RunAfterStepJobs();
}

void TGame::AfterStep(std::function<void()> job) {
  if (!inStep_) {
    job();
    return;
  }
  afterStep_.push_back(std::move(job));
}

void TGame::RunAfterStepJobs() {
  std::vector<std::function<void()>> jobs;
  jobs.swap(afterStep_);
  for (auto& job : jobs) job();
}

bool TGame::OnTimer() {
  Tick(static_cast<uint32_t>(GameTimeMs()));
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
  // With a TOverhud child that layer is drawn above the HUD instead.
  if (!hasOverhud_) scene_->DrawOverHud(origin);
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
  // The press is over: the pointer reaches the HUD's windows again (the
  // game screen covers them all, so tracking would keep every move here).
  if (TWindowManager* m = TWindowManager::Get()) m->Untrack(this);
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
    case kEscapeKey:
      // The pause opens on the key's character, the last event of the
      // key: opened now, the dialog would take that character as its own
      // Escape and close again.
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

bool TGame::OnChar(unsigned char c) {
  if (c != kEscapeKey) return false;
  OpenPause();
  return true;
}

void TGame::OpenPause() {
  StopGameMovie();
  DebugTrace("TGame: pause\n");
  RunMainScriptCommand("EnterPause(true); DoModal('scripts/pause.lua'); ExitPause();");
}

void TGame::SendGameMessage(const std::string& command) {
  if (command != "quit" && command != "quit_last") return;
  DebugTrace("SendGameMessage(%s)\n", command);
  AfterStep([this, command] {
    TWindowManager* m = TWindowManager::Get();
    if (!m) return;
    if (TWindowScript* script = m->Script()) script->SetGlobal("gGameMessage", command);
    // The game screen's layer closes; the script that opened it goes on
    // to the menus.
    if (TModalWindow* layer = GetModal()) m->CloseModal(layer->Identifier());
  });
}

void TGame::PauseGame() { AfterStep([this] { OpenPause(); }); }
void TGame::QuitGame() { SendGameMessage("quit"); }
void TGame::QuitToLastMenu() { SendGameMessage("quit_last"); }
void TGame::DisplayFlash(const std::string& movie) {
  DebugTrace("DisplayFlash(%s)\n", movie);
  SetPendingGameMovie(movie);
}

void RegisterGameWindowCreators(TWindowScript& script) { script.RegisterCreator("TGame", &TGame::Create); }
