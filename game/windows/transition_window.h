#pragma once
// Panels that move by themselves (see tMover).
//
// tTransitionWindow ("tTransitionWindow"): a dialog panel that slides in
// from the left when it is made (from x = -width to (0, 0), with the slide
// sound) and, when told, slides out again and then closes its modal layer.
// Layout keys: "transition" (a name kept for scripts), "speed_in",
// "speed_out" (default 50), "accel_in", "accel_out" (default 3).
//
// tAnimatedWindow ("tAnimatedWindow"): a panel that moves once, from ("x",
// "y") to ("desired_x", "desired_y") (each default 0) with "speed" (50) and
// "accel" (3), playing "sound" when it starts; when it arrives the window
// scripts run its "on_finish" text, once.
#include <memory>
#include <string>

#include "game/windows/mover.h"
#include "game/windows/zv_window.h"

class tTransitionWindow : public zvWindow {
 public:
  enum State { kSlidingIn, kResting, kClosing, kClosed };

  static std::unique_ptr<TWindow> Create() { return std::make_unique<tTransitionWindow>(); }
  const char* GetClassName() const override { return "tTransitionWindow"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &tTransitionWindow::Create || zvWindow::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  void PostInit(const TWindowStyle& style) override;
  bool OnTimer() override;

  // Slides out; the modal layer closes when the panel is out.
  void StartClose();
  // Closes the modal layer at once.
  void QuickClose();

  State GetState() const { return state_; }
  const std::string& TransitionName() const { return transition_; }
  const tMover& Mover() const { return mover_; }

 private:
  void SlideIn();
  void PostCloseForLayer();

  std::string transition_;
  float speedIn_ = 50, speedOut_ = 50, accelIn_ = 3, accelOut_ = 3;
  State state_ = kSlidingIn;
  tMover mover_;
};

class tAnimatedWindow : public zvWindow {
 public:
  enum State { kMoving, kFinished };

  static std::unique_ptr<TWindow> Create() { return std::make_unique<tAnimatedWindow>(); }
  const char* GetClassName() const override { return "tAnimatedWindow"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &tAnimatedWindow::Create || zvWindow::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  bool OnTimer() override;

  State GetState() const { return state_; }
  const std::string& TransitionName() const { return transition_; }
  const tMover& Mover() const { return mover_; }

 private:
  void Finish();

  std::string transition_, onFinish_;
  State state_ = kMoving;
  tMover mover_;
};
