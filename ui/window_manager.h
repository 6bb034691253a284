#pragma once
// TWindowManager: the modal stack, event routing, focus, mouse tracking, the
// message queue, deferred deletion and the paced drawing of frames.
#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "app/platform_event.h"
#include "ui/window_geometry.h"

class TWindow;
class TModalWindow;
class TMessage;
class TWindowScript;

// Offered untargeted messages before the focus window.
class TMessageHandler {
 public:
  virtual ~TMessageHandler() = default;
  virtual bool HandleMessage(TMessage& message) = 0;
};

// Shows a window's tooltip when the mouse rests on it.
class TTooltipHandler {
 public:
  virtual ~TTooltipHandler() = default;
  virtual bool ShowTooltip(TWindow* window, TWindowPoint screenPoint) = 0;
};

class TWindowManager {
 public:
  TWindowManager();
  ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  // The one manager, or null.
  static TWindowManager* Get();

  // Modal stack.
  void SetScreen(std::unique_ptr<TModalWindow> screen, int width = 800, int height = 600);
  TModalWindow* GetScreen() const { return screen_; }
  void PushModal(std::unique_ptr<TModalWindow> layer);
  void PopModal();
  // Closes the layer named (or identified) so, and every layer above it.
  void CloseModal(const std::string& nameOrId);
  TModalWindow* TopModal() const { return stack_.empty() ? nullptr : stack_.front(); }
  const std::deque<TModalWindow*>& ModalStack() const { return stack_; }
  // Pops every layer, deletes every window and drops queued messages.
  void Shutdown();

  void Invalidate() { redrawNeeded_ = true; }
  bool RedrawNeeded() const { return redrawNeeded_; }

  // A tracked window gets the mouse events until the pointer leaves it;
  // with `holdOutside` (a drag in progress) it keeps getting them, and the
  // release, outside its rectangle too, until it is tracked again without
  // it or untracked.
  void Track(TWindow* window, bool holdOutside = false);
  void Untrack(TWindow* window);
  const std::list<TWindow*>& TrackList() const { return trackList_; }

  void QueueDelete(std::unique_ptr<TWindow> window);
  size_t PendingDeleteCount() const { return pendingDeletes_.size(); }
  // Drops every reference to a window that is being destroyed.
  void ForgetWindow(TWindow* window);

  void PostMessage(std::unique_ptr<TMessage> message);
  // Delivers at once, starting at `window` (delivery steps 3-5).
  void RouteMessage(TWindow* window, std::unique_ptr<TMessage> message);
  void DeliverMessages();
  size_t QueuedMessageCount() const { return queue_.size(); }

  void HandlePlatformEvent(const TPlatformEvent& event);
  void Draw();

  void AddMessageHandler(TMessageHandler* handler) { handlers_.push_back(handler); }
  void RemoveMessageHandler(TMessageHandler* handler);
  void SetTooltipHandler(TTooltipHandler* handler) { tooltip_ = handler; }
  bool ShowTooltip(TWindow* window, TWindowPoint screenPoint);
  void AddOverlay(TWindow* window) { overlays_.push_back(window); }
  void RemoveOverlay(TWindow* window);

  void SetFocus(TWindow* window);
  // Moves the focus without telling the window (it is told by the caller).
  void RecordFocus(TWindow* window) { focus_ = window; }
  TWindow* GetFocus() const { return focus_; }
  TWindow* HitWindow() const { return hitWindow_; }

  void SetTopModalOnly(bool on) { topModalOnly_ = on; }
  void SetDrawingSuspended(bool on) { drawingSuspended_ = on; }
  bool DrawingSuspended() const { return drawingSuspended_; }
  void SetInputBlocked(bool on) { inputBlocked_ = on; }
  bool InputBlocked() const { return inputBlocked_; }
  void SetDebugHighlight(bool on) { debugHighlight_ = on; }

  // The window-script system (not owned).
  void SetScript(TWindowScript* script);
  TWindowScript* Script() const { return script_; }

  // Whether the game window counts as in the foreground for the drawing
  // pace; by default the platform answers (foreground, embedded or "-pq=").
  void SetForegroundQuery(std::function<bool()> query) { foreground_ = std::move(query); }
  // How often a platform quit was posted (the platform is told each time).
  int QuitPosts() const { return quitPosts_; }
  int FramesDrawn() const { return framesDrawn_; }

 private:
  void PostQuit();
  void DeletePending();
  void RouteMouse(const TPlatformEvent& event);
  void TellScriptTop();
  bool IsForeground() const;

  TModalWindow* screen_ = nullptr;
  // Layers pushed on an empty stack (the screen root first).
  std::vector<std::unique_ptr<TModalWindow>> roots_;
  int32_t lastDrawTime_ = 0;
  bool drawnOnce_ = false;
  std::deque<TModalWindow*> stack_;  // front is the top
  std::vector<std::unique_ptr<TWindow>> pendingDeletes_;
  std::vector<TWindow*> overlays_;
  // Read by the cursor refresh thread.
  std::atomic<bool> drawingSuspended_{false};
  bool inputBlocked_ = false;
  bool topModalOnly_ = false;
  bool redrawNeeded_ = true;
  bool debugHighlight_ = false;
  TWindow* hitWindow_ = nullptr;
  std::list<TWindow*> trackList_;
  TWindow* heldOutside_ = nullptr;  // tracked even outside its rectangle
  TWindow* focus_ = nullptr;
  TWindowScript* script_ = nullptr;
  std::deque<std::unique_ptr<TMessage>> queue_;
  std::vector<TMessageHandler*> handlers_;
  TTooltipHandler* tooltip_ = nullptr;
  bool stackChanged_ = false;
  std::function<bool()> foreground_;
  int quitPosts_ = 0;
  int framesDrawn_ = 0;
};
