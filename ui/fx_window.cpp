/*
 * Shows a particle effect inside a window. Init builds a TFxSprite from the style's "fx" file and
 * places it, then starts the window's animation only if the effect loads. Each timer tick measures
 * the time since the last tick on the animation's clock, moves the emitter to the window's screen
 * origin, advances the sprite and asks for a repaint. Clicks and the script function FXWindowCall
 * both go through CallEffect, which calls a global function in the effect's own script state.
 */
#include "ui/fx_window.h"

#include "app/log.h"
#include "gfx/draw_params.h"
#include "gfx/particles/fx_sprite.h"
#include "script/binding.h"
#include "script/lang/lua.h"
#include "script/lua_handles.h"
#include "ui/modal_window.h"
#include "ui/window_anim.h"
#include "ui/window_manager.h"
#include "ui/window_renderer.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

TFXWindow::TFXWindow() = default;
TFXWindow::~TFXWindow() = default;

std::unique_ptr<TWindow> TFXWindow::Create() { return std::make_unique<TFXWindow>(); }

void TFXWindow::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  std::string fx = style.GetString("fx", "");
  // The sprite is made before the "fx" check, so a window without an effect still has one; the
  // later null tests only catch a window whose Init has not run.
  sprite_ = std::make_shared<TFxSprite>();
  sprite_->SetDrivenByOwner(true);
  sprite_->SetPosition(float(style.GetNumber("posx", 0)), float(style.GetNumber("posy", 0)));
  sprite_->SetLocusOffset({float(style.GetNumber("locx", 0)), float(style.GetNumber("locy", 0))});
  TWindowPoint screen = LocalToScreen({0, 0});
  sprite_->PlaceEmitter(TDrawParams(float(screen.x), float(screen.y), 1.0f));
  if (fx.empty()) {
    Log("TFXWindow '%s': no effect (\"fx\")", GetName().c_str());
    return;
  }
  if (!sprite_->LoadFx(fx)) return;
  Animate(TFxSprite::kUpdatePeriodMs, true, true, false);
}

bool TFXWindow::OnTimer() {
  if (!sprite_ || !GetAnim()) return false;
  int32_t now = GetAnim()->Now();
  if (!started_) {
    // The first tick starts the effect's time.
    started_ = true;
    // Backdating by one period makes the first elapsed time exactly one period. With Now() at
    // 5000, the first Advance gets kUpdatePeriodMs rather than 0.
    lastUpdate_ = now - TFxSprite::kUpdatePeriodMs;
  }
  int32_t elapsed = now - lastUpdate_;
  lastUpdate_ = now;
  // If the clock reads less than at the last tick, the effect advances by zero instead of by a
  // negative time.
  if (elapsed < 0) elapsed = 0;
  // The emitter follows the window should it move.
  TWindowPoint screen = LocalToScreen({0, 0});
  sprite_->PlaceEmitter(TDrawParams(float(screen.x), float(screen.y), 1.0f));
  sprite_->Advance(float(elapsed));
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
  return true;
}

void TFXWindow::Draw() {
  TWindowRenderer* r = GetWindowRenderer();
  if (!sprite_ || !r) return;
  TWindowPoint origin = r->GetOrigin();
  sprite_->Draw(TDrawParams(float(origin.x), float(origin.y), 1.0f));
}

bool TFXWindow::OnMouseDown(TWindowPoint p) {
  if (!sprite_) return false;
  TVec2 at = sprite_->GetPosition();
  // Click gets the point relative to the sprite: a press at (30, 40) with the sprite at (10, 10)
  // calls Click(20, 30).
  double xy[2] = {double(p.x) - at.x, double(p.y) - at.y};
  return CallEffect("Click", xy, 2);
}

bool TFXWindow::CallEffect(const char* function, const double* numbers, int count) {
  if (!sprite_) return false;
  lua_State* L = sprite_->System().GetState();
  if (!L) return false;
  sprite_->System().MakeCurrent();
  // The stack top is saved and restored on both paths, so repeated calls do not grow the effect's
  // stack.
  int top = lua_gettop(L);
  lua_getglobal(L, function);
  if (!lua_isfunction(L, -1)) {
    lua_settop(L, top);
    return false;
  }
  for (int i = 0; i < count; ++i) lua_pushnumber(L, numbers[i]);
  CallWithAlert(L, count, 0);
  lua_settop(L, top);
  return true;
}

namespace {

// FXWindowCall(name, function, numbers…) → true when the window exists and
// its effect has the function.
int FXWindowCall(lua_State* L) {
  // Only children of the top modal layer are searched. At most eight numbers after the function
  // name are passed; any more are dropped.
  const char* name = lua_tostring(L, 1);
  const char* function = lua_tostring(L, 2);
  bool called = false;
  TWindowManager* m = TWindowManager::Get();
  if (name && function && m) {
    TModalWindow* layer = m->TopModal();
    TWindow* w = layer ? layer->FindChild(name) : nullptr;
    if (w && w->IsKindOf(&TFXWindow::Create)) {
      double numbers[8];
      int count = 0;
      for (int i = 3; i <= lua_gettop(L) && count < 8; ++i) numbers[count++] = lua_tonumber(L, i);
      called = static_cast<TFXWindow*>(w)->CallEffect(function, numbers, count);
    }
  }
  lua_pushboolean(L, called);
  return 1;
}

}  // namespace

void RegisterFxWindow(TWindowScript& script) {
  script.RegisterCreator("TFXWindow", &TFXWindow::Create);
  RegisterRaw(script.GetState(), "FXWindowCall", &FXWindowCall);
}
