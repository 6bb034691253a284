#pragma once
// tIntercept ("tIntercept"): the click mask over the game screen's HUD. Its
// layout key "mask" names a picture whose red pixels block. Over a blocking
// pixel the window claims the pointer (it is tracked); elsewhere it lets
// go. Every press first puts away the item in use; then a press on a
// blocking pixel is consumed, unless the scene is busy waiting for a click,
// in which case it passes to the windows below. Releases are never
// consumed. A mask that does not load blocks nothing.
#include <functional>
#include <memory>

#include "game/windows/red_mask.h"
#include "game/windows/zv_window.h"

class tIntercept : public zvWindow {
 public:
  static std::unique_ptr<TWindow> Create() { return std::make_unique<tIntercept>(); }
  const char* GetClassName() const override { return "tIntercept"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &tIntercept::Create || zvWindow::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  bool OnMouseMove(TWindowPoint p) override;
  bool OnMouseDown(TWindowPoint p) override;
  bool OnMouseUp(TWindowPoint p) override;
  bool OnMouseLeave() override;

  const tRedMask& Mask() const { return mask_; }
  bool Claimed() const { return claimed_; }

  // Whether the scene is busy (an actor waits for a click), so that presses
  // on the mask pass through. Installed by the layer that knows; none
  // means never busy.
  static void SetBusyQuery(std::function<bool()> query);

 private:
  tRedMask mask_;
  bool claimed_ = false;
};
