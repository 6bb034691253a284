// The window manager: the modal stack, routing, focus, hot keys, Enter and
// Escape, messages, deferred deletion and the drawing pace.
#include "app/settings.h"
#include "tests/ui/ui_fixture.h"

namespace {

class WindowManagerTest : public UiTestBase {
 protected:
  void SetUp() override {
    UiTestBase::SetUp();
    screen_ = Screen();
  }
  // Messages that fell through to the end of delivery are kept here by a
  // handler that takes every untargeted message.
  struct Catcher : TMessageHandler {
    // Answering true claims every message that reaches the handler; each is logged as "kind:name".
    bool HandleMessage(TMessage& m) override {
      seen.push_back(std::to_string(m.kind) + ":" + m.name);
      return true;
    }
    std::vector<std::string> seen;
  };
  TModalWindow* screen_ = nullptr;
};

// Pushing b pauses a's clock, so the 500 ms that pass afterwards fire no timer. After CloseModal
// the clock resumes from the frozen value, and 50 more ms give exactly one timer call.
TEST_F(WindowManagerTest, PushingPausesTheClockBelowUntilCloseModal) {
  TModalWindow* a = Push("a");
  ProbeWindow* w = Add(a, "anim", {0, 0, 10, 10});
  w->Animate(50, true, true, false);
  TModalWindow* b = Push("b");
  EXPECT_EQ(b->GetParent(), a);
  EXPECT_EQ(b->Width(), 800);  // a layer without a size takes its parent's
  EXPECT_TRUE(a->Clock().IsPaused());

  platform::AdvanceVirtualTime(500);
  Send(kEventIdle);
  EXPECT_EQ(w->timerCalls, 0);
  int32_t frozen = a->Clock().Now();

  manager_->CloseModal("b");
  EXPECT_EQ(manager_->TopModal(), a);
  EXPECT_FALSE(a->Clock().IsPaused());
  EXPECT_EQ(a->Clock().Now(), frozen);  // the paused time does not count
  platform::AdvanceVirtualTime(50);
  Send(kEventIdle);
  EXPECT_EQ(w->timerCalls, 1);
}

TEST_F(WindowManagerTest, CloseModalByIdentifierClosesThatLayerAndEveryOneAbove) {
  Catcher catcher;
  manager_->AddMessageHandler(&catcher);
  Push("a");
  TModalWindow* b = Push("b");
  std::string id = b->Identifier();
  // Identifiers are 8 characters long, so they can be told apart from layer names.
  EXPECT_EQ(id.size(), 8u);
  TModalWindow* c = Push("c");
  std::string cid = c->Identifier();
  Push("d");

  // Closing b by its identifier closes c and d above it too, leaving the screen and a.
  manager_->CloseModal(id);
  EXPECT_EQ(manager_->TopModal()->GetName(), "a");
  EXPECT_EQ(manager_->ModalStack().size(), 2u);
  // The layers are deleted at the next event; each says so.
  Send(kEventNone + 0);  // kEventNone returns before anything
  EXPECT_TRUE(catcher.seen.empty());
  Send(kEventIdle);
  EXPECT_EQ(manager_->PendingDeleteCount(), 0u);
  std::vector<std::string> closed;
  // Messages of kind 6 carry the identifier of a deleted layer; b, c and d give three of them.
  for (const std::string& s : catcher.seen)
    if (s.rfind("6:", 0) == 0) closed.push_back(s.substr(2));
  EXPECT_EQ(closed.size(), 3u);
  EXPECT_NE(std::find(closed.begin(), closed.end(), id), closed.end());
  EXPECT_NE(std::find(closed.begin(), closed.end(), cid), closed.end());

  // An unknown name or identifier closes nothing.
  manager_->CloseModal("no such layer");
  EXPECT_EQ(manager_->ModalStack().size(), 2u);
  manager_->RemoveMessageHandler(&catcher);
}

// Modifiers come out in the order shift, ctrl, alt, and the key is upper-cased; a leading "@" is
// kept, and an empty text stays empty.
TEST_F(WindowManagerTest, HotKeyNormalisation) {
  struct Case {
    const char* text;
    const char* normal;
  } cases[] = {
      {"Control-Shift-s", "shift-ctrl-S"}, {"x", "X"}, {"@q", "@Q"}, {"alt-ctrl-F", "ctrl-alt-F"},
      {"@", "@"},                          {"ctrl-@", "ctrl-@"},     {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeHotKey(c.text), c.normal) << c.text;
}

TEST_F(WindowManagerTest, HotKeysPressTheirButtonAndSwallowTheCharacter) {
  TModalWindow* layer = Push("dialog");
  FakeButton* save = Add<FakeButton>(layer, "save", {0, 0, 10, 10});
  FakeButton* quit = Add<FakeButton>(layer, "quit", {20, 0, 30, 10});
  quit->handleKeys = true;
  layer->RegisterHotKey("control-s", "save");
  layer->RegisterHotKey("@q", "quit");
  layer->RegisterHotKey("m", "missing");

  Send(kEventKeyDown, 0, 0, 'S', kModControl);
  EXPECT_EQ(save->presses, 1);
  Send(kEventKeyDown, 0, 0, 'S', 0);  // without control: not the hot key
  EXPECT_EQ(save->presses, 1);
  // The "@q" key fires on Q pressed with control and shift.
  Send(kEventKeyDown, 0, 0, 'Q', kModControl | kModShift);
  EXPECT_EQ(quit->presses, 1);
  // The character the key typed is dropped once.
  manager_->SetFocus(quit);
  // Only the first of the two characters is swallowed, since it is the one the hot key typed.
  Send(kEventWideChar, 0, 0, 'q');
  Send(kEventWideChar, 0, 0, 'q');
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "quit:char:113,0"), 1);

  manager_->SetFocus(layer);
  Send(kEventKeyDown, 0, 0, 'M', 0);
  // A hot key whose button does not exist logs an error instead of pressing anything.
  EXPECT_TRUE(Logged("ERROR: Hot key button not found. Button:'missing'")) << AllLog();
  // Registering an empty button name removes the hot key under its normalised form.
  layer->RegisterHotKey("control-s", "");
  EXPECT_EQ(layer->HotKeys().count("ctrl-S"), 0u);
}

// A control or alt combination types no character: the next key typed
// anywhere must still arrive whole.
TEST_F(WindowManagerTest, HotKeyThatTypesNoCharacterLeavesTheNextLetterAlone) {
  TModalWindow* layer = Push("dialog");
  FakeButton* save = Add<FakeButton>(layer, "save", {0, 0, 10, 10});
  ProbeWindow* edit = Add(layer, "edit", {20, 0, 30, 10});
  edit->handleKeys = true;
  layer->RegisterHotKey("ctrl-s", "save");

  // The control combination presses save without setting up a swallowed character, so the plain
  // 'a' typed afterwards reaches edit.
  Send(kEventKeyDown, 0, 0, 'S', kModControl);
  EXPECT_EQ(save->presses, 1);
  manager_->SetFocus(edit);
  Send(kEventKeyDown, 0, 0, 'A', 0);
  Send(kEventWideChar, 0, 0, 'a');
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "edit:char:97,0"), 1);
}

// Enter (13) calls DoPress on the visible default button and also sends the default-action
// message, which has an empty name, to the focus window. field declines that message, so it
// carries on to the catcher.
TEST_F(WindowManagerTest, EnterPressesTheDefaultButtonThenRoutesDefaultAction) {
  TModalWindow* layer = Push("dialog");
  ProbeWindow* field = Add(layer, "field", {0, 50, 100, 70});
  field->handleMessages = false;
  FakeButton* ok = Add<FakeButton>(layer, "ok", {0, 0, 10, 10});
  ok->isDefault = true;
  FakeButton* cancel = Add<FakeButton>(layer, "cancel", {20, 0, 30, 10});
  cancel->isCancel = true;
  manager_->SetFocus(field);
  Catcher catcher;
  manager_->AddMessageHandler(&catcher);

  Send(kEventWideChar, 0, 0, 13);
  EXPECT_EQ(ok->doPresses, 1);
  EXPECT_NE(std::find(events_.begin(), events_.end(), "field:msg:"), events_.end());

  // Switched off: only the message, from the focus window.
  events_.clear();
  ok->ClearFlags(kWindowVisible);
  Send(kEventWideChar, 0, 0, 13);
  EXPECT_EQ(ok->doPresses, 1);
  EXPECT_EQ(events_, (std::vector<std::string>{"field:char:13,0", "field:msg:"}));

  // A press that takes the button off the screen ends there.
  events_.clear();
  cancel->hideOnPress = true;
  // Escape (27) presses cancel, which hides itself, and then no message follows.
  Send(kEventWideChar, 0, 0, 27);
  EXPECT_EQ(cancel->doPresses, 1);
  EXPECT_EQ(events_, (std::vector<std::string>{"field:char:27,0"}));
  manager_->RemoveMessageHandler(&catcher);
}

TEST_F(WindowManagerTest, TrackingWindowGetsTheMouseUntilThePointerLeavesIt) {
  TModalWindow* layer = Push("dialog");
  ProbeWindow* first = Add(layer, "first", {0, 0, 100, 100});
  Add(layer, "second", {100, 0, 200, 100});
  manager_->Track(first);

  Send(kEventMouseMove, 50, 50);
  // Leaving first's area sends it a leave and takes it off the track list; the next move goes to
  // second with its own coordinates, 160 − 100 = 60.
  Send(kEventMouseMove, 150, 50);  // over "second": "first" leaves the list
  Send(kEventMouseMove, 160, 50);
  EXPECT_EQ(events_, (std::vector<std::string>{"first:move:50,50", "first:leave", "second:move:60,50"}));
  EXPECT_TRUE(manager_->TrackList().empty());
}

TEST_F(WindowManagerTest, MessageToADeletedWindowReachesTheFocusWindow) {
  TModalWindow* layer = Push("dialog");
  ProbeWindow* doomed = Add(layer, "doomed", {0, 0, 10, 10});
  ProbeWindow* focus = Add(layer, "focus", {20, 0, 30, 10});
  manager_->SetFocus(focus);
  events_.clear();
  // The message names doomed as its target, but doomed is queued for deletion before delivery, so
  // the message goes to the focus window instead.
  manager_->PostMessage(std::make_unique<TMessage>(kGeneric, "hello", doomed));
  manager_->QueueDelete(layer->RemoveChild(doomed));
  manager_->DeliverMessages();
  EXPECT_EQ(events_, (std::vector<std::string>{"focus:msg:hello"}));
}

TEST_F(WindowManagerTest, WindowRemovedDuringDispatchIsDeletedAtTheNextEvent) {
  TModalWindow* layer = Push("dialog");
  struct SelfDestroying : ProbeWindow {
    using ProbeWindow::ProbeWindow;
    bool OnMouseDown(TWindowPoint) override {
      // The window takes itself out of the tree during its own mouse handler, and the queue keeps
      // it alive until the next event.
      TWindowManager::Get()->QueueDelete(GetParent()->RemoveChild(this));
      name = GetName();  // still alive: the deletion waits
      return true;
    }
    ~SelfDestroying() override { ++*deaths; }
    std::string name;
    int* deaths = nullptr;
  };
  int deaths = 0;
  auto* w = Add<SelfDestroying>(layer, "self", {0, 0, 10, 10});
  w->deaths = &deaths;
  Send(kEventMouseDown, 5, 5);
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(w->name, "self");
  Send(kEventIdle);
  EXPECT_EQ(deaths, 1);
}

TEST_F(WindowManagerTest, LeftoverClicksAndKeysBecomePressAnyKeyMessages) {
  Push("dialog");
  Catcher catcher;
  manager_->AddMessageHandler(&catcher);
  Send(kEventMouseUp, 5, 5);
  Send(kEventKeyDown, 0, 0, 'Q');
  // With nothing in the layer to take them, the mouse up and the key become kind 4 messages named
  // "mouse:up" and "raw:Q".
  EXPECT_EQ(catcher.seen, (std::vector<std::string>{"4:mouse:up", "4:raw:Q"}));
  manager_->RemoveMessageHandler(&catcher);
}

TEST_F(WindowManagerTest, ClickGivesFocusToTheFirstFocusableWindowUpwards) {
  TModalWindow* layer = Push("dialog");
  ProbeWindow* panel = Add(layer, "panel", {0, 0, 100, 100});
  Add(panel, "label", {0, 0, 50, 50});
  // Neither label nor panel takes focus, so the search upwards stops at the layer.
  Send(kEventMouseDown, 10, 10);
  EXPECT_EQ(manager_->GetFocus(), layer);  // only the layer takes focus here
  panel->SetFlags(panel->GetFlags());
  struct Focusable : ProbeWindow {
    explicit Focusable(std::vector<std::string>* log) : ProbeWindow(log) { SetLowFlags(kWindowTakesFocus); }
  };
  Focusable* edit = Add<Focusable>(panel, "edit", {60, 60, 90, 90});
  Send(kEventMouseDown, 70, 70);
  EXPECT_EQ(manager_->GetFocus(), edit);
}

// The first idle draws a frame. After an Invalidate, 11 ms is too soon and 12 ms draws. In the
// background 100 ms is too soon and 200 ms draws. Without an Invalidate, even 1000 ms draws
// nothing.
TEST_F(WindowManagerTest, DrawingIsPacedByTheForeground) {
  Send(kEventIdle);
  int frames = manager_->FramesDrawn();
  EXPECT_EQ(frames, 1);
  manager_->Invalidate();
  platform::AdvanceVirtualTime(11);
  Send(kEventIdle);
  EXPECT_EQ(manager_->FramesDrawn(), 1);
  platform::AdvanceVirtualTime(1);
  Send(kEventIdle);
  EXPECT_EQ(manager_->FramesDrawn(), 2);

  foreground_ = false;
  manager_->Invalidate();
  platform::AdvanceVirtualTime(100);
  Send(kEventIdle);
  EXPECT_EQ(manager_->FramesDrawn(), 2);
  platform::AdvanceVirtualTime(100);
  Send(kEventIdle);
  EXPECT_EQ(manager_->FramesDrawn(), 3);
  // Nothing changed: no frame.
  platform::AdvanceVirtualTime(1000);
  Send(kEventIdle);
  EXPECT_EQ(manager_->FramesDrawn(), 3);
}

TEST_F(WindowManagerTest, OpaqueFullScreenLayerHidesTheLayersBelow) {
  Add(screen_, "under", {0, 0, 10, 10});
  TModalWindow* top = Push("top");
  ProbeWindow* cover = Add(top, "cover", {0, 0, 10, 10});
  cover->AddFlags(kWindowOpaque);
  Send(kEventIdle);
  EXPECT_EQ(renderer_.drawn, (std::vector<std::string>{"under", "cover"}));

  // A cover the size of the screen makes its layer opaque, so the layers below it are no longer
  // drawn.
  cover->SetSize(800, 600);
  EXPECT_TRUE(top->GetFlags() & kWindowOpaque);
  // The time advances so that the pacing allows another frame.
  platform::AdvanceVirtualTime(20);
  Send(kEventIdle);
  EXPECT_EQ(renderer_.drawn, (std::vector<std::string>{"cover"}));
}

TEST_F(WindowManagerTest, EmptyStackPostsQuitAndQuitNowQuits) {
  // kQuitNow causes one quit post. Popping the last layer leaves the stack empty, and the next
  // idle posts quit again.
  manager_->PostMessage(std::make_unique<TMessage>(kQuitNow, ""));
  Send(kEventIdle);
  EXPECT_EQ(manager_->QuitPosts(), 1);
  manager_->PopModal();
  Send(kEventIdle);
  EXPECT_EQ(manager_->QuitPosts(), 2);
}


TEST_F(WindowManagerTest, ClosingALayerGivesTheFocusBackToTheChildThatHadIt) {
  TModalWindow* a = Push("a");
  ProbeWindow* edit = Add(a, "edit", {0, 0, 10, 10});
  manager_->SetFocus(edit);
  Push("b");
  // Pushing b records which child of a held the focus.
  EXPECT_EQ(a->LastFocus(), edit);
  events_.clear();
  manager_->CloseModal("b");
  EXPECT_EQ(manager_->GetFocus(), edit);
  EXPECT_EQ(events_, (std::vector<std::string>{"edit:focus"}));
  // Keys now go to it.
  Send(kEventKeyDown, 0, 0, 'K');
  EXPECT_NE(std::find(events_.begin(), events_.end(), "edit:key:75,0"), events_.end());
}


TEST_F(WindowManagerTest, CaptureLossEndsTrackingAndOverlayMouseRoutesOverlaysFirst) {
  TModalWindow* layer = Push("dialog");
  ProbeWindow* tracked = Add(layer, "tracked", {0, 0, 100, 100});
  manager_->Track(tracked);
  // Losing the mouse capture sends a leave to each tracked window and empties the track list.
  Send(kEventCaptureLost, 5, 5);
  EXPECT_EQ(events_, (std::vector<std::string>{"tracked:leave"}));
  EXPECT_TRUE(manager_->TrackList().empty());

  ProbeWindow overlay(&events_);
  overlay.SetName("overlay");
  overlay.SetSize(50, 50);
  manager_->AddOverlay(&overlay);
  events_.clear();
  // The overlay covers (0, 0)–(50, 50), yet without overlaymouse the click still goes to the
  // layer's tracked window.
  Send(kEventMouseDown, 10, 10);  // without the setting the layer gets it
  EXPECT_EQ(events_, (std::vector<std::string>{"tracked:down:10,10"}));
  SetSetting("overlaymouse", "1");
  events_.clear();
  Send(kEventMouseDown, 10, 10);
  EXPECT_EQ(events_, (std::vector<std::string>{"overlay:down:10,10"}));
  SetSetting("overlaymouse", "0");
  manager_->RemoveOverlay(&overlay);
}

}  // namespace
