/*
 * Keeps one list of child pointers per layer alongside the normal child list. Children join the
 * current layer when added and leave every layer when removed. SelectLayer clears the visible flag
 * on all children, then sets it again for one layer's members.
 */
#include "ui/layered_window.h"

#include <algorithm>

#include "ui/window_manager.h"

// At least one layer exists, even for a count of zero or less.
TLayeredWindow::TLayeredWindow(int layerCount) : layers_(std::max(layerCount, 1)) {}

std::unique_ptr<TWindow> TLayeredWindow::Create() { return std::make_unique<TLayeredWindow>(1); }

TWindow* TLayeredWindow::AddChild(std::unique_ptr<TWindow> child, bool check) {
  TWindow* added = TWindow::AddChild(std::move(child), check);
  if (!added) return nullptr;
  AddToCurrentLayer(added);
  return added;
}

void TLayeredWindow::AddToCurrentLayer(TWindow* child) {
  if (!child || child->GetParent() != this) return;
  auto join = [child](std::vector<TWindow*>& layer) {
    if (std::find(layer.begin(), layer.end(), child) == layer.end()) layer.push_back(child);
  };
  if (current_ < 0) {
    for (auto& layer : layers_) join(layer);
  } else if (current_ < LayerCount()) {
    join(layers_[current_]);
  }
}

std::unique_ptr<TWindow> TLayeredWindow::RemoveChild(TWindow* child) {
  // The pointer leaves every layer before the child is handed back, so no layer keeps a window it
  // no longer owns.
  for (auto& layer : layers_) layer.erase(std::remove(layer.begin(), layer.end(), child), layer.end());
  return TWindow::RemoveChild(child);
}

void TLayeredWindow::SelectLayer(int index) {
  if (index == current_) return;
  current_ = index;
  for (auto& child : Children()) child->ClearFlags(kWindowVisible);
  int shown = index < 0 ? 0 : index;
  if (shown < LayerCount())
    for (TWindow* w : layers_[shown]) w->AddFlags(kWindowVisible);
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
}
