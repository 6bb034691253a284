#pragma once
// Text windows of the game's layouts, all built on the plain text window:
//   "zvText"      — "clipped" (drawing kept inside the window) and
//                   "box_flags" (the laid-out block placed in the window:
//                   1 centre / 2 right, 4 middle / 8 bottom, by half or all
//                   of the free space); never takes the mouse.
//   "OutlineText" — "font" may carry "outline_color" ({r, g, b, a}) and
//                   "outline_size": every text set gets the outline markup;
//                   "textangle" (radians) turns the text about the centre of
//                   its block, again after every text change.
//   "zvTextX"     — never takes the mouse; scrolling only logs.
#include <memory>
#include <string>

#include "ui/widgets/text.h"

class TWindowScript;

class zvText : public TText {
 public:
  zvText() { SetMouseTransparent(true); }
  static std::unique_ptr<TWindow> Create() { return std::make_unique<zvText>(); }
  const char* GetClassName() const override { return "zvText"; }
  void Init(const TWindowStyle& style) override;
  void Draw() override;
  bool OnMouseDown(TWindowPoint) override { return false; }
  bool OnMouseUp(TWindowPoint) override { return false; }
  bool OnMouseMove(TWindowPoint) override { return false; }
  bool OnMouseLeave() override { return false; }

 protected:
  void BlockOffset(float& dx, float& dy) const override;

 private:
  bool clipped_ = false;
  int boxFlags_ = 0;
};

class OutlineText : public TText {
 public:
  static std::unique_ptr<TWindow> Create() { return std::make_unique<OutlineText>(); }
  const char* GetClassName() const override { return "OutlineText"; }
  void Init(const TWindowStyle& style) override;
  void SetText(const std::string& text) override;
  std::string GetText() const override;

 private:
  void ApplyAngle();
  std::string prefix_;
  float angle_ = 0;
};

class zvTextX : public TText {
 public:
  zvTextX() { SetMouseTransparent(true); }
  static std::unique_ptr<TWindow> Create() { return std::make_unique<zvTextX>(); }
  const char* GetClassName() const override { return "zvTextX"; }
  void SetScroll(float x, float y) override;
  bool OnMouseDown(TWindowPoint) override { return false; }
  bool OnMouseUp(TWindowPoint) override { return false; }
  bool OnMouseMove(TWindowPoint) override { return false; }
  bool OnMouseLeave() override { return false; }
};

// Registers "zvText", "OutlineText" and "zvTextX" with the layout scripts.
void RegisterTextObjectCreators(TWindowScript& script);
