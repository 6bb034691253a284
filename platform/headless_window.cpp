// A window with no display: messages come only from Post.
#include <atomic>
#include <deque>

#include "platform/native_window.h"
#include "platform/time.h"

namespace platform {
namespace {

// A NativeWindow with no display: messages come only from Post and are handed back in order by
// PeekMessage, while title, size, full screen and clipboard are simply stored and returned.
class HeadlessWindow : public NativeWindow {
 public:
  HeadlessWindow(const std::string& title, int w, int h) : title_(title), width_(w), height_(h) {}

  bool PeekMessage(NativeMessage& out) override {
    // Runs a pending wake handler before looking at the queue, so a Wake is honoured even when no
    // message is waiting.
    TakeWake();
    if (queue_.empty()) return false;
    out = queue_.front();
    queue_.pop_front();
    // Only these mouse kinds carry a position; recording it as each is taken keeps MousePosition
    // in step with what the caller has processed.
    if (out.kind == MsgKind::MouseMove || out.kind == MsgKind::LButtonDown || out.kind == MsgKind::LButtonUp ||
        out.kind == MsgKind::RButtonDown || out.kind == MsgKind::RButtonUp) {
      mouseX_ = out.x;
      mouseY_ = out.y;
    }
    return true;
  }
  void WaitForMessage(uint32_t ms) override {
    // Sleeps only when nothing is queued and no wake is pending.
    if (queue_.empty() && !woken_.load()) SleepMs(ms);
    TakeWake();
  }
  void Wake() override { woken_.store(true); }
  // queue_ is a plain deque with no lock, so Post and PeekMessage must not run at the same time.
  void Post(const NativeMessage& msg) override { queue_.push_back(msg); }
  void SetTitle(const std::string& title) override { title_ = title; }
  std::string Title() const override { return title_; }
  void Show() override {}
  void Raise() override {}
  bool IsForeground() const override { return true; }
  void SetClientSize(int w, int h) override {
    width_ = w;
    height_ = h;
  }
  void ClientSize(int& w, int& h) const override {
    w = width_;
    h = height_;
  }
  bool SetFullScreen(bool on) override {
    fullScreen_ = on;
    return true;
  }
  bool IsFullScreen() const override { return fullScreen_; }
  bool SetClipboardText(const std::string& text) override {
    clipboard_ = text;
    return true;
  }
  std::string ClipboardText() override { return clipboard_; }
  bool IsHeadless() const override { return true; }
  void MousePosition(int& x, int& y) const override {
    x = mouseX_;
    y = mouseY_;
  }
  // Without a display there is no host window to live in.
  bool EmbedInto(uint64_t) override { return false; }
  bool HostWindowExists(uint64_t) const override { return false; }
  uint64_t NativeId() const override { return 0; }

 private:
  void TakeWake() {
    // exchange reads and clears the flag in one step, so each Wake runs the handler once even
    // though both PeekMessage and WaitForMessage check it.
    if (woken_.exchange(false)) RunWakeHandler();
  }

  std::deque<NativeMessage> queue_;
  std::string title_;
  std::string clipboard_;
  int width_, height_;
  // Written by the message thread, read by any (the cursor refresh).
  std::atomic<int> mouseX_{0}, mouseY_{0};
  // Set by Wake and cleared by TakeWake; atomic so that the two may run on different threads.
  std::atomic<bool> woken_{false};
  bool fullScreen_ = false;
};

}  // namespace

std::unique_ptr<NativeWindow> CreateHeadlessWindow(const std::string& title, int width, int height) {
  return std::make_unique<HeadlessWindow>(title, width, height);
}

}  // namespace platform
