#pragma once
// TWindowAnim: a window's animation task. It lives in the task list of the
// window's modal layer, on that layer's clock, and calls the window's
// OnTimer. Window and task forget each other when either goes first.
#include "app/task.h"

class TWindow;

class TWindowAnim : public TAnimTask {
 public:
  TWindowAnim(TWindow* window, TClock* clock);
  ~TWindowAnim() override;
  bool Animate() override;
  TWindow* Window() const { return window_; }
  void ForgetWindow() { window_ = nullptr; }

 private:
  TWindow* window_;
};
