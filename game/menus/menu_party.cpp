/*
 * Implements a particle decoration. Init loads the effect into a sprite that this window drives
 * and starts a timer; each tick advances the effect by the clock time since the previous tick and
 * redraws. Without a file, or when loading fails, the sprite stays null and every later method
 * does nothing.
 */
#include "game/menus/menu_party.h"

#include "app/log.h"
#include "gfx/draw_params.h"
#include "gfx/particles/fx_sprite.h"
#include "ui/window_anim.h"
#include "ui/window_manager.h"
#include "ui/window_renderer.h"
#include "ui/window_style.h"

tMenuParty::tMenuParty() = default;
tMenuParty::~tMenuParty() = default;

std::unique_ptr<TWindow> tMenuParty::Create() { return std::make_unique<tMenuParty>(); }

void tMenuParty::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  px_ = float(style.GetNumber("px", 0));
  py_ = float(style.GetNumber("py", 0));
  std::string file = style.GetString("file", "");
  if (file.empty()) {
    Log("tMenuParty '%s': no particle file (\"file\")", GetName().c_str());
    return;
  }
  auto sprite = std::make_shared<TFxSprite>();
  sprite->SetDrivenByOwner(true);
  sprite->SetPosition(px_, py_);
  // The sprite is kept only after a successful load.
  if (!sprite->LoadFx(file)) return;
  sprite_ = std::move(sprite);
  Animate(TFxSprite::kUpdatePeriodMs, true, true, false);
}

void tMenuParty::UpdateTo(int32_t now) {
  if (!sprite_) return;
  if (!started_) {
    started_ = true;
    lastUpdate_ = now;
  }
  int32_t elapsed = now - lastUpdate_;
  lastUpdate_ = now;
  // The first update advances by 0, and a clock that has gone backwards also gives 0.
  if (elapsed < 0) elapsed = 0;
  // Emitted particles start at the window's place on the screen.
  TWindowPoint screen = LocalToScreen({0, 0});
  sprite_->PlaceEmitter(TDrawParams(float(screen.x), float(screen.y), 1.0f));
  sprite_->Advance(float(elapsed));
}

bool tMenuParty::OnTimer() {
  if (!sprite_ || !GetAnim()) return false;
  UpdateTo(GetAnim()->Now());
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
  return true;
}

void tMenuParty::Draw() {
  TWindowRenderer* r = GetWindowRenderer();
  if (!sprite_ || !r) return;
  TWindowPoint origin = r->GetOrigin();
  sprite_->Draw(TDrawParams(float(origin.x), float(origin.y), 1.0f));
}
