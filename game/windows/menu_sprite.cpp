/*
 * Shows a looping menu animation. Init records the layout position as the sprite's position, then
 * spreads the window over 800 x 600 at (0, 0). A 16 ms timer keeps redrawing while the sprite has
 * an animation. When the file does not load, the window stays empty and no timer starts.
 */
#include "game/windows/menu_sprite.h"

#include "game/adventure/debug_trace.h"
#include "gfx/best_texture_ref.h"
#include "gfx/animated_texture.h"
#include "gfx/draw_params.h"
#include "gfx/sprite/animated_sprite.h"
#include "ui/widgets/widget_draw.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

tMenuSprite::tMenuSprite() : sprite_(std::make_shared<TAnimatedSprite>()) {}

tMenuSprite::~tMenuSprite() {
  if (sprite_) sprite_->Die();
}

void tMenuSprite::Init(const TWindowStyle& style) {
  zvWindow::Init(style);
  std::string file = style.GetString("file", "");
  std::string anim = style.GetString("anim", "");
  // The sprite position is taken before MoveTo(0, 0) replaces the layout position.
  sprite_->SetPosition(static_cast<float>(GetRect().left), static_cast<float>(GetRect().top));
  MoveTo(0, 0);
  SetSize(800, 600);
  std::shared_ptr<TAnimatedTexture> picture = file.empty() ? nullptr : BestAnimatedRef(file);
  if (!picture) {
    DebugTrace("tMenuSprite[%s]: no animation %s\n", GetName(), file);
    return;
  }
  sprite_->SetDrawable(picture);
  sprite_->Play(anim);
  // The play changes frames on its own: keep the screen up to date.
  Animate(16, true, true, false);
}

bool tMenuSprite::OnTimer() {
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
  // The timer keeps running only while the sprite still has an animation.
  return sprite_->GetAnimation() != nullptr;
}

void tMenuSprite::Draw() {
  TWindowPoint o = DrawOrigin();
  sprite_->Draw(TDrawParams(static_cast<float>(o.x), static_cast<float>(o.y), 1));
}
