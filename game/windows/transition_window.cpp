/*
 * Slides windows on the 16 ms timer using tMover. tTransitionWindow slides in from the left edge
 * (x = -width) to (0, 0) and rests there. StartClose slides it back out, and on arrival it posts a
 * close message for its modal layer. QuickClose posts that message at once. tAnimatedWindow moves
 * once from its layout position to ("desired_x", "desired_y") and then runs its "on_finish" string
 * as script.
 */
#include "game/windows/transition_window.h"

#include <cmath>

#include "game/adventure/adventure_links.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

namespace {

constexpr int kUpdateMs = 16;
const char kSlideSound[] = "audio/sfx/dialog_slide";

void PlaceAt(TWindow& w, TVec2 p) { w.MoveTo(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))); }

void Redraw() {
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
}

// A number that is not finite, such as NaN or infinity, falls back to the default.
float Number(const TWindowStyle& style, const char* key, float def) {
  double v = style.GetNumber(key, def);
  return std::isfinite(v) ? static_cast<float>(v) : def;
}

}  // namespace

// ---- tTransitionWindow -------------------------------------------------------

void tTransitionWindow::Init(const TWindowStyle& style) {
  zvWindow::Init(style);
  transition_ = style.GetString("transition", "");
  speedIn_ = Number(style, "speed_in", 50);
  speedOut_ = Number(style, "speed_out", 50);
  accelIn_ = Number(style, "accel_in", 3);
  accelOut_ = Number(style, "accel_out", 3);
  mover_.SetOwner(GetName());
  GetAdventureChannels().PlaySFX(kSlideSound, false);
  // The slide starts from Init, before PostInit fits the window to its children.
  SlideIn();
}

void tTransitionWindow::PostInit(const TWindowStyle& style) {
  int before = Width();
  zvWindow::PostInit(style);
  // Fitted to its children: start again from the new width, unless the
  // slide is already under way.
  if (state_ == kSlidingIn && Width() != before && mover_.Current().x == static_cast<float>(-before)) SlideIn();
}

void tTransitionWindow::SlideIn() {
  state_ = kSlidingIn;
  // With the defaults, speed 50 and acceleration 3, a window 300 wide takes 6 updates: 53, 56, 59,
  // 62, 65 and then the last 5.
  mover_.Start({static_cast<float>(-Width()), 0}, {0, 0}, speedIn_, accelIn_);
  PlaceAt(*this, mover_.Current());
  Animate(kUpdateMs, true, true, false);
}

void tTransitionWindow::StartClose() {
  // A close that is already under way or finished is ignored.
  if (state_ == kClosing || state_ == kClosed) return;
  state_ = kClosing;
  mover_.Start({static_cast<float>(GetRect().left), static_cast<float>(GetRect().top)},
               {static_cast<float>(-Width()), 0}, speedOut_, accelOut_);
  Animate(kUpdateMs, true, true, false);
}

void tTransitionWindow::QuickClose() {
  // Also works from sliding in or resting, skipping the slide.
  if (state_ == kClosed) return;
  PostCloseForLayer();
}

void tTransitionWindow::PostCloseForLayer() {
  state_ = kClosed;
  TModalWindow* layer = GetModal();
  TWindowManager* m = TWindowManager::Get();
  // The close is sent as a message for the layer rather than done directly. With no layer or no
  // manager, only the state becomes closed.
  if (layer && m) m->PostMessage(std::make_unique<TMessage>(kCloseWindow, layer->Identifier(), layer));
}

bool tTransitionWindow::OnTimer() {
  if (state_ != kSlidingIn && state_ != kClosing) return false;
  bool arrived = mover_.Update();
  PlaceAt(*this, mover_.Current());
  Redraw();
  if (!arrived) return true;
  // Arriving from a slide-in leaves the window resting; arriving from a close closes the layer.
  if (state_ == kSlidingIn) state_ = kResting;
  else PostCloseForLayer();
  return false;
}

// ---- tAnimatedWindow ---------------------------------------------------------

void tAnimatedWindow::Init(const TWindowStyle& style) {
  zvWindow::Init(style);
  transition_ = style.GetString("transition", "");
  onFinish_ = style.GetString("on_finish", "");
  // The start is where the layout placed the window ("x", "y").
  TVec2 from{static_cast<float>(GetRect().left), static_cast<float>(GetRect().top)};
  TVec2 to{Number(style, "desired_x", 0), Number(style, "desired_y", 0)};
  mover_.SetOwner(GetName());
  mover_.Start(from, to, Number(style, "speed", 50), Number(style, "accel", 3));
  PlaceAt(*this, from);
  std::string sound = style.GetString("sound", "");
  if (!sound.empty()) GetAdventureChannels().PlaySFX(sound, false);
  state_ = kMoving;
  Animate(kUpdateMs, true, true, false);
}

bool tAnimatedWindow::OnTimer() {
  if (state_ != kMoving) return false;
  bool arrived = mover_.Update();
  PlaceAt(*this, mover_.Current());
  Redraw();
  if (!arrived) return true;
  Finish();
  return false;
}

void tAnimatedWindow::Finish() {
  state_ = kFinished;
  if (onFinish_.empty()) return;
  // The finish script runs only when it is not empty and a window manager with a script exists.
  if (TWindowScript* script = TWindowManager::Get() ? TWindowManager::Get()->Script() : nullptr)
    script->DoString(onFinish_.c_str(), static_cast<int>(onFinish_.size()));
}
