#pragma once
// The game window: a real SDL2 window, or a headless stand-in whose messages
// come only from Post (replays and tests).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/native_message.h"

namespace platform {

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  // Takes the next message without waiting; false when there is none.
  virtual bool PeekMessage(NativeMessage& out) = 0;
  // Waits until a message may be there, at most `ms` milliseconds.
  virtual void WaitForMessage(uint32_t ms) = 0;
  // Queues a message as if the system had sent it.
  virtual void Post(const NativeMessage& msg) = 0;

  virtual void SetTitle(const std::string& title) = 0;
  virtual std::string Title() const = 0;
  virtual void Show() = 0;
  virtual void Raise() = 0;
  virtual bool IsForeground() const = 0;
  virtual void SetClientSize(int width, int height) = 0;
  virtual void ClientSize(int& width, int& height) const = 0;
  virtual bool SetFullScreen(bool on) = 0;
  virtual bool IsFullScreen() const = 0;
  virtual bool SetClipboardText(const std::string& text) = 0;
  virtual std::string ClipboardText() = 0;
  virtual bool IsHeadless() const = 0;
  // Current pointer position in window pixels.
  virtual void MousePosition(int& x, int& y) const = 0;
  // Puts a host window around this one (X11 window id); false when the host
  // does not exist or cannot be used.
  virtual bool EmbedInto(uint64_t hostWindowId) = 0;
  // The system's id for the window (the X11 window id), 0 when it has none.
  virtual uint64_t NativeId() const = 0;
  // Whether a host window still exists.
  virtual bool HostWindowExists(uint64_t hostWindowId) const = 0;

  // Wakes the thread that reads messages: the handler runs on that thread
  // while it peeks or waits for messages. Wake may be called from any
  // thread; a wake that arrives before the last one was handled is merged
  // with it.
  virtual void Wake() = 0;
  // Set and cleared on the message thread.
  void SetWakeHandler(std::function<void()> handler) { wakeHandler_ = std::move(handler); }

 protected:
  void RunWakeHandler() {
    if (wakeHandler_) wakeHandler_();
  }

 private:
  std::function<void()> wakeHandler_;
};

// Opens the SDL2 video system and a window; null with `error` set on failure
// (for example when there is no display).
std::unique_ptr<NativeWindow> CreateSdlWindow(const std::string& title, int width, int height, std::string& error);
std::unique_ptr<NativeWindow> CreateHeadlessWindow(const std::string& title, int width, int height);

// Message boxes: SDL's when a display is there, else standard error.
void ShowMessageBox(const std::string& title, const std::string& text, bool headless);

}  // namespace platform
