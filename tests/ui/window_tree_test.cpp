// The window tree: order, hit testing, bubbling, drawing, geometry, flags.
#include "tests/ui/ui_fixture.h"
#include "ui/layered_window.h"
#include "ui/window_anim.h"

namespace {

// Every test starts with a 400 x 300 'panel' at (10, 20) on the screen layer.
class WindowTreeTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    screen_ = Screen();
    panel_ = Add(screen_, "panel", {10, 20, 410, 320});
  }
  TModalWindow* screen_ = nullptr;
  ProbeWindow* panel_ = nullptr;
};

TEST_F(WindowTreeTest, LaterChildIsDrawnOnTopAndTakesTheClick) {
  Add(panel_, "a", {0, 0, 100, 100});
  Add(panel_, "b", {50, 50, 150, 150});
  Send(kEventIdle);
  // A parent is drawn before its children, and children are drawn in the order they were added.
  EXPECT_EQ(renderer_.drawn, (std::vector<std::string>{"panel", "a", "b"}));

  // Screen (85, 95) is (75, 75) in the panel and (25, 25) in 'b', the coordinate the event
  // reports.
  Send(kEventMouseDown, 10 + 75, 20 + 75);
  EXPECT_EQ(events_, (std::vector<std::string>{"b:down:25,25"}));
}

TEST_F(WindowTreeTest, UnhandledClickGoesToTheSiblingBelowElseToTheParent) {
  Add(panel_, "a", {0, 0, 100, 100});
  ProbeWindow* b = Add(panel_, "b", {50, 50, 150, 150});
  b->handleMouse = false;

  // 'b' refuses the click, so 'a' below it gets the click at its own (75, 75).
  Send(kEventMouseDown, 10 + 75, 20 + 75);  // over both
  EXPECT_EQ(events_, (std::vector<std::string>{"b:down:25,25", "a:down:75,75"}));

  events_.clear();
  Send(kEventMouseDown, 10 + 120, 20 + 120);  // over b only
  EXPECT_EQ(events_, (std::vector<std::string>{"b:down:70,70", "panel:down:120,120"}));
}

TEST_F(WindowTreeTest, ChildOfHiddenParentIsNeitherDrawnNorHit) {
  Add(panel_, "child", {0, 0, 50, 50});
  panel_->ClearFlags(kWindowVisible);
  Send(kEventIdle);
  EXPECT_TRUE(renderer_.drawn.empty());

  Send(kEventMouseDown, 20, 30);
  EXPECT_TRUE(events_.empty());
  // Asked directly, the hidden panel still answers its own hit test. The manager's hit falls
  // through to the screen.
  EXPECT_EQ(panel_->HitTest({5, 5}), panel_);
  EXPECT_EQ(manager_->HitWindow(), screen_);
}

TEST_F(WindowTreeTest, DrawingIsClippedToTheParent) {
  Add(panel_, "outside", {500, 0, 600, 50});  // beyond the panel's 400 width
  Add(panel_, "inside", {0, 0, 50, 50});
  Send(kEventIdle);
  EXPECT_EQ(renderer_.drawn, (std::vector<std::string>{"panel", "inside"}));
  // Origin and clip are restored after the tree.
  EXPECT_EQ(renderer_.origin, (TWindowPoint{0, 0}));
  EXPECT_EQ(renderer_.clip, (TWindowRect{0, 0, 800, 600}));
}

// FitToChildren takes the larger of the window's own size and the child's far edge. So 0,0,100,50
// with a child ending at 80,120 becomes 100 x 120, and a 0 x 0 window with a child ending at 60,70
// becomes 60 x 70.
TEST_F(WindowTreeTest, FitToChildrenGrowsButNeverShrinks) {
  struct Case {
    TWindowRect window, child;
    int w, h;
  } cases[] = {
      {{0, 0, 100, 50}, {0, 0, 80, 120}, 100, 120},
      {{0, 0, 100, 50}, {10, 10, 20, 20}, 100, 50},
      {{5, 5, 5, 5}, {30, 40, 60, 70}, 60, 70},
  };
  for (const Case& c : cases) {
    ProbeWindow* w = Add(screen_, "fit", c.window);
    Add(w, "c", c.child);
    w->FitToChildren();
    EXPECT_EQ(w->Width(), c.w);
    EXPECT_EQ(w->Height(), c.h);
  }
}

TEST_F(WindowTreeTest, SelectLayerShowsOnlyThatLayerAndMinusOneShowsLayerZero) {
  // Two layers. AddChild puts a child into the selected layer, which starts as layer 0.
  auto layered = std::make_unique<TLayeredWindow>(2);
  TLayeredWindow* lw = layered.get();
  screen_->AddChild(std::move(layered), true);
  TWindow* a = lw->AddChild(TWindow::Create(), true);
  lw->SelectLayer(1);
  TWindow* b = lw->AddChild(TWindow::Create(), true);
  EXPECT_FALSE(a->IsVisible());
  EXPECT_TRUE(b->IsVisible());

  lw->SelectLayer(-1);
  EXPECT_TRUE(a->IsVisible());
  EXPECT_FALSE(b->IsVisible());

  // Removing a child takes it out of its layer too.
  auto removed = lw->RemoveChild(a);
  lw->SelectLayer(0);
  EXPECT_TRUE(lw->Layer(0).empty());
}

TEST_F(WindowTreeTest, SetFlagsReplacesOnlyTheHighByte) {
  EXPECT_EQ(screen_->GetFlags() & 0xFF, kWindowModal | kWindowTakesFocus);
  screen_->SetFlags(0x1FF);
  // The low byte 0x03 is kept, and 0x1FF sets the high byte to 0x100, giving 0x103.
  EXPECT_EQ(screen_->GetFlags(), 0x103);
  panel_->SetFlags(0);
  // The panel's flags become 0 and it is hidden, so kWindowVisible lies above the low byte.
  EXPECT_FALSE(panel_->IsVisible());
  EXPECT_EQ(panel_->GetFlags(), 0);
}

TEST_F(WindowTreeTest, GeometryAndNames) {
  ProbeWindow* child = Add(panel_, "child", {5, 6, 25, 36});
  // The panel's offset is added: 5 + 10 = 15 and 6 + 20 = 26.
  EXPECT_EQ(child->GetScreenRect(), (TWindowRect{15, 26, 35, 56}));
  EXPECT_EQ(child->GetLocalRect(), (TWindowRect{0, 0, 20, 30}));
  EXPECT_EQ(child->LocalToScreen({1, 2}), (TWindowPoint{16, 28}));
  EXPECT_EQ(child->ScreenToLocal({16, 28}), (TWindowPoint{1, 2}));
  EXPECT_EQ(child->GetModal(), screen_);

  EXPECT_EQ(screen_->FindChild("child"), child);
  // The child is two levels below the screen, so depth 1 misses it and depth 2 finds it.
  EXPECT_EQ(screen_->FindChild("child", 1), nullptr);
  EXPECT_EQ(screen_->FindChild("child", 2), child);
  EXPECT_EQ(screen_->FindChild("nothing"), nullptr);
}

TEST_F(WindowTreeTest, RejectedChildIsNotAdded) {
  struct Refusing : TWindow {
    bool OnAdded() override { return false; }
  };
  // With checking on, a refused child gives nullptr and is dropped.
  EXPECT_EQ(panel_->AddChild(std::make_unique<Refusing>(), true), nullptr);
  EXPECT_TRUE(panel_->Children().empty());
  // Without checking the hook is not asked.
  EXPECT_NE(panel_->AddChild(std::make_unique<Refusing>(), false), nullptr);
}

TEST_F(WindowTreeTest, AnimationRunsOnTheLayerClockAndStopsWithTheWindow) {
  ProbeWindow* w = Add(panel_, "anim", {0, 0, 10, 10});
  // Sets a 100 ms timer that runs from the layer's task list.
  w->Animate(100, true, true, false);
  Send(kEventIdle);
  // No virtual time has passed, so the timer has not fired.
  EXPECT_EQ(w->timerCalls, 0);
  platform::AdvanceVirtualTime(100);
  Send(kEventIdle);
  EXPECT_EQ(w->timerCalls, 1);

  // The window goes first: its task forgets it and leaves the list.
  manager_->QueueDelete(panel_->RemoveChild(w));
  // The task stays on the list until its next tick finds the window gone.
  EXPECT_EQ(screen_->Tasks().Size(), 1u);
  platform::AdvanceVirtualTime(100);
  Send(kEventIdle);
  EXPECT_EQ(screen_->Tasks().Size(), 0u);
}

}  // namespace
