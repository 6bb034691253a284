#pragma once
// tMenuParty (layout type "tMenuParty"): a particle decoration for menus.
// Layout keys: "file" (the particle script), "px", "py" (the emitter's
// position in the window, default 0). Each update advances the effect by
// the milliseconds since the update before; drawing shows it at (px, py).
#include <memory>

#include "ui/window.h"

class TFxSprite;

class tMenuParty : public TWindow {
 public:
  tMenuParty();
  ~tMenuParty() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "tMenuParty"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &tMenuParty::Create || TWindow::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  void Draw() override;
  bool OnTimer() override;

  // Advances the effect to time `now` (ms on the layer's clock).
  void UpdateTo(int32_t now);
  TFxSprite* Sprite() const { return sprite_.get(); }

 private:
  std::shared_ptr<TFxSprite> sprite_;
  float px_ = 0, py_ = 0;
  int32_t lastUpdate_ = 0;
  bool started_ = false;
};
