/*
 * Shows and hides a named sibling window as the pointer enters and leaves an invisible hot-spot.
 * OnMouseMove activates it once per entry, registers it for tracking with the window manager and
 * records its modal layer. Deactivate and the destructor undo the tracking and hide the sibling.
 * Sibling looks the name up under the parent on each call instead of keeping a pointer.
 */
#include "game/menus/rollover_window.h"

#include "ui/modal_window.h"
#include "ui/widgets/text.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

TRolloverWindow::TRolloverWindow() = default;

TRolloverWindow::~TRolloverWindow() {
  // Only an active hot-spot was ever tracked, so an inactive one has nothing to undo.
  if (!active_) return;
  TWindowManager* m = TWindowManager::Get();
  if (!m) return;
  m->Untrack(this);
  TWindow* sibling = Sibling();
  // Taken out of its parent alone, the hot-spot finds the sibling through
  // its layer while that is still open. (With the whole layer going, the
  // sibling goes too and nothing is looked up.)
  if (!sibling && !activate_.empty())
    for (TModalWindow* layer : m->ModalStack())
      if (layer == layer_) sibling = layer->FindChild(activate_);
  if (sibling) sibling->ClearFlags(kWindowVisible);
}

std::unique_ptr<TWindow> TRolloverWindow::Create() { return std::make_unique<TRolloverWindow>(); }

void TRolloverWindow::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  activate_ = style.GetString("activate", "");
  text_ = style.GetString("text", "");
}

TWindow* TRolloverWindow::Sibling() {
  TWindow* parent = GetParent();
  if (!parent || activate_.empty()) return nullptr;
  // Finding the hot-spot itself counts as no sibling, so it never hides or relabels itself.
  TWindow* w = parent->FindChild(activate_, 1);
  return w == this ? nullptr : w;
}

bool TRolloverWindow::OnMouseMove(TWindowPoint p) {
  // A move outside the local rectangle deactivates the hot-spot and returns false.
  if (!GetLocalRect().Contains(p)) {
    Deactivate();
    return false;
  }
  // Further moves inside do nothing more, so Track, the label write and the invalidate happen once
  // per entry.
  if (active_) return true;
  active_ = true;
  // Recorded for the destructor, which matches it by address against the layers still on the modal
  // stack and never dereferences it otherwise.
  layer_ = GetModal();
  if (TWindowManager* m = TWindowManager::Get()) m->Track(this);
  if (TWindow* sibling = Sibling()) {
    if (!text_.empty())
      if (auto* text = dynamic_cast<TText*>(sibling)) text->SetLabel(text_);
    sibling->AddFlags(kWindowVisible);
  }
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
  return true;
}

bool TRolloverWindow::OnMouseLeave() {
  Deactivate();
  return true;
}

void TRolloverWindow::Deactivate() {
  if (!active_) return;
  active_ = false;
  if (TWindowManager* m = TWindowManager::Get()) {
    m->Untrack(this);
    m->Invalidate();
  }
  if (TWindow* sibling = Sibling()) sibling->ClearFlags(kWindowVisible);
}
