#pragma once
// The base classes of the game's own windows.
//
// zvWindow ("zvWindow"): a plain window that leaves mouse moves and leaving
// to the windows around it.
//
// zvModalWindow ("zvModalWindow"): the game's modal layer; the game's
// "PushModal" makes these, so every game dialog can slide shut. The message
// "startclose" slides the child named "transition" (a tTransitionWindow)
// out, with the slide sound, and the layer closes when it is out;
// "quickclose" closes through that child at once. Without such a child
// both log "No transition window! Just closing!" and close the layer at
// once.
//
// tZVButton ("tZVButton"): a button with a cursor of its own ("cursor",
// default "cursor"), shown through the cursor list whenever the button
// becomes hovered, and a red hit mask ("mask"): a press on a clear mask
// pixel, or outside the mask, is left to the windows below. The mask does
// not limit hovering.
#include <memory>
#include <string>

#include "game/windows/red_mask.h"
#include "ui/modal_window.h"
#include "ui/widgets/button.h"
#include "ui/window.h"

struct lua_State;

class zvWindow : public TWindow {
 public:
  static std::unique_ptr<TWindow> Create() { return std::make_unique<zvWindow>(); }
  const char* GetClassName() const override { return "zvWindow"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &zvWindow::Create || TWindow::IsKindOf(id); }
  bool OnMouseMove(TWindowPoint) override { return false; }
  bool OnMouseLeave() override { return false; }
};

class zvModalWindow : public TModalWindow {
 public:
  static std::unique_ptr<TWindow> Create() { return std::make_unique<zvModalWindow>(); }
  const char* GetClassName() const override { return "zvModalWindow"; }
  bool IsKindOf(TWindowClassId id) const override {
    return id == &zvModalWindow::Create || TModalWindow::IsKindOf(id);
  }
  bool OnMessage(TMessage& message) override;

 private:
  void CloseNow();
};

class tZVButton : public TButton {
 public:
  static std::unique_ptr<TWindow> Create() { return std::make_unique<tZVButton>(); }
  const char* GetClassName() const override { return "tZVButton"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &tZVButton::Create || TButton::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  bool OnMouseDown(TWindowPoint p) override;
  void ApplyState(int state, int previous) override;

  const std::string& CursorName() const { return cursor_; }
  const tRedMask& Mask() const { return mask_; }

 private:
  std::string cursor_ = "cursor";
  tRedMask mask_;
  bool hasMask_ = false;
};

// The game's "PushModal"(name) -> identifier: pushes a new zvModalWindow
// layer of that name.
void RegisterGamePushModal(lua_State* L);
