#pragma once
// tMenuSprite ("tMenuSprite"): an animated picture on a menu. The layout
// key "file" names the animation, "anim" the script function it plays. The
// window itself covers the screen (placed at (0, 0), 800 x 600) so that
// the picture may move anywhere; the picture stays where the layout placed
// the window.
#include <memory>
#include <string>

#include "game/windows/zv_window.h"

class TAnimatedSprite;

class tMenuSprite : public zvWindow {
 public:
  tMenuSprite();
  ~tMenuSprite() override;
  static std::unique_ptr<TWindow> Create() { return std::make_unique<tMenuSprite>(); }
  const char* GetClassName() const override { return "tMenuSprite"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &tMenuSprite::Create || zvWindow::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  void Draw() override;
  bool OnTimer() override;

  TAnimatedSprite* Sprite() const { return sprite_.get(); }

 private:
  std::shared_ptr<TAnimatedSprite> sprite_;
};
