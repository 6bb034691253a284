// GetNextEvent: turns window messages into the game's events, and ticks the
// engine-wide tasks when there is nothing to do.
#include "app/game_state.h"
#include "app/key_map.h"
#include "app/platform.h"
#include "app/platform_data.h"
#include "app/platform_time.h"
#include "app/replay.h"
#include "app/settings.h"
#include "platform/native_window.h"
#include "platform/single_instance.h"
#include "platform/time.h"

namespace {

// Window after a click activates the window during which its buttons are ignored, compared against
// differences of Time().
constexpr uint32_t kClickSuppressMs = 400;

TPlatformEvent Event(int type, int code = 0) {
  TPlatformEvent e;
  e.type = type;
  e.code = code;
  return e;
}

// An unset hook yields the fallback. This makes a missing display hook count as healthy and not
// lost, and missing input hooks count as not blocked and not suspended.
bool Call(const std::function<bool()>& hook, bool fallback) { return hook ? hook() : fallback; }

}  // namespace

// Only a real change notifies the hook and queues an activation event. Going inactive while full
// screen marks the window minimized, so display restoration waits until it is active again.
void TPlatform::SetActive(bool state, bool force) {
  if (state == data_->active) return;
  if (data_->hooks.activeChanged) data_->hooks.activeChanged(state);
  if (data_->fullScreen) data_->minimizedFromFullScreen = !state;
  data_->active = state;
  data_->activationPending = true;
}

// Each call returns one event, checking sources in a fixed priority: host window gone, first-call
// broadcasts, host halt, activation, display health, pending flags, then one native message or an
// idle pass. The pending flags let Translate record a message now and report it on a later call.
TPlatformEvent TPlatform::GetNextEvent() {
  TPlatformData& d = *data_;
  platform::NativeWindow* window = d.mainWindow.get();
  if (!window) return Event(kEventQuit);

  // 1. A hosted game whose host window vanished ends.
  if ((d.portalMode || d.pageHosted) && d.externalWindowParent && !window->HostWindowExists(d.externalWindowParent))
    return Event(kEventQuit);

  // 2. The first call tells the host the game is loading, then ready.
  if (!d.firstEventDone) {
    d.firstEventDone = true;
    TGameState::Get().SetState("loadbroadcast", 0);
    // The game thread blocks 500 ms between the two states.
    Sleep(500);
    TGameState::Get().SetState("sessionready", 0);
  }

  // 3. Halted by the host: only keep the window alive.
  while (TGameState::Exists() && TGameState::Get().IsHalted()) {
    uint32_t before = platform::TimeGetTime();
    Sleep(1);
    AddHaltedTime(platform::TimeGetTime() - before);
    platform::NativeMessage m;
    // Messages are still translated while halted, but their events are discarded and only Quit
    // leaves the loop. Flags Translate sets, such as a close request, are still reported after the
    // halt ends.
    if (window->PeekMessage(m)) {
      if (m.kind == platform::MsgKind::Quit) return Event(kEventQuit);
      Translate(m);
    }
  }

  // 4. Activation changes.
  if (d.activationPending) {
    d.activationPending = false;
    if (!d.active && d.hooks.displayDeactivated) d.hooks.displayDeactivated();
    return Event(kEventActivate, d.active ? 1 : 0);
  }

  // 5./6. The display device.
  if (!Call(d.hooks.displayHealthy, true)) {
    platform::NativeMessage m;
    if (window->PeekMessage(m) && m.kind == platform::MsgKind::Quit) return Event(kEventQuit);
  } else if (d.active && !d.minimizedFromFullScreen && Call(d.hooks.displayLost, false)) {
    if (d.hooks.restoreDisplay) d.hooks.restoreDisplay();
    return Event(kEventNone);
  }

  // 7.-9. Pending work from earlier messages.
  if (d.displayLostPending) {
    d.displayLostPending = false;
    return Event(kEventDisplayLost);
  }
  if (d.redrawPending) {
    d.redrawPending = false;
    return Event(kEventRedraw);
  }
  if (d.closeRequested) {
    d.closeRequested = false;
    if (d.hooks.closing) d.hooks.closing();
    return Event(kEventQuitRequest);
  }
  if (d.mouseLeftPending) {
    d.mouseLeftPending = false;
    TPlatformEvent e = Event(kEventCaptureLost);
    int x, y;
    // A mouse-leave is reported as a capture loss, carrying the pointer position read now and
    // converted to game coordinates.
    window->MousePosition(x, y);
    if (d.hooks.windowToGame) d.hooks.windowToGame(x, y);
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    return e;
  }

  // 10. One message, or an idle pass.
  if (d.replay) d.replay->Feed(*window);
  platform::NativeMessage m;
  // On an idle pass, a raise request from another instance is honoured, finished sounds are freed
  // and the global tasks tick. The call then waits briefly for a message, so an idle loop does not
  // spin.
  if (!window->PeekMessage(m)) {
    if (d.instanceLock && d.instanceLock->TakeRaiseRequest()) window->Raise();
    if (d.hooks.releaseFinishedSounds) d.hooks.releaseFinishedSounds();
    d.globalTasks.Tick(0);
    window->WaitForMessage(1);
    return Event(kEventIdle);
  }
  return Translate(m);
}

// Turns one native message into at most one event. Messages that only set pending flags or state
// return kEventNone.
TPlatformEvent TPlatform::Translate(const platform::NativeMessage& m) {
  using platform::MsgKind;
  TPlatformData& d = *data_;
  platform::NativeWindow* window = d.mainWindow.get();

  auto position = [&](TPlatformEvent& e) {
    int x = m.x, y = m.y;
    if (d.hooks.windowToGame) d.hooks.windowToGame(x, y);
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
  };
  auto mouseMods = [&]() { return (m.shift ? kModShift : 0) | (m.ctrl ? kModControl : 0); };
  auto keyMods = [&]() {
    return (m.shift ? kModShift : 0) | (m.ctrl ? kModControl : 0) | (m.alt ? kModAlt : 0) |
           (m.extended ? kModExtended : 0);
  };
  // Mouse buttons: dropped while input is blocked, and while the click that
  // activated the window is still going on.
  auto buttonDropped = [&](bool isUp) {
    if (Call(d.hooks.inputBlocked, false)) return true;
    // Example: after a MouseActivate at t=1000, a down at 1100 and its up at 1200 are both
    // dropped, and the up ends suppression. Without an up, the first button at 1400 or later
    // clears it and passes. While suspended, the check is skipped and the flag stays set.
    if (d.clickSuppressed && !Call(d.hooks.suspended, false)) {
      if (static_cast<uint32_t>(Time() - d.clickSuppressStart) < kClickSuppressMs) {
        if (isUp) d.clickSuppressed = false;
        return true;
      }
      d.clickSuppressed = false;
    }
    return false;
  };
  auto button = [&](int type, int code, bool isUp) {
    if (buttonDropped(isUp)) return Event(kEventNone);
    TPlatformEvent e = Event(type, code);
    position(e);
    // Mouse-up events carry no modifiers.
    if (type != kEventMouseUp) e.modifiers = mouseMods();
    return e;
  };

  switch (m.kind) {
    case MsgKind::Quit:
      return Event(kEventQuit);
    case MsgKind::Close:
      d.closeRequested = true;
      return Event(kEventNone);
    case MsgKind::Paint:
      if (d.hooks.invalidate) d.hooks.invalidate();
      return Event(kEventRedraw);
    case MsgKind::ActivateApp:
      SetActive(m.active, false);
      return Event(kEventNone);
    case MsgKind::Minimize:
      SetActive(m.active, false);
      return Event(kEventNone);
    case MsgKind::MouseActivate:
      // An embedded game does not suppress its activating click.
      if (!d.embedded) {
        d.clickSuppressed = true;
        d.clickSuppressStart = Time();
      }
      return Event(kEventNone);
    case MsgKind::KeyDown: {
      if (m.alt) {
        if (m.vk == platform::vk::kReturn) {
          // Alt+Enter is swallowed in an embedded game unless it is page hosted. Otherwise it
          // toggles full screen and reports the result as 1 or 0.
          if (d.embedded && !d.pageHosted) return Event(kEventNone);
          return Event(kEventFullScreenToggled, ToggleFullScreen() ? 1 : 0);
        }
        if (m.vk == platform::vk::kF1) {
          d.overlayOn = !d.overlayOn;
          // Show (or take away) the overlay at once, not at the next change.
          if (d.hooks.invalidate) d.hooks.invalidate();
          return Event(kEventNone);
        }
      }
      // Insert passes only as Shift+Insert; plain Insert, or Insert with Ctrl or Alt, is
      // swallowed.
      if (m.vk == platform::vk::kInsert && !(m.shift && !m.ctrl && !m.alt)) return Event(kEventNone);
      TPlatformEvent e = Event(kEventKeyDown, MapVirtualKey(m.vk));
      e.modifiers = keyMods();
      return e;
    }
    case MsgKind::KeyUp:
      return Event(kEventKeyUp, MapVirtualKey(m.vk));
    case MsgKind::Char: {
      // Without utf8mode, only the low byte of the character is sent.
      if (!GetSettingFlag("utf8mode")) return Event(kEventChar, static_cast<int>(m.charCode & 0xFF));
      uint32_t unit = m.charCode;
      // A high surrogate is held until its low half arrives. Example: 0xD83D then 0xDE00 gives
      // 0x3D*1024 + 0x200 + 0x10000 = 0x1F600.
      if (unit >= 0xD800 && unit < 0xDC00) {
        d.highSurrogate = unit;
        return Event(kEventNone);
      }
      if (unit >= 0xDC00 && unit < 0xE000) {
        if (!d.highSurrogate) return Event(kEventNone);  // a low half alone is no character
        int cp = static_cast<int>((d.highSurrogate - 0xD800) * 1024 + (unit - 0xDC00) + 0x10000);
        d.highSurrogate = 0;
        return Event(kEventWideChar, cp);
      }
      // Any other unit clears a held high half, so an unpaired high surrogate is dropped.
      d.highSurrogate = 0;
      return Event(kEventWideChar, static_cast<int>(unit));
    }
    case MsgKind::MouseMove: {
      TPlatformEvent e = Event(kEventMouseMove);
      position(e);
      return e;
    }
    case MsgKind::LButtonDown:
      return button(kEventMouseDown, 0, false);
    case MsgKind::LButtonUp:
      return button(kEventMouseUp, 0, true);
    case MsgKind::RButtonDown:
      return button(kEventMouseButton, kMouseRightDown, false);
    case MsgKind::RButtonUp:
      return button(kEventMouseButton, kMouseRightUp, true);
    case MsgKind::MButtonDown:
      return button(kEventMouseButton, kMouseMiddleDown, false);
    case MsgKind::MButtonUp:
      return button(kEventMouseButton, kMouseMiddleUp, true);
    case MsgKind::XButtonDown:
      // Only extra buttons 1 and 2 map to codes; any other extra button is ignored.
      if (m.xbutton != 1 && m.xbutton != 2) return Event(kEventNone);
      return button(kEventMouseButton, m.xbutton == 1 ? kMouseExtra1Down : kMouseExtra2Down, false);
    case MsgKind::Wheel:
      // Only the sign of the wheel delta is used: one event per message, whatever its size.
      return button(kEventMouseButton, m.wheel < 0 ? kMouseWheelToward : kMouseWheelAway, false);
    case MsgKind::MouseLeave:
      d.mouseLeftPending = true;
      return Event(kEventNone);
    // Hover is reported as the game's leave event with a position, while MouseLeave only sets the
    // flag that GetNextEvent later reports as capture lost.
    case MsgKind::MouseHover: {
      TPlatformEvent e = Event(kEventMouseLeave);
      position(e);
      return e;
    }
    case MsgKind::CaptureChanged: {
      TPlatformEvent e = Event(kEventCaptureLost);
      position(e);
      return e;
    }
    case MsgKind::User:
      // Custom window messages reach scripts as the windowmessage state, holding the message
      // parameter in decimal.
      TGameState::Get().SetState("windowmessage", std::to_string(m.param));
      return Event(kEventNone);
    case MsgKind::RaiseRequest:
      if (window) window->Raise();
      return Event(kEventNone);
    case MsgKind::None:
      break;
  }
  return Event(kEventNone);
}
