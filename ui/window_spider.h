#pragma once
// Visitors that walk a window's children (TWindow::Visit).
#include "ui/window.h"

class TWindowSpider {
 public:
  virtual ~TWindowSpider() = default;
  // False stops the walk.
  virtual bool Visit(TWindow* window) = 0;
};

// flags := flags AND mask for each child, through SetFlags.
class TWindowClearFlags : public TWindowSpider {
 public:
  TWindowClearFlags(int mask, bool recurse) : mask_(mask), recurse_(recurse) {}
  bool Visit(TWindow* window) override;

 private:
  int mask_;
  bool recurse_;
};

// The largest right and bottom among the children.
class GetLargest : public TWindowSpider {
 public:
  bool Visit(TWindow* window) override;
  int right = 0, bottom = 0;
};

// Removes each child and queues it for deletion.
class ChildrenDelete : public TWindowSpider {
 public:
  explicit ChildrenDelete(TWindow* parent) : parent_(parent) {}
  bool Visit(TWindow* window) override;

 private:
  TWindow* parent_;
};

// Depth-first search for the displayed default button and the displayed
// cancel button; a later find replaces an earlier one of the same kind; stops
// once both are found.
class FindDefault : public TWindowSpider {
 public:
  bool Visit(TWindow* window) override;
  TWindow* defaultButton = nullptr;
  TWindow* cancelButton = nullptr;

 private:
  bool foundDefault_ = false, foundCancel_ = false;
};

// Children first, then OnModalPopped of the child itself.
class TModalPoppedSpider : public TWindowSpider {
 public:
  bool Visit(TWindow* window) override;
};
