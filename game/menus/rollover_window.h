#pragma once
// TRolloverWindow (layout type "RolloverWindow"): an invisible hot-spot.
// When the pointer enters it, it tracks the pointer and shows its sibling
// window named by "activate", writing "text" into it when that is given and
// the sibling is a text window; when the pointer leaves its rectangle the
// sibling is hidden again (also when the hot-spot goes while active).
#include <memory>
#include <string>

#include "ui/window.h"

class TModalWindow;

class TRolloverWindow : public TWindow {
 public:
  TRolloverWindow();
  ~TRolloverWindow() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TRolloverWindow"; }
  bool IsKindOf(TWindowClassId id) const override {
    return id == &TRolloverWindow::Create || TWindow::IsKindOf(id);
  }

  void Init(const TWindowStyle& style) override;
  bool OnMouseMove(TWindowPoint p) override;
  bool OnMouseLeave() override;

  bool Active() const { return active_; }

 private:
  TWindow* Sibling();
  void Deactivate();

  std::string activate_, text_;
  bool active_ = false;
  // The layer the hot-spot was in when it became active (compared only).
  const TModalWindow* layer_ = nullptr;
};
