/*
 * Implements the window tree: each window owns its children front to back, keeps its rectangle in
 * its parent's coordinates, and finds screen positions by summing ancestor offsets. Events enter
 * through HandleEvent, which dispatches to the virtual handlers and sets the focus on mouse down.
 * An unhandled event moves upward, with mouse events first offered to siblings behind the window,
 * and a modal window ends the travel. DrawTree paints a subtree back to front with the renderer's
 * origin and clip set to each window, in passes that set overlay windows apart. Animation tasks
 * live in the nearest modal layer's task list.
 */
#include "ui/window.h"

#include <algorithm>

#include "app/settings.h"
#include "script/script_number.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/window_anim.h"
#include "ui/window_manager.h"
#include "ui/window_renderer.h"
#include "ui/window_spider.h"
#include "ui/window_style.h"
#include "ui/layout_coords.h"

namespace {

// Serials count up from 1 across all windows and are never reused.
int gNextSerial = 1;
bool gSwallowNextChar = false;

bool IsMouseEvent(int type) {
  return type == kEventMouseDown || type == kEventMouseButton || type == kEventMouseUp || type == kEventMouseMove ||
         type == kEventMouseLeave;
}

// Encodes a code point as UTF-8 by size class; e.g. U+00E9 gives 0xC3 0xA9.
std::string Utf8(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

void Invalidate() {
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
}

}  // namespace

void SetSwallowNextChar(bool on) { gSwallowNextChar = on; }
bool SwallowNextChar() { return gSwallowNextChar; }

TWindow::TWindow() : serial_(gNextSerial++) {}

std::unique_ptr<TWindow> TWindow::Create() { return std::make_unique<TWindow>(); }

TWindow::~TWindow() {
  if (anim_) {
    // The task finishes (and its list deletes it) at its next tick.
    anim_->ForgetWindow();
    anim_->Schedule(0, false, true, false);
    anim_ = nullptr;
  }
  // Children go first and never look up into a parent being destroyed.
  for (auto& child : children_) child->parent_ = nullptr;
  children_.clear();
  if (TWindowManager* m = TWindowManager::Get()) {
    m->Invalidate();
    // The manager repaints and is told to forget this window.
    m->ForgetWindow(this);
  }
}

bool TWindow::OnMouseHover(TWindowPoint p) {
  TWindowManager* m = TWindowManager::Get();
  return m && m->ShowTooltip(this, LocalToScreen(p));
}

void TWindow::Init(const TWindowStyle& style) {
  if (style.Has("name")) SetName(style.GetString("name", ""));
  if (style.GetBool("beginGroup", false)) SetLowFlags(kWindowGroupStart);
  ApplyGeometry(style);
}

void TWindow::PostInit(const TWindowStyle& style) {
  // Geometry is applied again after fitting to the children.
  if (style.GetBool("fit", false)) FitToChildren();
  ApplyGeometry(style);
}

// x, y, w, h and align (-1 when absent) come from the style; w and h default to the current size,
// and the parent size is 0 without a parent.
void TWindow::ApplyGeometry(const TWindowStyle& style) {
  int pw = parent_ ? parent_->Width() : 0;
  int ph = parent_ ? parent_->Height() : 0;
  int x = ScriptInt(style.GetNumber("x", 0));
  int y = ScriptInt(style.GetNumber("y", 0));
  int w = ScriptInt(style.GetNumber("w", Width()));
  int h = ScriptInt(style.GetNumber("h", Height()));
  int align = ScriptInt(style.GetNumber("align", -1));
  TAxisLayout hx = ResolveAxis(x, w, pw, {rect_.left, Width()}, HorizontalAlign(align));
  TAxisLayout vy = ResolveAxis(y, h, ph, {rect_.top, Height()}, VerticalAlign(align));
  // Move and resize only on change, since each repaints and rechecks covering.
  if (hx.pos != rect_.left || vy.pos != rect_.top) MoveTo(hx.pos, vy.pos);
  if (hx.size != Width() || vy.size != Height()) SetSize(hx.size, vy.size);
}

TWindow* TWindow::AddChild(std::unique_ptr<TWindow> child, bool check) {
  TWindow* raw = child.get();
  if (!raw) return nullptr;
  raw->parent_ = this;
  // New children go to the front: hit tests check them first and drawing paints them last.
  children_.insert(children_.begin(), std::move(child));
  // When check is set and OnAdded refuses, the child is taken back out and destroyed, and nullptr
  // is returned.
  if (check && !raw->OnAdded()) {
    std::unique_ptr<TWindow> rejected = std::move(children_.front());
    children_.erase(children_.begin());
    rejected->parent_ = nullptr;
    return nullptr;
  }
  Invalidate();
  return raw;
}

std::unique_ptr<TWindow> TWindow::RemoveChild(TWindow* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  Invalidate();
  std::unique_ptr<TWindow> out = std::move(*it);
  children_.erase(it);
  // Ownership goes back to the caller, and the manager forgets the child.
  if (TWindowManager* m = TWindowManager::Get()) m->ForgetWindow(child);
  out->parent_ = nullptr;
  return out;
}

TWindowRect TWindow::GetScreenRect() const {
  TWindowRect r = rect_;
  for (const TWindow* p = parent_; p; p = p->parent_) {
    r.left += p->rect_.left;
    r.right += p->rect_.left;
    r.top += p->rect_.top;
    r.bottom += p->rect_.top;
  }
  return r;
}

void TWindow::MoveTo(int x, int y) {
  int w = Width(), h = Height();
  rect_ = {x, y, x + w, y + h};
  Invalidate();
  CheckCovering();
}

void TWindow::SetSize(int w, int h) {
  rect_.right = rect_.left + w;
  rect_.bottom = rect_.top + h;
  Invalidate();
  CheckCovering();
}

TWindowPoint TWindow::LocalToScreen(TWindowPoint p) const {
  TWindowRect r = GetScreenRect();
  return {p.x + r.left, p.y + r.top};
}

TWindowPoint TWindow::ScreenToLocal(TWindowPoint p) const {
  TWindowRect r = GetScreenRect();
  return {p.x - r.left, p.y - r.top};
}

// Depth-first, this window first; a negative depth has no limit and 0 checks only this window.
TWindow* TWindow::FindChild(const std::string& name, int depth) {
  if (name_ == name) return this;
  if (depth == 0) return nullptr;
  for (auto& child : children_)
    if (TWindow* found = child->FindChild(name, depth < 0 ? depth : depth - 1)) return found;
  return nullptr;
}

TModalWindow* TWindow::GetModal() const {
  for (TWindow* p = parent_; p; p = p->parent_)
    if (p->flags_ & kWindowModal)
      if (auto* m = dynamic_cast<TModalWindow*>(p)) return m;
  return nullptr;
}

bool TWindow::IsAncestorOf(const TWindow* w) const {
  for (; w; w = w->parent_)
    if (w == this) return true;
  return false;
}

void TWindow::SetFlags(int value) {
  int old = flags_;
  // Only the high byte (0xFF00) is replaced, and the low byte keeps its bits; e.g. flags 0x0102
  // with value 0x0400 give 0x0402.
  flags_ = (flags_ & ~0xFF00) | (value & 0xFF00);
  if ((old ^ flags_) & kWindowVisible) Invalidate();
  CheckCovering();
}

void TWindow::CheckCovering() {
  TModalWindow* layer = GetModal();
  if (!layer) return;
  TWindowManager* m = TWindowManager::Get();
  TModalWindow* screen = m ? m->GetScreen() : nullptr;
  // Covers only when opaque and exactly the screen's size; the layer is told either way.
  bool covers = (flags_ & kWindowOpaque) && screen && Width() == screen->Width() && Height() == screen->Height();
  layer->SetCovering(this, covers);
}

bool TWindow::IsVisibleUpToModal() const {
  // Checks from this window up to, but not including, the nearest modal ancestor; with none, every
  // ancestor is checked.
  for (const TWindow* w = this; w && !(w->flags_ & kWindowModal); w = w->parent_)
    if (!w->IsVisible()) return false;
  return true;
}

bool TWindow::IsDisplayed() const {
  for (const TWindow* w = this; w; w = w->parent_) {
    // Needs a visible modal ancestor; a tree with no modal window is never displayed.
    if (w->flags_ & kWindowModal) return w->IsVisible();
    if (!w->IsVisible()) return false;
  }
  return false;
}

TWindow* TWindow::HitTest(TWindowPoint p) {
  // A window hidden up to its layer keeps the hit itself.
  if (!IsVisibleUpToModal()) return this;
  for (auto& child : children_)
    if (child->IsVisible() && !child->mouseTransparent_ && child->rect_.Contains(p)) return child.get();
  return this;
}

TWindow* TWindow::DeepHitTest(TWindowPoint p, int depth) {
  TWindow* w = this;
  // A negative depth has no limit; the descent stops when a window keeps the hit itself.
  while (depth != 0) {
    TWindow* c = w->HitTest(p);
    if (c == w) break;
    p = ToChild(c, p);
    w = c;
    if (depth > 0) --depth;
  }
  return w;
}

void TWindow::FitToChildren() {
  GetLargest largest;
  Visit(largest);
  // Only grows, never shrinks.
  int w = std::max(Width(), largest.right);
  int h = std::max(Height(), largest.bottom);
  if (w != Width() || h != Height()) SetSize(w, h);
}

void TWindow::DeleteChildren() {
  ChildrenDelete deleter(this);
  Visit(deleter);
}

void TWindow::Animate(int delay, bool repeat, bool fromNow, bool catchUp) {
  if (!anim_) {
    // The task belongs to this window itself when it is a layer, otherwise to the nearest modal
    // ancestor.
    TModalWindow* layer = (flags_ & kWindowModal) ? dynamic_cast<TModalWindow*>(this) : nullptr;
    if (!layer) layer = GetModal();
    if (!layer) return;  // not in a layer: nothing would tick the task
    anim_ = new TWindowAnim(this, &layer->Clock());
    layer->Tasks().Add(anim_);
  }
  anim_->Schedule(delay, repeat, fromNow, catchUp);
}

bool TWindow::Visit(TWindowSpider& visitor, bool reverse) {
  // The visitor may remove children: walk a copy of the list.
  std::vector<TWindow*> list;
  list.reserve(children_.size());
  for (auto& c : children_) list.push_back(c.get());
  if (reverse) std::reverse(list.begin(), list.end());
  for (TWindow* w : list)
    if (!visitor.Visit(w)) return false;
  return true;
}

bool TWindow::Dispatch(const TPlatformEvent& e) {
  TWindowPoint p{e.x, e.y};
  switch (e.type) {
    case kEventMouseDown: return OnMouseDown(p);
    case kEventMouseButton: return OnMouseButton(p, e.code);
    case kEventMouseUp: return OnMouseUp(p);
    case kEventMouseMove: return OnMouseMove(p);
    case kEventMouseLeave: return OnMouseHover(p);
    case kEventKeyDown:
      // A hot key's character, when it types one, comes before the next key
      // press: a new press ends the wait, so a combination that typed
      // nothing (ctrl or alt) cannot eat a later letter.
      gSwallowNextChar = false;
      return OnKeyDown(e.code, e.modifiers);
    case kEventKeyUp: return OnKeyUp(e.code);
    case kEventChar:
    case kEventWideChar: {
      // A hot key was pressed: the character it produced is dropped.
      if (gSwallowNextChar) {
        gSwallowNextChar = false;
        return true;
      }
      if (e.type == kEventChar) return OnChar(static_cast<unsigned char>(e.code));
      std::string text = Utf8(static_cast<uint32_t>(e.code));
      // A wide character that OnText refuses still reaches OnChar when it encodes to a single
      // byte.
      if (OnText(text)) return true;
      return text.size() == 1 && OnChar(static_cast<unsigned char>(text[0]));
    }
    default: return false;
  }
}

bool TWindow::HandleEvent(const TPlatformEvent& event, bool focusDone) {
  bool handled = Dispatch(event);
  // On the first mouse down in a propagation, the nearest window up the chain with
  // kWindowTakesFocus gets the focus; focusDone is set even when none is found, so later steps
  // never repeat this.
  if (event.type == kEventMouseDown && !focusDone) {
    focusDone = true;
    for (TWindow* w = this; w; w = w->parent_) {
      if (w->flags_ & kWindowTakesFocus) {
        if (TWindowManager* m = TWindowManager::Get()) m->SetFocus(w);
        break;
      }
    }
  }
  if (handled) return true;

  if (flags_ & kWindowModal) {
    // The layer ends the travel; leftover releases and keys become
    // "press any key" messages for the scripts.
    TWindowManager* m = TWindowManager::Get();
    if (m && !GetSettingFlag("overlaymouse")) {
      if (event.type == kEventMouseUp)
        m->PostMessage(std::make_unique<TMessage>(kPressAnyKey, "mouse:up"));
      else if (event.type == kEventKeyDown)
        m->PostMessage(std::make_unique<TMessage>(kPressAnyKey, std::string("raw:") + static_cast<char>(event.code)));
    }
    return false;
  }
  TWindow* parent = parent_;
  if (!parent) return false;
  // Non-mouse events bubble to the parent unchanged.
  if (!IsMouseEvent(event.type)) return parent->HandleEvent(event, focusDone);

  TPlatformEvent up = event;
  TWindowPoint p = ToParent({event.x, event.y});
  // Coordinates are narrowed to 16 bits for the event.
  up.x = static_cast<int16_t>(p.x);
  up.y = static_cast<int16_t>(p.y);
  // A sibling below this one under the point gets the event first.
  auto& siblings = parent->children_;
  auto self = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
  // Siblings after this one in the list lie behind it; the first visible one containing the point
  // gets the event at its deepest window, converted through screen space, and the parent never
  // sees it.
  if (self != siblings.end() && parent->IsVisibleUpToModal()) {
    for (auto it = std::next(self); it != siblings.end(); ++it) {
      TWindow* sib = it->get();
      if (!sib->IsVisible() || !sib->rect_.Contains(p)) continue;
      TWindow* target = sib->DeepHitTest(ToChild(sib, p));
      TWindowPoint local = target->ScreenToLocal(parent->LocalToScreen(p));
      TPlatformEvent down = event;
      down.x = static_cast<int16_t>(local.x);
      down.y = static_cast<int16_t>(local.y);
      return target->HandleEvent(down, focusDone);
    }
  }
  return parent->HandleEvent(up, focusDone);
}

bool DrawTree(TWindow* window, int pass) {
  if (!window->IsVisible()) return false;
  int flags = window->GetFlags();
  bool drawSelf = true;
  // Pass 1 draws a window only when it is an overlay whose parent is marked drawn, marks it, and
  // still walks the children; pass 2 skips marked windows together with their subtrees.
  if (pass == 1) {
    TWindow* parent = window->GetParent();
    drawSelf = (flags & kWindowOverlay) && parent && (parent->GetFlags() & kWindowOverlayDrawn);
  } else if (pass == 2 && (flags & kWindowOverlayDrawn)) {
    return true;
  }
  TWindowRenderer* r = GetWindowRenderer();
  if (!r) return true;
  TWindowRect screen = window->GetScreenRect();
  TWindowRect savedClip = r->GetClipRect();
  TWindowRect clip = Intersect(screen, savedClip);
  // Nothing is visible inside the clip, so the children are skipped too.
  if (clip.IsEmpty()) return true;
  TWindowPoint savedOrigin = r->GetOrigin();
  r->SetOrigin({screen.left, screen.top});
  r->SetClipRect(clip);
  if (drawSelf) {
    if (pass == 1) window->AddFlags(kWindowOverlayDrawn);
    window->Draw();
  }
  const auto& children = window->Children();
  // Back to front, so the front child ends up on top. Drawing must not
  // change the tree, but take a copy in case a window misbehaves.
  std::vector<TWindow*> order;
  for (auto it = children.rbegin(); it != children.rend(); ++it) order.push_back(it->get());
  for (TWindow* child : order)
    if (!(child->GetFlags() & kWindowModal)) DrawTree(child, pass);
  // The overlay is drawn after the children, so it lies on top of them.
  if (drawSelf) window->DrawOverlay();
  r->SetOrigin(savedOrigin);
  r->SetClipRect(savedClip);
  return true;
}
