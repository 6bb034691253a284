#pragma once
// TCredits: the scrolling credits roll (layout type "TCredits"). Layout
// keys: "file" (the credits text), "time" (ms for one full scroll),
// "intropause" (ms before it starts), "columnwidth" and "columngap"
// (pixels, for the two side columns around the window's centre), "font",
// "fontsize" (also the line height; default 16), "fontcolor" and
// "headercolor" (default white). The text scrolls up until it has left the
// window, then starts again.
#include <memory>

#include "ui/window.h"

class TTextSprite;
class TWindowScript;

class TCredits : public TWindow {
 public:
  TCredits();
  ~TCredits() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TCredits"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TCredits::Create || TWindow::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  void Draw() override;
  bool OnTimer() override;

  // How far the roll has moved up, in pixels, `elapsedMs` after the first
  // draw.
  float ScrollAt(int32_t elapsedMs) const;
  // The roll's height in pixels (every line, the padding included).
  float RollHeight() const { return rollHeight_; }

 private:
  std::shared_ptr<TTextSprite> left_, centre_, right_;
  int32_t period_ = 0;
  int32_t introPause_ = 0;
  float rollHeight_ = 0;
  int32_t firstDraw_ = 0;
  bool drawn_ = false;
};

// Registers the menu screens' window types ("TCredits", "TMainMenu",
// "RolloverWindow", "tMenuParty", "TChooseScene") and their script functions
// (the main menu's, the scene chooser's and the start modes).
void RegisterMenuWindowCreators(TWindowScript& script);
