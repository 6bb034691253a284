#include "ui/layered_window.h"

#include <algorithm>

#include "ui/window_manager.h"

TLayeredWindow::TLayeredWindow(int layerCount) : layers_(std::max(layerCount, 1)) {}

std::unique_ptr<TWindow> TLayeredWindow::Create() { return std::make_unique<TLayeredWindow>(1); }

TWindow* TLayeredWindow::AddChild(std::unique_ptr<TWindow> child, bool check) {
  TWindow* added = TWindow::AddChild(std::move(child), check);
  if (!added) return nullptr;
  if (current_ < 0) {
    for (auto& layer : layers_) layer.push_back(added);
  } else if (current_ < LayerCount()) {
    layers_[current_].push_back(added);
  }
  return added;
}

std::unique_ptr<TWindow> TLayeredWindow::RemoveChild(TWindow* child) {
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
