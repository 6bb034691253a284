#pragma once
// The display at start-up: the device at the game's size, the renderer, the
// image loaders, and the renderer installed as the window tree's drawing
// interface, and the thread that keeps a drawn cursor on the pointer.
// Shut-down takes them down again in reverse.
#include <memory>

class TCursorThread;
class TPlatform;
class TDisplay;
class TWindowManager;
class TRendererWindowRenderer;

class TEngineDisplay {
 public:
  // Opens the display at width x height (full screen or windowed) and
  // installs everything the event pump, the window tree and replays need.
  TEngineDisplay(TPlatform& platform, TWindowManager* windowManager, int width, int height, bool fullScreen);
  ~TEngineDisplay();
  TEngineDisplay(const TEngineDisplay&) = delete;
  TEngineDisplay& operator=(const TEngineDisplay&) = delete;

  TDisplay* Display() const { return display_.get(); }

 private:
  TPlatform& platform_;
  std::unique_ptr<TDisplay> display_;
  std::unique_ptr<TRendererWindowRenderer> windowRenderer_;
  std::unique_ptr<TCursorThread> cursorThread_;
};
