#pragma once
// TModalWindow: one layer of the modal stack. It owns the task list and the
// clock of everything in it, remembers its focused child, maps hot keys to
// buttons and turns Enter and Escape into button presses.
#include <map>
#include <set>
#include <string>

#include "app/clock.h"
#include "app/task_list.h"
#include "ui/window.h"

class TModalWindow : public TWindow {
 public:
  TModalWindow();
  ~TModalWindow() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TModalWindow"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TModalWindow::Create || TWindow::IsKindOf(id); }

  bool OnAdded() override;
  void PostInit(const TWindowStyle& style) override;
  bool OnKeyDown(int key, int modifiers) override;
  bool OnChar(unsigned char c) override;
  bool OnMessage(TMessage& message) override;
  void OnGainFocus(TWindow* previous) override;

  // The serial number as "%8x".
  std::string Identifier() const;
  TTaskList& Tasks() { return tasks_; }
  TClock& Clock() { return clock_; }

  // An empty button name removes the key.
  void RegisterHotKey(const std::string& keyText, const std::string& buttonName);
  const std::map<std::string, std::string>& HotKeys() const { return hotKeys_; }

  TWindow* LastFocus() const { return lastFocus_; }
  void SetLastFocus(TWindow* w) { lastFocus_ = w; }
  // A descendant covers (or stops covering) the whole screen.
  void SetCovering(TWindow* w, bool covers);
  // The window is going away: drop every reference to it.
  void Forget(TWindow* w);

 private:
  TTaskList tasks_;
  TWindow* lastFocus_ = nullptr;
  std::set<TWindow*> covering_;
  TClock clock_;
  std::map<std::string, std::string> hotKeys_;
};

// Lower-cases, then builds "@" or "shift-"/"ctrl-"/"alt-" and the last
// character in upper case: "Control-Shift-s" -> "shift-ctrl-S".
std::string NormalizeHotKey(const std::string& keyText);
