/*
 * Draws one named frame of the main scene's atlas through its own sprite. Find looks the frame up,
 * caches the texture, the frame index and a sprite, and sizes the window to the frame. Init calls
 * it once, and Draw calls it again until it succeeds.
 */
#include "game/windows/atlas_image.h"

#include "game/adventure/debug_trace.h"
#include "game/adventure/scene/scene.h"
#include "gfx/animated_texture.h"
#include "gfx/draw_params.h"
#include "gfx/sprite/animated_sprite.h"
#include "ui/widgets/widget_draw.h"
#include "ui/window_style.h"

tAtlasImage::tAtlasImage() = default;
tAtlasImage::~tAtlasImage() = default;

void tAtlasImage::Init(const TWindowStyle& style) {
  zvWindow::Init(style);
  frameName_ = style.GetString("frame", "");
  Find();
}

bool tAtlasImage::Find() {
  // Once found, the cached atlas is kept and never looked up again.
  if (atlas_) return true;
  tScene* scene = tScene::Main();
  int frame = -1;
  std::shared_ptr<TAnimatedTexture> atlas = scene ? scene->FindAtlasImage(frameName_, frame) : nullptr;
  if (!atlas) {
    // reported_ limits the log to the first miss; later retries from Draw stay silent.
    if (!reported_) DebugTrace("tAtlasImage[%s]: no atlas frame %s\n", GetName(), frameName_);
    reported_ = true;
    return false;
  }
  atlas_ = atlas;
  frame_ = frame;
  sprite_ = std::make_shared<TAnimatedSprite>();
  sprite_->SetDrawable(atlas_);
  sprite_->SetCurrentFrame(frame_);
  TRect r = atlas_->FrameRect(frame_);
  SetSize(r.Width(), r.Height());
  return true;
}

void tAtlasImage::Draw() {
  if (!Find()) return;
  TWindowPoint o = DrawOrigin();
  // The frame's registration point is its drawing position: put the
  // frame's corner at the window's.
  TRect bounds = atlas_->FrameBounds(frame_);
  // The frame is set again on every draw, so the sprite always shows frame_.
  sprite_->SetCurrentFrame(frame_);
  // Example: an origin of (100,50) with bounds left -10 and top -20 draws at (110,70), which puts
  // the frame's top-left at the window's corner.
  sprite_->Draw(TDrawParams(static_cast<float>(o.x - bounds.left), static_cast<float>(o.y - bounds.top), 1));
}
