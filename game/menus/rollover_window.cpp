#include "game/menus/rollover_window.h"

#include "ui/widgets/text.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

TRolloverWindow::TRolloverWindow() = default;

TRolloverWindow::~TRolloverWindow() {
  if (!active_) return;
  // The sibling may be gone already when the whole layer closes.
  if (TWindow* sibling = Sibling()) sibling->ClearFlags(kWindowVisible);
  if (TWindowManager* m = TWindowManager::Get()) m->Untrack(this);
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
  TWindow* w = parent->FindChild(activate_, 1);
  return w == this ? nullptr : w;
}

bool TRolloverWindow::OnMouseMove(TWindowPoint p) {
  if (!GetLocalRect().Contains(p)) {
    Deactivate();
    return false;
  }
  if (active_) return true;
  active_ = true;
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
