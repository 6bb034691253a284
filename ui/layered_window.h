#pragma once
// TLayeredWindow: a window whose children are sorted into a fixed number of
// layers, one of which is shown at a time (-1: all).
#include <vector>

#include "ui/window.h"

class TLayeredWindow : public TWindow {
 public:
  explicit TLayeredWindow(int layerCount);
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TLayeredWindow"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TLayeredWindow::Create || TWindow::IsKindOf(id); }

  TWindow* AddChild(std::unique_ptr<TWindow> child, bool check) override;
  std::unique_ptr<TWindow> RemoveChild(TWindow* child) override;
  // Puts a window that is already a child into the current layer as well
  // (every layer while -1 is selected), so one child can serve two states.
  void AddToCurrentLayer(TWindow* child);

  // Hides every child, then shows the members of the layer (-1: layer 0).
  void SelectLayer(int index);
  int CurrentLayer() const { return current_; }
  int LayerCount() const { return static_cast<int>(layers_.size()); }
  const std::vector<TWindow*>& Layer(int index) const { return layers_[index]; }

 private:
  int current_ = 0;
  std::vector<std::vector<TWindow*>> layers_;
};
