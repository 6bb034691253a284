#include "ui/window_anim.h"

#include "ui/window.h"

TWindowAnim::TWindowAnim(TWindow* window, TClock* clock) : TAnimTask(clock), window_(window) { Stop(); }

TWindowAnim::~TWindowAnim() {
  if (window_ && window_->anim_ == this) window_->anim_ = nullptr;
}

bool TWindowAnim::Animate() {
  if (!window_) {
    Stop();
    return false;  // the window is gone: the list deletes the task
  }
  return window_->OnTimer();
}
