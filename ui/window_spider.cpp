/*
 * Each Visit receives one child from TWindow::Visit; visitors that descend call
 * window->Visit(*this) themselves, so each chooses its own depth.
 */
#include "ui/window_spider.h"

#include "ui/pressable.h"
#include "ui/window_manager.h"

bool TWindowClearFlags::Visit(TWindow* window) {
  // Keeps only masked bits: mask 0b110 on flags 0b011 gives 0b010.
  window->SetFlags(window->GetFlags() & mask_);
  if (recurse_) window->Visit(*this);
  return true;
}

bool GetLargest::Visit(TWindow* window) {
  // Direct children only, since it never descends.
  right = std::max(right, window->GetRect().right);
  bottom = std::max(bottom, window->GetRect().bottom);
  return true;
}

bool ChildrenDelete::Visit(TWindow* window) {
  std::unique_ptr<TWindow> child = parent_->RemoveChild(window);
  if (!child) return true;
  // Without a manager the child is destroyed at once when `child` goes out of scope.
  if (TWindowManager* m = TWindowManager::Get()) m->QueueDelete(std::move(child));
  return true;
}

bool FindDefault::Visit(TWindow* window) {
  if (auto* button = dynamic_cast<TPressable*>(window); button && window->IsDisplayed()) {
    if (button->IsDefaultButton()) {
      defaultButton = window;
      foundDefault_ = true;
    }
    if (button->IsCancelButton()) {
      cancelButton = window;
      foundCancel_ = true;
    }
  }
  // Checked after the child itself, before descending.
  if (foundDefault_ && foundCancel_) return false;
  // Passing the nested result on lets a stop deep in the tree end the whole walk.
  return window->Visit(*this);
}

bool TModalPoppedSpider::Visit(TWindow* window) {
  // Descendants are told before their ancestor.
  window->Visit(*this);
  window->OnModalPopped();
  return true;
}
