/*
 * Keeps the stack of modal layers and routes platform events, queued messages and drawing through
 * it. stack_ holds raw pointers with the top at the front: a layer pushed over another becomes
 * that layer's child, and one pushed on an empty stack is owned by roots_. HandlePlatformEvent
 * first destroys windows queued for deletion, then hands idle and redraw events to task ticks,
 * message delivery and Draw, mouse events to tracked windows, overlays or the window hit in the
 * top layer, and keys to the focus window. Removed windows go through QueueDelete, which clears
 * references into them, and are destroyed by DeletePending on a later event or at shutdown. Draw
 * is paced by a minimum interval and paints from the highest opaque full-screen layer upward, then
 * the overlays.
 */
#include "ui/window_manager.h"

#include <algorithm>

#include "app/clock.h"
#include "app/log.h"
#include "app/platform.h"
#include "app/platform_data.h"
#include "app/settings.h"
#include "script/lua_handles.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/window.h"
#include "ui/window_renderer.h"
#include "ui/window_script.h"
#include "ui/window_spider.h"

namespace {

// The pointer Get returns; the destructor clears it only while it still points at that manager.
TWindowManager* gManager = nullptr;

// Minimum milliseconds between frames in the foreground and in the background; Draw skips any
// earlier frame.
constexpr int32_t kForegroundInterval = 12;
constexpr int32_t kBackgroundInterval = 200;

// Positions are narrowed to int16_t, so coordinates outside that range wrap.
TPlatformEvent AtPoint(const TPlatformEvent& e, TWindowPoint p) {
  TPlatformEvent out = e;
  out.x = static_cast<int16_t>(p.x);
  out.y = static_cast<int16_t>(p.y);
  return out;
}

}  // namespace

TWindowManager::TWindowManager() { gManager = this; }

TWindowManager::~TWindowManager() {
  Shutdown();
  if (gManager == this) gManager = nullptr;
}

TWindowManager* TWindowManager::Get() { return gManager; }

void TWindowManager::Shutdown() {
  // Layers from the top down; each is unlinked and deleted with its windows.
  while (!stack_.empty()) PopModal();
  // PopModal queues each layer, so the first pass destroys them; the second catches windows queued
  // by destructors that run when roots_ is cleared.
  DeletePending();
  roots_.clear();
  DeletePending();
  queue_.clear();
  screen_ = nullptr;
  focus_ = hitWindow_ = nullptr;
  trackList_.clear();
  heldOutside_ = nullptr;
  overlays_.clear();
}

void TWindowManager::SetScript(TWindowScript* script) {
  script_ = script;
  if (script_) script_->SetTopLayer(TopModal());
}

void TWindowManager::TellScriptTop() {
  if (script_) script_->SetTopLayer(TopModal());
}

// ---- Modal stack ----------------------------------------------------------

void TWindowManager::SetScreen(std::unique_ptr<TModalWindow> screen, int width, int height) {
  // The raw pointer is taken before the move so the screen can be sized and remembered.
  TModalWindow* raw = screen.get();
  screen_ = raw;
  raw->SetSize(width, height);
  PushModal(std::move(screen));
}

void TWindowManager::PushModal(std::unique_ptr<TModalWindow> layer) {
  TModalWindow* raw = layer.get();
  if (!raw) return;
  // Iterates a copy because OnMouseLeave may untrack the window and change trackList_.
  for (TWindow* w : std::list<TWindow*>(trackList_)) w->OnMouseLeave();
  trackList_.clear();
  heldOutside_ = nullptr;

  TModalWindow* previous = TopModal();
  // Pushed before the previous layer is handled, so the earlier TopModal call is the only way to
  // reach it.
  stack_.push_front(raw);
  if (previous) {
    // The layer below remembers its focused child and stops its clock.
    if (focus_ && focus_ != previous && previous->IsAncestorOf(focus_)) previous->SetLastFocus(focus_);
    previous->AddChild(std::move(layer), false);
    previous->Clock().Pause();
  } else {
    roots_.push_back(std::move(layer));
  }
  TWindow* before = focus_;
  focus_ = raw;
  raw->OnGainFocus(before);
  TellScriptTop();
  raw->OnAdded();
  // Runs after OnAdded: a layer left at zero width takes its parent's size, e.g. 800 x 600 over
  // the screen.
  if (raw->Width() == 0 && raw->GetParent())
    raw->SetSize(raw->GetParent()->Width(), raw->GetParent()->Height());
  if (GetSettingFlag("verbosedebug"))
    Log("Modal layer pushed: '%s' (%s)", raw->GetName().c_str(), raw->Identifier().c_str());
  Invalidate();
}

void TWindowManager::PopModal() {
  if (stack_.empty()) return;
  TModalWindow* top = stack_.front();
  stack_.pop_front();
  if (GetSettingFlag("verbosedebug"))
    Log("Modal layer closed: '%s' (%s)", top->GetName().c_str(), top->Identifier().c_str());
  // The popped layer is owned either by the layer below (its parent) or by roots_; the clock
  // paused by PushModal is not resumed here, CloseModal does that.
  std::unique_ptr<TWindow> owned;
  if (TWindow* parent = top->GetParent()) {
    owned = parent->RemoveChild(top);
  } else {
    auto it = std::find_if(roots_.begin(), roots_.end(), [top](const auto& r) { return r.get() == top; });
    if (it != roots_.end()) {
      owned = std::move(*it);
      roots_.erase(it);
    }
  }
  if (top == screen_) screen_ = nullptr;
  top->Tasks().Clear();
  // Focus inside the popped layer is dropped, so the new top's OnGainFocus gets null as the
  // previous window.
  if (focus_ && top->IsAncestorOf(focus_)) focus_ = nullptr;
  if (TModalWindow* now = TopModal()) {
    TellScriptTop();
    TWindow* before = focus_;
    focus_ = now;
    now->OnGainFocus(before);
  } else {
    TellScriptTop();
  }
  TModalPoppedSpider popped;
  top->Visit(popped);
  top->OnModalPopped();
  // Destruction waits for DeletePending, so code still running in the popped layer keeps a live
  // object.
  if (owned) QueueDelete(std::move(owned));
  Invalidate();
  // Tells the loops in RouteMouse and Draw that the layers they hold may be gone.
  stackChanged_ = true;
}

void TWindowManager::CloseModal(const std::string& nameOrId) {
  TModalWindow* top = TopModal();
  if (!top) return;
  TWindow* match = nullptr;
  // Stacked layers are children of the layer below, so climbing parents walks down the stack; the
  // first name or identifier match wins.
  for (TWindow* w = top; w; w = w->GetParent()) {
    auto* layer = dynamic_cast<TModalWindow*>(w);
    if (w->GetName() == nameOrId || (layer && layer->Identifier() == nameOrId)) {
      match = w;
      break;
    }
  }
  if (!match) return;
  // Pop from the top until the matching window has been taken off.
  while (!stack_.empty()) {
    TModalWindow* popped = stack_.front();
    // Example: stack A, B, C with C on top and match B: popping C continues since B contains C;
    // popping B is the last.
    bool last = popped == match || !match->IsAncestorOf(popped) || popped->IsAncestorOf(match);
    PopModal();
    if (last) break;
  }
  // Resumes the clock PushModal paused on the layer that is now on top.
  if (TModalWindow* now = TopModal()) now->Clock().Resume();
}

// ---- References to windows ------------------------------------------------

void TWindowManager::Track(TWindow* window, bool holdOutside) {
  // Tracking the same window twice does not duplicate it; new entries go to the front.
  if (std::find(trackList_.begin(), trackList_.end(), window) == trackList_.end()) trackList_.push_front(window);
  if (holdOutside) heldOutside_ = window;
  else if (heldOutside_ == window) heldOutside_ = nullptr;
}

void TWindowManager::Untrack(TWindow* window) {
  trackList_.remove(window);
  if (heldOutside_ == window) heldOutside_ = nullptr;
}

void TWindowManager::RemoveMessageHandler(TMessageHandler* handler) {
  handlers_.erase(std::remove(handlers_.begin(), handlers_.end(), handler), handlers_.end());
}

void TWindowManager::RemoveOverlay(TWindow* window) {
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), window), overlays_.end());
}

void TWindowManager::QueueDelete(std::unique_ptr<TWindow> window) {
  if (!window) return;
  TWindow* w = window.get();
  // Messages aimed into the deleted subtree lose their target, so DeliverMessages offers them to
  // the handlers and then the focus.
  for (auto& m : queue_)
    if (m->target && w->IsAncestorOf(m->target)) m->target = nullptr;
  trackList_.remove_if([w](TWindow* t) { return w->IsAncestorOf(t); });
  if (heldOutside_ && w->IsAncestorOf(heldOutside_)) heldOutside_ = nullptr;
  pendingDeletes_.push_back(std::move(window));
}

void TWindowManager::ForgetWindow(TWindow* w) {
  // Clears focus and hit window too; overlays, message targets and stack entries are dropped only
  // on an exact match with w.
  if (focus_ && w->IsAncestorOf(focus_)) focus_ = nullptr;
  if (hitWindow_ && w->IsAncestorOf(hitWindow_)) hitWindow_ = nullptr;
  trackList_.remove_if([w](TWindow* t) { return w->IsAncestorOf(t); });
  if (heldOutside_ && w->IsAncestorOf(heldOutside_)) heldOutside_ = nullptr;
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), w), overlays_.end());
  for (auto& m : queue_)
    if (m->target == w) m->target = nullptr;
  stack_.erase(std::remove(stack_.begin(), stack_.end(), w), stack_.end());
  if (screen_ == w) screen_ = nullptr;
  for (TModalWindow* layer : stack_)
    if (layer != w) layer->Forget(w);
  if (script_) script_->ForgetWindow(w);
}

void TWindowManager::DeletePending() {
  // Swapping first lets destructors queue into an empty pendingDeletes_; the loop repeats until no
  // pass queued anything.
  while (!pendingDeletes_.empty()) {
    // Destructors may queue more (closing layers post messages only).
    std::vector<std::unique_ptr<TWindow>> doomed;
    doomed.swap(pendingDeletes_);
    doomed.clear();
  }
}

void TWindowManager::SetFocus(TWindow* window) {
  // Setting the current focus again calls nothing; null clears the focus without a callback.
  if (window == focus_) return;
  TWindow* before = focus_;
  focus_ = window;
  if (window) window->OnGainFocus(before);
}

bool TWindowManager::ShowTooltip(TWindow* window, TWindowPoint screenPoint) {
  return tooltip_ && tooltip_->ShowTooltip(window, screenPoint);
}

void TWindowManager::PostQuit() {
  // Counted even when no platform exists to be told.
  ++quitPosts_;
  if (TPlatform* p = TPlatform::Get()) p->PostQuit();
}

bool TWindowManager::IsForeground() const {
  // An installed query overrides the platform; with no platform the game counts as in the
  // foreground.
  if (foreground_) return foreground_();
  TPlatform* p = TPlatform::Get();
  if (!p) return true;
  return p->IsForeground() || p->Data()->embedded || p->Data()->pageHosted;
}

// ---- Messages -------------------------------------------------------------

void TWindowManager::PostMessage(std::unique_ptr<TMessage> message) {
  if (message) queue_.push_back(std::move(message));
}

void TWindowManager::RouteMessage(TWindow* window, std::unique_ptr<TMessage> message) {
  if (!message) return;
  TModalWindow* layer = nullptr;
  // Offered to each window from `window` up to its first modal ancestor, stopping at the first
  // that handles it; then that layer's remembered focus, then the script.
  for (TWindow* w = window; w; w = w->GetParent()) {
    if (w->OnMessage(*message)) return;
    if (w->GetFlags() & kWindowModal) {
      layer = dynamic_cast<TModalWindow*>(w);
      break;
    }
  }
  if (layer && layer->LastFocus() && layer->LastFocus()->OnMessage(*message)) return;
  if (script_) script_->DeliverToScript(std::move(message), nullptr);
}

void TWindowManager::DeliverMessages() {
  while (!queue_.empty()) {
    std::unique_ptr<TMessage> message = std::move(queue_.front());
    queue_.pop_front();
    // Quit messages never reach a window.
    if (message->kind == kQuitNow) {
      PostQuit();
      continue;
    }
    TWindow* target = message->target;
    if (!target) {
      bool consumed = false;
      // A copy, so a handler may remove itself while being called.
      for (TMessageHandler* h : std::vector<TMessageHandler*>(handlers_)) {
        if (h->HandleMessage(*message)) {
          consumed = true;
          break;
        }
      }
      if (consumed) continue;
      // Unconsumed untargeted messages go to the focus, or the top layer when nothing has focus.
      target = focus_ ? focus_ : TopModal();
      if (!target) continue;
    }
    RouteMessage(target, std::move(message));
  }
}

// ---- Events ---------------------------------------------------------------

void TWindowManager::HandlePlatformEvent(const TPlatformEvent& event) {
  switch (event.type) {
    case kEventNone:
      return;
    case kEventDisplayLost:
      // The off-screen capture belongs to the renderer; nothing is held here.
      break;
    case kEventQuitRequest:
      if (script_) script_->ResumeOnce();
      break;
    default:
      break;
  }
  // Runs before the empty-stack check, so pending windows are freed even on the event that posts
  // the quit.
  if (!pendingDeletes_.empty()) {
    DeletePending();
    Invalidate();
  }
  // With no layers, every event posts a quit again.
  if (stack_.empty()) {
    PostQuit();
    return;
  }
  // Reset so that only stack changes made while handling this event are seen.
  stackChanged_ = false;
  switch (event.type) {
    case kEventIdle:
      if (TModalWindow* top = TopModal()) top->Tasks().Tick(0);
      if (script_ && script_->ShouldRun(0)) script_->DoTask();
      // Delivered before and after drawing so messages posted during the frame are handled in the
      // same event.
      DeliverMessages();
      Draw();
      DeliverMessages();
      break;
    case kEventRedraw:
      Invalidate();
      DeliverMessages();
      Draw();
      DeliverMessages();
      break;
    case kEventMouseDown:
    case kEventMouseButton:
    case kEventMouseUp:
    case kEventMouseMove:
    case kEventMouseLeave:
      RouteMouse(event);
      break;
    case kEventCaptureLost:
      for (TWindow* w : std::list<TWindow*>(trackList_)) w->OnMouseLeave();
      trackList_.clear();
      heldOutside_ = nullptr;
      break;
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventChar:
    case kEventWideChar: {
      TWindow* target = focus_ ? focus_ : TopModal();
      if (target) target->HandleEvent(event, false);
      break;
    }
    case kEventActivate:
    case kEventQuitRequest:
    case kEventDisplayLost:
      break;
    default:
      if (TModalWindow* top = TopModal()) top->HandleEvent(event, false);
      break;
  }
  DeliverMessages();
}

void TWindowManager::RouteMouse(const TPlatformEvent& event) {
  TWindowPoint screenPoint{event.x, event.y};
  // While any window is tracked, tracked windows alone get mouse events and no hit test is made.
  if (!trackList_.empty()) {
    TModalWindow* top = TopModal();
    for (TWindow* w : std::list<TWindow*>(trackList_)) {
      // Skips windows an earlier handler in this loop untracked.
      if (std::find(trackList_.begin(), trackList_.end(), w) == trackList_.end()) continue;
      if (!w->GetScreenRect().Contains(screenPoint) && w != heldOutside_) {
        trackList_.remove(w);
        w->OnMouseLeave();
      } else {
        w->HandleEvent(AtPoint(event, w->ScreenToLocal(screenPoint)), false);
      }
      // Stops once a handler changed the stack, since the remaining windows may have been popped.
      if (TopModal() != top || stackChanged_) break;
    }
    return;
  }
  // Overlays see the mouse only with this setting, in the order they were added; the first to
  // handle the event ends routing.
  const bool overlayMouse = GetSettingFlag("overlaymouse");
  if (overlayMouse) {
    for (TWindow* o : std::vector<TWindow*>(overlays_)) {
      TWindowRect r = o->GetScreenRect();
      if (!o->IsVisible() || !r.Contains(screenPoint)) continue;
      TWindow* deep = o->DeepHitTest(o->ScreenToLocal(screenPoint));
      if (deep->HandleEvent(AtPoint(event, deep->ScreenToLocal(screenPoint)), false)) return;
    }
  }
  TModalWindow* top = TopModal();
  if (!top) return;
  TWindow* deep = top->DeepHitTest(top->ScreenToLocal(screenPoint));
  // Set only on the untracked path; the debug highlight frames it.
  hitWindow_ = deep;
  bool handled = deep->HandleEvent(AtPoint(event, deep->ScreenToLocal(screenPoint)), false);
  if (!handled && overlayMouse) {
    // With overlaymouse, an unhandled release is posted as a press-any-key message.
    if (event.type == kEventMouseUp) PostMessage(std::make_unique<TMessage>(kPressAnyKey, "mouse:up"));
  }
}

// ---- Drawing --------------------------------------------------------------

void TWindowManager::Draw() {
  if (drawingSuspended_ || !redrawNeeded_) return;
  int32_t now = PlatformTimeMs();
  int32_t interval = IsForeground() ? kForegroundInterval : kBackgroundInterval;
  // Compares by difference so wraparound of the millisecond clock still works: last 1000, interval
  // 12, now 1005 gives -7 and skips; now 1012 gives 0 and draws.
  if (drawnOnce_ && now - (lastDrawTime_ + interval) < 0) return;
  TModalWindow* top = TopModal();
  if (!top) return;

  // Every overlay-drawn mark is cleared each frame: directly on the top layer, through the visitor
  // on its subtree.
  TWindowClearFlags clearOverlayMarks(~kWindowOverlayDrawn, true);
  top->SetFlags(top->GetFlags() & ~kWindowOverlayDrawn);
  top->Visit(clearOverlayMarks);

  TWindowRenderer* r = GetWindowRenderer();
  if (!r) return;
  // Tasks are ticked only while the renderer is ready, before the frame begins.
  if (r->IsReady()) {
    if (TPlatform* p = TPlatform::Get()) p->Data()->globalTasks.Tick(1);
    if (TModalWindow* now2 = TopModal()) now2->Tasks().Tick(1);
  }
  // The redraw flag survives a failed BeginFrame, so the frame is tried again on a later event.
  if (!r->BeginFrame()) return;
  redrawNeeded_ = false;
  lastDrawTime_ = now;
  drawnOnce_ = true;
  stackChanged_ = false;

  std::vector<TModalWindow*> layers;  // bottom to top
  if (topModalOnly_) {
    if (TopModal()) layers.push_back(TopModal());
  } else {
    // Start at the highest layer that hides everything below it.
    size_t start = stack_.empty() ? 0 : stack_.size() - 1;
    for (size_t i = 0; i < stack_.size(); ++i) {
      TModalWindow* l = stack_[i];
      if ((l->GetFlags() & kWindowOpaque) && screen_ && l->Width() == screen_->Width() &&
          l->Height() == screen_->Height()) {
        start = i;
        break;
      }
    }
    for (size_t i = start + 1; i-- > 0;) layers.push_back(stack_[i]);
  }
  for (TModalWindow* layer : layers) {
    // Stops if the renderer is lost or a window popped a layer while being drawn.
    if (!r->IsReady() || stackChanged_) break;
    DrawTree(layer, 0);
  }
  for (TWindow* o : std::vector<TWindow*>(overlays_)) DrawTree(o, 0);
  if (debugHighlight_ && hitWindow_) {
    TWindowRect s = hitWindow_->GetScreenRect();
    // Four 2-pixel strips frame the hit window just outside its screen rectangle.
    r->FillRect({s.left - 2, s.top - 2, s.right + 2, s.top}, 1, 1, 0, 1);
    r->FillRect({s.left - 2, s.bottom, s.right + 2, s.bottom + 2}, 1, 1, 0, 1);
    r->FillRect({s.left - 2, s.top, s.left, s.bottom}, 1, 1, 0, 1);
    r->FillRect({s.right, s.top, s.right + 2, s.bottom}, 1, 1, 0, 1);
  }
  r->EndFrame();
  ++framesDrawn_;
}
