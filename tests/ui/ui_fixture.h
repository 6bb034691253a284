/*
 * Window tests are built on UiTestBase, which gives each test a fresh TWindowManager on the
 * virtual clock together with a RecordingRenderer and an asset manager. SetUp installs these
 * globals before the manager is created, and TearDown destroys the manager before uninstalling
 * them. Screen, Push and Add build the modal stack and its windows, and each ProbeWindow or
 * FakeButton gets a pointer to events_. Send packs one TPlatformEvent and passes it straight to
 * HandlePlatformEvent. Tests then compare events_, renderer_.drawn and the manager's counters with
 * the expected strings and numbers.
 */
#pragma once
// Shared set-up for window tests: a window manager on the virtual clock, a
// renderer that records what was drawn, windows that record their events,
// a button stand-in, and the log lines of each test.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "../common/log_and_files.h"
#include "app/log.h"
#include "app/platform_time.h"
#include "platform/time.h"
#include "res/asset_manager.h"
#include "res/file_system.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/pressable.h"
#include "ui/window.h"
#include "ui/window_manager.h"
#include "ui/window_renderer.h"

// Every drawn window's name, in drawing order; clip and origin as a stack.
class RecordingRenderer : public TWindowRenderer {
 public:
  bool IsReady() override { return ready; }
  // drawn is emptied at the start of every frame, so after a frame it holds only that frame's
  // windows; canBegin lets a test make the frame fail to begin.
  bool BeginFrame() override {
    drawn.clear();
    ++frames;
    return canBegin;
  }
  void EndFrame() override {}
  TWindowRect GetClipRect() override { return clip; }
  void SetClipRect(const TWindowRect& r) override { clip = r; }
  TWindowPoint GetOrigin() override { return origin; }
  void SetOrigin(TWindowPoint p) override { origin = p; }
  void FillRect(const TWindowRect& r, float, float, float, float) override { fills.push_back(r); }

  bool ready = true;
  bool canBegin = true;
  int frames = 0;
  TWindowRect clip{0, 0, 800, 600};
  TWindowPoint origin;
  std::vector<std::string> drawn;
  std::vector<TWindowRect> fills;
};

// A window that records what reached it and answers as told.
class ProbeWindow : public TWindow {
 public:
  explicit ProbeWindow(std::vector<std::string>* log = nullptr) : log_(log) {}
  void Draw() override {
    // Only a RecordingRenderer records the window; under any other renderer Draw does nothing.
    if (auto* r = dynamic_cast<RecordingRenderer*>(GetWindowRenderer())) r->drawn.push_back(GetName());
  }
  // The three mouse handlers share handleMouse, so a test decides with one flag whether this
  // window takes the mouse.
  bool OnMouseDown(TWindowPoint p) override { return Note("down", p, handleMouse); }
  bool OnMouseUp(TWindowPoint p) override { return Note("up", p, handleMouse); }
  bool OnMouseMove(TWindowPoint p) override { return Note("move", p, handleMouse); }
  bool OnMouseLeave() override {
    if (log_) log_->push_back(GetName() + ":leave");
    return true;
  }
  // The key code, or the character in OnChar, is logged in the x slot with y = 0, so 'K' appears
  // as "key:75,0".
  bool OnKeyDown(int key, int) override { return Note("key", {key, 0}, handleKeys); }
  bool OnChar(unsigned char c) override { return Note("char", {c, 0}, handleKeys); }
  bool OnMessage(TMessage& m) override {
    if (log_) log_->push_back(GetName() + ":msg:" + m.name);
    return handleMessages;
  }
  bool OnTimer() override {
    ++timerCalls;
    return true;
  }
  void OnGainFocus(TWindow*) override {
    if (log_) log_->push_back(GetName() + ":focus");
  }

  bool handleMouse = true;
  bool handleKeys = false;
  bool handleMessages = true;
  int timerCalls = 0;

 private:
  // Each line has the form "name:what:x,y", and tests compare it with exact strings such as
  // "first:move:50,50"; nothing is logged when no log was given.
  bool Note(const char* what, TWindowPoint p, bool answer) {
    if (log_) log_->push_back(GetName() + ":" + what + ":" + std::to_string(p.x) + "," + std::to_string(p.y));
    return answer;
  }
  std::vector<std::string>* log_;
};

// Stands in for a button: records presses; DoPress may hide the button.
class FakeButton : public ProbeWindow, public TPressable {
 public:
  using ProbeWindow::ProbeWindow;
  bool Press() override {
    ++presses;
    return true;
  }
  // When hideOnPress is set, the button clears its own visible flag and answers true; otherwise it
  // answers false and stays shown.
  bool DoPress() override {
    ++doPresses;
    if (hideOnPress) ClearFlags(kWindowVisible);
    return hideOnPress;
  }
  bool IsDefaultButton() const override { return isDefault; }
  bool IsCancelButton() const override { return isCancel; }

  int presses = 0, doPresses = 0;
  bool isDefault = false, isCancel = false, hideOnPress = false;
};

class UiTestBase : public ::testing::Test, protected LogAndMemoryFiles {
 protected:
  // Virtual time must be switched on and set before SetPlatformTimeBase reads TimeGetTime, so
  // every test starts from the same base of 100000.
  void SetUp() override {
    platform::UseVirtualTime(true);
    platform::SetVirtualTime(100000);
    SetPlatformTimeBase(platform::TimeGetTime());
    SetAssetManager(&assets_);
    SetWindowRenderer(&renderer_);
    // The manager is created only after the renderer and asset manager are installed, and its
    // foreground query reads foreground_ each time it is asked, so a test can switch the window to
    // the background midway.
    manager_ = std::make_unique<TWindowManager>();
    manager_->SetForegroundQuery([this] { return foreground_; });
    SetSwallowNextChar(false);
  }
  // The manager and its windows are destroyed first, while the renderer and asset manager are
  // still installed.
  void TearDown() override {
    manager_.reset();
    SetWindowRenderer(nullptr);
    SetAssetManager(nullptr);
    platform::UseVirtualTime(false);
  }

  // A screen root of 800 x 600 at the bottom of the stack.
  TModalWindow* Screen() {
    auto screen = std::make_unique<TModalWindow>();
    screen->SetName("screen");
    TModalWindow* raw = screen.get();
    manager_->SetScreen(std::move(screen));
    return raw;
  }
  TModalWindow* Push(const std::string& name, int w = 0, int h = 0) {
    auto layer = std::make_unique<TModalWindow>();
    layer->SetName(name);
    // With w = 0 no size is set, and such a layer takes its parent's size (800 wide under the
    // screen).
    if (w) layer->SetSize(w, h);
    TModalWindow* raw = layer.get();
    manager_->PushModal(std::move(layer));
    return raw;
  }
  template <class W = ProbeWindow>
  W* Add(TWindow* parent, const std::string& name, TWindowRect r) {
    // Every W used here must be constructible from a std::vector<std::string>* so that it logs
    // into events_.
    auto w = std::make_unique<W>(&events_);
    w->SetName(name);
    w->MoveTo(r.left, r.top);
    w->SetSize(r.Width(), r.Height());
    // AddChild returns a TWindow*, and the cast back to W is valid because the window was created
    // as W just above.
    return static_cast<W*>(parent->AddChild(std::move(w), true));
  }
  void Send(int type, int x = 0, int y = 0, int code = 0, int mods = 0) {
    TPlatformEvent e;
    e.type = type;
    // Coordinates are narrowed to 16 bits; the values used in these tests fit easily.
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    e.code = code;
    e.modifiers = mods;
    manager_->HandlePlatformEvent(e);
  }

  TAssetManager assets_;
  RecordingRenderer renderer_;
  std::unique_ptr<TWindowManager> manager_;
  std::vector<std::string> events_;
  bool foreground_ = true;
};
