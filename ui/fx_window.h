#pragma once
// TFXWindow: a window that shows a particle effect. Layout keys: "fx" (the
// effect file), "posx", "posy" (where the effect's sprite sits in the
// window) and "locx", "locy" (the emitter point relative to the sprite).
// The effect advances on the window's task, on its modal layer's clock,
// and the window asks for a redraw after each update. Particles are clipped
// to the window.
//
// A click in the window calls the effect's global function "Click"(x, y),
// when it defines one, with the point relative to the effect's sprite (an
// effect can answer with "CreateFx" there). Layout scripts reach an effect
// by window name with "FXWindowCall"(name, function, numbers…).
#include <memory>
#include <string>

#include "ui/window.h"

class TFxSprite;
class TWindowScript;

class TFXWindow : public TWindow {
 public:
  TFXWindow();
  ~TFXWindow() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TFXWindow"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TFXWindow::Create || TWindow::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  void Draw() override;
  bool OnTimer() override;
  bool OnMouseDown(TWindowPoint p) override;

  // Calls the effect's global `function` with `count` numbers; false when
  // the effect has no such function.
  bool CallEffect(const char* function, const double* numbers, int count);
  TFxSprite* Sprite() const { return sprite_.get(); }

 private:
  std::shared_ptr<TFxSprite> sprite_;
  int32_t lastUpdate_ = 0;
  bool started_ = false;
};

// Registers the "TFXWindow" window type and "FXWindowCall" with the window
// script.
void RegisterFxWindow(TWindowScript& script);
