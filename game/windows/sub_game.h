#pragma once
// tSubGame ("tSubGame"): the window that puts the sub-scene on screen. It
// serves whatever sub-scene exists (none: it draws nothing and reports mouse
// events unhandled): its own 20 ms timer updates the sub-scene, each draw
// first moves and sizes the window to the sub-scene's screen position and
// size (truncated toward zero), then draws the sub-scene inside it; presses
// and moves inside the window go to the sub-scene. Releases reach the
// sub-scene through the game screen, which passes them to the top scene.
#include <memory>

#include "game/windows/zv_window.h"

class tSubGame : public zvWindow {
 public:
  static std::unique_ptr<TWindow> Create() { return std::make_unique<tSubGame>(); }
  const char* GetClassName() const override { return "tSubGame"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &tSubGame::Create || zvWindow::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  void Draw() override;
  bool OnTimer() override;
  bool OnMouseDown(TWindowPoint p) override;
  bool OnMouseMove(TWindowPoint p) override;
};
