#pragma once
// TOverhud ("TOverhud"): laid over the game screen's HUD; drawing it draws
// the main scene's above-HUD layer (fades and effects the scene puts over
// the HUD). Without a main scene it draws nothing.
#include <memory>

#include "game/windows/zv_window.h"

class TOverhud : public zvWindow {
 public:
  static std::unique_ptr<TWindow> Create() { return std::make_unique<TOverhud>(); }
  const char* GetClassName() const override { return "TOverhud"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TOverhud::Create || zvWindow::IsKindOf(id); }
  void Draw() override;
};
