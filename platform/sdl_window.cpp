// The game window on SDL2. SDL events become the Windows-shaped messages the
// event pump expects (virtual-key codes, UTF-16 characters).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
// Xlib defines macros that clash with ordinary names.
#undef None
#undef Bool

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/native_window.h"
#include "platform/sdl_window_access.h"
#include "platform/time.h"
#include "platform/utf16.h"

namespace platform {
namespace {

// Turns an SDL keycode into a vk value and sets extended for the right-hand and navigation-block
// variants. It returns 0 for any key it does not handle, and Translate then drops that key's
// event. Letters, digits and F1 to F12 are offsets into contiguous ranges, so SDLK_c gives 'A' +
// 2.
int MapKey(SDL_Keycode key, bool& extended) {
  extended = false;
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return vk::kF1 + (key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE: return vk::kBack;
    case SDLK_TAB: return vk::kTab;
    case SDLK_RETURN: return vk::kReturn;
    // Keypad Enter shares kReturn with the main Enter key. Only extended tells them apart.
    case SDLK_KP_ENTER: extended = true; return vk::kReturn;
    case SDLK_ESCAPE: return vk::kEscape;
    case SDLK_SPACE: return vk::kSpace;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return vk::kShift;
    case SDLK_LCTRL: return vk::kControl;
    case SDLK_RCTRL: extended = true; return vk::kControl;
    case SDLK_LALT: return vk::kMenu;
    case SDLK_RALT: extended = true; return vk::kMenu;
    case SDLK_PAUSE: return vk::kPause;
    case SDLK_CAPSLOCK: return vk::kCapital;
    case SDLK_PAGEUP: extended = true; return vk::kPrior;
    case SDLK_PAGEDOWN: extended = true; return vk::kNext;
    case SDLK_END: extended = true; return vk::kEnd;
    case SDLK_HOME: extended = true; return vk::kHome;
    case SDLK_LEFT: extended = true; return vk::kLeft;
    case SDLK_UP: extended = true; return vk::kUp;
    case SDLK_RIGHT: extended = true; return vk::kRight;
    case SDLK_DOWN: extended = true; return vk::kDown;
    case SDLK_INSERT: extended = true; return vk::kInsert;
    case SDLK_DELETE: extended = true; return vk::kDelete;
    case SDLK_KP_0: case SDLK_KP_1: case SDLK_KP_2: case SDLK_KP_3: case SDLK_KP_4:
    case SDLK_KP_5: case SDLK_KP_6: case SDLK_KP_7: case SDLK_KP_8: case SDLK_KP_9:
      // SDLK_KP_0 is taken on its own, and 1 to 9 count from SDLK_KP_1, so SDLK_KP_7 gives
      // kNumpad0 + 7.
      return vk::kNumpad0 + (key == SDLK_KP_0 ? 0 : key - SDLK_KP_1 + 1);
    case SDLK_KP_MULTIPLY: return vk::kMultiply;
    case SDLK_KP_PLUS: return vk::kAdd;
    case SDLK_KP_MINUS: return vk::kSubtract;
    case SDLK_KP_PERIOD: return vk::kDecimal;
    case SDLK_KP_DIVIDE: extended = true; return vk::kDivide;
    case SDLK_KP_COMMA: return vk::kSeparator;
    case SDLK_SEMICOLON: return vk::kOem1;
    case SDLK_EQUALS: return vk::kOemPlus;
    case SDLK_COMMA: return vk::kOemComma;
    case SDLK_MINUS: return vk::kOemMinus;
    case SDLK_PERIOD: return vk::kOemPeriod;
    case SDLK_SLASH: return vk::kOem2;
    case SDLK_BACKQUOTE: return vk::kOem3;
    case SDLK_LEFTBRACKET: return vk::kOem4;
    case SDLK_BACKSLASH: return vk::kOem5;
    case SDLK_RIGHTBRACKET: return vk::kOem6;
    case SDLK_QUOTE: return vk::kOem7;
    default: return 0;
  }
}


// A NativeWindow backed by one SDL window. Translate turns SDL events into NativeMessage values in
// queue_, and PeekMessage hands them out first in, first out. Post appends the caller's own
// messages to the same queue. Other threads may call Wake and MousePosition, both of which touch
// only atomics or SDL's event queue.
class SdlWindow : public NativeWindow {
 public:
  // Takes ownership of w. SDL_RegisterEvents reserves one user event type for Wake and returns
  // (Uint32)-1 when none is left. Wake and Translate check for that value.
  SdlWindow(SDL_Window* w) : window_(w), wakeEvent_(SDL_RegisterEvents(1)) {}
  // Releases the video subsystem reference taken in CreateSdlWindow, so each window balances one
  // SDL_InitSubSystem call.
  ~SdlWindow() override {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Polls SDL only while the queue is empty. One event can queue nothing (an unknown key, a wake)
  // or several messages (key down plus Char), so it keeps polling until a message appears or SDL
  // runs dry. It never blocks.
  bool PeekMessage(NativeMessage& out) override {
    while (queue_.empty()) {
      SDL_Event e;
      if (!SDL_PollEvent(&e)) return false;
      Translate(e);
    }
    out = queue_.front();
    queue_.pop_front();
    return true;
  }

  // Waits for at most one SDL event and queues its messages without returning them, so the caller
  // reads them through PeekMessage afterwards. It returns at once when messages are already
  // waiting.
  void WaitForMessage(uint32_t ms) override {
    if (!queue_.empty()) return;
    SDL_Event e;
    if (IsVirtualTime()) {
      // Replays run on the virtual clock: the wait moves that clock on.
      SleepMs(ms);
      // Under virtual time the sleep only advances the clock, so this takes at most one event that
      // is already pending.
      if (SDL_PollEvent(&e)) Translate(e);
      return;
    }
    if (SDL_WaitEventTimeout(&e, static_cast<int>(ms))) Translate(e);
  }

  void Post(const NativeMessage& msg) override { queue_.push_back(msg); }
  void SetTitle(const std::string& title) override { SDL_SetWindowTitle(window_, title.c_str()); }
  std::string Title() const override { return SDL_GetWindowTitle(window_); }
  void Show() override { SDL_ShowWindow(window_); }
  // Restoring first brings a minimized window back before it is raised.
  void Raise() override {
    SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
  }
  bool IsForeground() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }
  void SetClientSize(int w, int h) override { SDL_SetWindowSize(window_, w, h); }
  void ClientSize(int& w, int& h) const override { SDL_GetWindowSize(window_, &w, &h); }
  // Desktop fullscreen keeps the current display mode. SDL returns 0 on success.
  bool SetFullScreen(bool on) override {
    return SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
  }
  bool IsFullScreen() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }
  bool SetClipboardText(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }
  // SDL's string has to be freed with SDL_free, so it is copied first. A null result becomes an
  // empty string.
  std::string ClipboardText() override {
    char* t = SDL_GetClipboardText();
    std::string s = t ? t : "";
    SDL_free(t);
    return s;
  }
  bool IsHeadless() const override { return false; }
  // Returns the position from the last motion or button event rather than asking SDL, which is
  // what lets other threads read it.
  void MousePosition(int& x, int& y) const override {
    x = mouseX_;
    y = mouseY_;
  }

  // Works only under X11. It moves the SDL window's X window into the host window at (0, 0) and
  // maps it, and returns false for host 0, any other backend, or an id that names no window.
  bool EmbedInto(uint64_t host) override {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo requires info.version to be filled in first.
    SDL_VERSION(&info.version);
    if (!host || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* dpy = info.info.x11.display;
    XWindowAttributes attrs;
    if (!HostExists(dpy, host, &attrs)) return false;
    XReparentWindow(dpy, info.info.x11.window, static_cast<::Window>(host), 0, 0);
    XMapWindow(dpy, info.info.x11.window);
    XFlush(dpy);
    return true;
  }

  bool HostWindowExists(uint64_t host) const override {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!host || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attrs;
    return HostExists(info.info.x11.display, host, &attrs);
  }

  // Returns the X window id, or 0 when the backend is not X11.
  uint64_t NativeId() const override {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<uint64_t>(info.info.x11.window);
  }

  SDL_Window* window() const { return window_; }

  // Wakes a thread blocked in WaitForMessage by pushing the reserved event. wakePending_ folds
  // repeated calls into one event until Translate clears the flag: three Wakes before the message
  // thread runs push one event. A failed push clears the flag so a later Wake can try again.
  void Wake() override {
    if (wakeEvent_ == Uint32(-1) || wakePending_.exchange(true)) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = wakeEvent_;
    // SDL's event queue takes pushes from any thread.
    if (SDL_PushEvent(&e) != 1) wakePending_.store(false);
  }

 private:
  // Installed only around HostExists, so that a bad window id does not reach Xlib's default error
  // handler, which ends the process.
  static int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }
  // XSync makes any error for the request arrive while IgnoreXErrors is still installed, before
  // the old handler is put back. A status of 0 means there is no such window.
  static bool HostExists(Display* dpy, uint64_t host, XWindowAttributes* attrs) {
    auto old = XSetErrorHandler(&IgnoreXErrors);
    Status ok = XGetWindowAttributes(dpy, static_cast<::Window>(host), attrs);
    XSync(dpy, False);
    XSetErrorHandler(old);
    return ok != 0;
  }

  // Reads SDL's modifier state at translation time, not the state carried in the event. Each mask
  // covers both the left and right keys.
  void Mods(NativeMessage& m) {
    SDL_Keymod mod = SDL_GetModState();
    m.shift = (mod & KMOD_SHIFT) != 0;
    m.ctrl = (mod & KMOD_CTRL) != 0;
    m.alt = (mod & KMOD_ALT) != 0;
  }

  // Fills in the last known mouse position and the modifiers. Callers that need extra fields set
  // them on queue_.back() straight afterwards.
  void Push(MsgKind kind) {
    NativeMessage m;
    m.kind = kind;
    m.x = mouseX_;
    m.y = mouseY_;
    Mods(m);
    queue_.push_back(m);
  }

  // Turns one SDL event into zero or more queued messages and drops any type it does not handle.
  // The -1 guard stops a failed registration from matching any event.
  void Translate(const SDL_Event& e) {
    if (e.type == wakeEvent_ && wakeEvent_ != Uint32(-1)) {
      // The flag is cleared before the handler runs, so a Wake issued during the handler pushes a
      // new event instead of being swallowed.
      wakePending_.store(false);
      RunWakeHandler();
      return;
    }
    switch (e.type) {
      case SDL_QUIT: Push(MsgKind::Close); break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: Push(MsgKind::Close); break;
          case SDL_WINDOWEVENT_EXPOSED: Push(MsgKind::Paint); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: {
            int x, y;
            Uint32 buttons = SDL_GetMouseState(&x, &y);
            // A button held while focus arrives: the window is being
            // activated by that click.
            if (buttons) Push(MsgKind::MouseActivate);
            // Built by hand rather than through Push, so the position and modifiers are not filled
            // in.
            NativeMessage m;
            m.kind = MsgKind::ActivateApp;
            m.active = true;
            queue_.push_back(m);
            break;
          }
          case SDL_WINDOWEVENT_FOCUS_LOST: {
            NativeMessage m;
            m.kind = MsgKind::ActivateApp;
            m.active = false;
            queue_.push_back(m);
            break;
          }
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_RESTORED: {
            NativeMessage m;
            m.kind = MsgKind::Minimize;
            // One kind serves both events: active is true for restore and false for minimize.
            m.active = e.window.event == SDL_WINDOWEVENT_RESTORED;
            queue_.push_back(m);
            break;
          }
          case SDL_WINDOWEVENT_LEAVE: Push(MsgKind::MouseLeave); break;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        NativeMessage m;
        m.kind = e.type == SDL_KEYDOWN ? MsgKind::KeyDown : MsgKind::KeyUp;
        // Key down and key up for a key that MapKey does not handle are both dropped.
        m.vk = MapKey(e.key.keysym.sym, m.extended);
        if (!m.vk) break;
        Mods(m);
        queue_.push_back(m);
        // The control characters that text input does not report.
        if (e.type == SDL_KEYDOWN && !m.alt &&
            (m.vk == vk::kBack || m.vk == vk::kReturn || m.vk == vk::kEscape || m.vk == vk::kTab)) {
          // The Char carries the vk value itself as its character code. Holding Alt suppresses it.
          NativeMessage c;
          c.kind = MsgKind::Char;
          c.charCode = static_cast<uint32_t>(m.vk);
          queue_.push_back(c);
        }
        break;
      }
      case SDL_TEXTINPUT: {
        // Each UTF-16 unit becomes its own Char, so a character above U+FFFF arrives as two Chars,
        // high surrogate first.
        for (uint32_t u : Utf8ToUtf16Units(e.text.text)) {
          NativeMessage c;
          c.kind = MsgKind::Char;
          c.charCode = u;
          queue_.push_back(c);
        }
        break;
      }
      case SDL_MOUSEMOTION:
        // The position is stored before Push, so the message carries the new coordinates.
        mouseX_ = e.motion.x;
        mouseY_ = e.motion.y;
        Push(MsgKind::MouseMove);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        mouseX_ = e.button.x;
        mouseY_ = e.button.y;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        switch (e.button.button) {
          case SDL_BUTTON_LEFT: Push(down ? MsgKind::LButtonDown : MsgKind::LButtonUp); break;
          case SDL_BUTTON_RIGHT: Push(down ? MsgKind::RButtonDown : MsgKind::RButtonUp); break;
          case SDL_BUTTON_MIDDLE: Push(down ? MsgKind::MButtonDown : MsgKind::MButtonUp); break;
          // Only presses of the side buttons are reported, with xbutton set to 1 or 2. Their
          // releases, and any other button, produce no message.
          case SDL_BUTTON_X1:
          case SDL_BUTTON_X2:
            if (down) {
              Push(MsgKind::XButtonDown);
              queue_.back().xbutton = e.button.button == SDL_BUTTON_X1 ? 1 : 2;
            }
            break;
        }
        break;
      }
      case SDL_MOUSEWHEEL:
        Push(MsgKind::Wheel);
        // Negating flipped events makes the sign follow the physical wheel: y = 1 on a flipped
        // device gives -1.
        queue_.back().wheel = e.wheel.y * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
        break;
      default: break;
    }
  }

  SDL_Window* window_;
  std::deque<NativeMessage> queue_;
  // Written by the message thread, read by any (the cursor refresh).
  std::atomic<int> mouseX_{0}, mouseY_{0};
  Uint32 wakeEvent_;
  std::atomic<bool> wakePending_{false};
};

}  // namespace

// On each failure it sets error, releases the video subsystem and returns null. On success the
// window is shown at (0, 0) and text input is on.
std::unique_ptr<NativeWindow> CreateSdlWindow(const std::string& title, int width, int height, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // SDL falls back to drivers that show nothing when there is no display;
  // a player would see no window at all, so only take them when asked to.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* wanted = getenv("SDL_VIDEODRIVER");
  // Driver "dummy" with SDL_VIDEODRIVER unset is rejected. With SDL_VIDEODRIVER=dummy it is
  // accepted.
  if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0) &&
      !(wanted && strcmp(wanted, driver) == 0)) {
    error = "no display is available (DISPLAY and WAYLAND_DISPLAY are not set)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_Window* w = SDL_CreateWindow(title.c_str(), 0, 0, width, height, SDL_WINDOW_SHOWN);
  if (!w) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Without text input SDL sends no SDL_TEXTINPUT, and the only Chars left would be the four
  // control keys that Translate adds.
  SDL_StartTextInput();
  return std::make_unique<SdlWindow>(w);
}

SDL_Window* SdlWindowOf(NativeWindow* window) {
  // Null for any NativeWindow that is not an SdlWindow.
  auto* sdl = dynamic_cast<SdlWindow*>(window);
  return sdl ? sdl->window() : nullptr;
}

void ShowMessageBox(const std::string& title, const std::string& text, bool headless) {
  // Prints to stderr when headless, or when SDL cannot show the box (any nonzero result).
  if (headless || SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) != 0) {
    fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  }
}

}  // namespace platform
