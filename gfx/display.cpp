/*
 * Manages the game's draw device: choosing windowed or full-screen mode, recovering after a lost
 * device, and showing the cursor. SetDisplay tears down and recreates the context, forcing full
 * screen or exiting when a window cannot work and trying the other mode once when creation fails;
 * Established then resets draw state and rebuilds released assets. StartFrame and FinishFrame
 * bracket each frame and call Restore on loss, which retests the device or rebuilds it through
 * SetDisplay. MarkBroken mirrors the broken state in the "dxbroken" setting, and InstallHooks
 * exposes these operations to the platform layer.
 */
#include "gfx/display.h"

#include <cmath>
#include <cstdlib>

#include "app/log.h"
#include "app/platform_data.h"
#include "app/settings.h"
#include "gfx/device_restore.h"
#include "gfx/texture.h"
#include "platform/native_message.h"
#include "platform/native_window.h"
#include "platform/time.h"
#include "res/asset_manager.h"
#include "res/whole_file.h"
#include "res/xml/xml_node.h"

const char* const kTextOutOfMemory =
    "You cannot run this application at your current screen resolution or bit depth (out of memory). Change your "
    "display settings and run again. Closing other applications might also help.";
const char* const kTextReconfiguring =
    "Your video card doesn't have enough memory in the current mode. Changing to another mode. This setting will be "
    "saved so you won't see this box again. This will take less than a minute. Press OK to continue.";

namespace {

// The one live display: set by the constructor and cleared only by that instance's destructor.
TDisplay* gDisplay = nullptr;

// Window decoration assumed around a windowed game: both side edges
// together, and the caption plus both horizontal edges.
constexpr int kFrameWidth = 8;
// A windowed game needs its scaled size plus this frame on the desktop: 640x480 at scale 1 needs
// at least 648x512.
constexpr int kFrameHeight = 8 + 24;

// Clears a flag on every way out of a scope.
struct FlagGuard {
  bool& flag;
  explicit FlagGuard(bool& f) : flag(f) { flag = true; }
  ~FlagGuard() { flag = false; }
};

}  // namespace

TDisplay::TDisplay(TPlatformData& data) : data_(data) { gDisplay = this; }

TDisplay::~TDisplay() {
  if (gDisplay == this) gDisplay = nullptr;
  if (platform::NativeWindow* w = Window()) w->SetWakeHandler(nullptr);
  // The hooks are cleared only when displayHealthy is set, which InstallHooks does.
  if (data_.hooks.displayHealthy) {
    data_.hooks.displayHealthy = nullptr;
    data_.hooks.displayLost = nullptr;
    data_.hooks.restoreDisplay = nullptr;
    data_.hooks.windowToGame = nullptr;
    data_.hooks.toggleFullScreen = nullptr;
    data_.hooks.setVSync = nullptr;
  }
}

TDisplay* TDisplay::Get() { return gDisplay; }

platform::NativeWindow* TDisplay::Window() const { return data_.mainWindow.get(); }
bool TDisplay::Embedded() const { return data_.embedded; }
bool TDisplay::PageHosted() const { return data_.pageHosted; }
bool TDisplay::HasHost() const { return data_.externalWindowParent != 0; }

bool TDisplay::DesktopTooSmall(int width, int height) const {
  platform::DesktopInfo d = platform::QueryDesktop(Window());
  int w = int(std::lround(width * data_.scaleX)), h = int(std::lround(height * data_.scaleY));
  return d.width < w + kFrameWidth || d.height < h + kFrameHeight;
}

void TDisplay::Box(const char* title, const char* text) {
  platform::NativeWindow* w = Window();
  if (data_.headless || !w || w->IsHeadless())
    Log("%s: %s", title, text);
  else
    platform::ShowMessageBox(title, text, false);
}

void TDisplay::Exit() {
  // Ends the process with code -1, through exitProcess when it is set.
  if (exitProcess)
    exitProcess(-1);
  else
    std::exit(-1);
}

void TDisplay::ReleaseAssets() {
  if (TAssetManager* m = GetAssetManager()) m->ReleaseAllResources();
  assetsReleased_ = true;
}

void TDisplay::SetDisplay(int width, int height, bool wantFull, bool force, bool quiet, bool childWindow) {
  ready = false;
  std::lock_guard<std::recursive_mutex> hold(context_.Lock());
  // ready is already false here, so a re-entrant call leaves it false; the recursive mutex lets
  // the same thread reach this check, which then waits 50 ms and returns without switching.
  if (inSetDisplay) {
    platform::SleepMs(50);
    return;
  }
  // Cleared on every way out, and before the fallbacks call back in.
  FlagGuard guard(inSetDisplay);

  // A page-hosted game starts from windowed and quiet; it exits below when it cannot stay windowed
  // under force16Bit.
  if (data_.pageHosted) {
    wantFull = false;
    quiet = true;
  }
  platform::NativeWindow* window = Window();
  if (!window) return;
  if (data_.hidden) {
    platform::SleepMs(100);
    return;
  }
  if (force16Bit) {
    if (data_.pageHosted) {
      Box("Error", kTextOutOfMemory);
      Exit();
      return;
    }
    Log("SetDisplay Forcing Fullscreen (MEMORY)");
    wantFull = true;
  }
  // Without force, an inactive game does not change mode.
  if (!force && !data_.active) return;
  if (HasHost() && !window->HostWindowExists(data_.externalWindowParent)) {
    Log("Error: mExternalWindowParent is lost, exiting!");
    Exit();
    return;
  }
  if (fatal) {
    Exit();
    return;
  }
  platform::DesktopInfo desk = platform::QueryDesktop(window);
  if (!wantFull && desk.bits <= 8) {
    if (HasHost()) {
      Box("Error",
          "You cannot run this application when your video mode is 8 bits or less. Change your display settings and "
          "run again.");
      Exit();
      return;
    }
    Log("SetDisplay Forcing Fullscreen (PALLETTED)");
    wantFull = true;
  }
  // A device already in the requested mode and size is kept: ready is set and nothing is rebuilt.
  if (Device() && wantFull == fullScreen && width == screenRect.right && height == screenRect.bottom && !force) {
    ready = true;
    return;
  }
  if (!wantFull && !data_.pageHosted && DesktopTooSmall(width, height)) {
    if (HasHost()) {
      Box("Error",
          "You cannot run this application at your current screen resolution. Change your display settings and run "
          "again.");
      Exit();
      return;
    }
    Log("SetDisplay Forcing Fullscreen (SMALL)");
    wantFull = true;
  }
  if (!wantFull && context_.windowedNoMemory) {
    if (HasHost()) {
      Box("Error", kTextOutOfMemory);
      Exit();
      return;
    }
    Log("SetDisplay Forcing Fullscreen (MEMORY)");
    wantFull = true;
  }

  // Surfaces outlive the device that made them: they are only released
  // (and rebuilt once the new device is there) when the device was lost or
  // the new one has another pixel depth.
  platform::DrawDevice* old = Device();
  if (!old || old->IsLost() || old->BitDepth() != (force16Bit ? 16 : 32)) ReleaseAssets();
  if (!wantFull && !HasHost()) {
    // Only a top-level windowed game resizes its own window; full screen and host-parented windows
    // keep their size.
    window->SetClientSize(int(std::lround(width * data_.scaleX)), int(std::lround(height * data_.scaleY)));
  }
  fullScreen = wantFull;
  data_.fullScreen = wantFull;
  screenRect = {0, 0, width, height};
  broken = false;
  // The broken state is cleared before the attempt; every failure below except the fatal ones
  // marks it again.
  SetSetting("dxbroken", "0");
  context_.TearDown();
  // The notice queued by OutOfVideoMemory is shown once, before the new device is made.
  if (reconfigureNotice) {
    Box("Reconfiguring", kTextReconfiguring);
    reconfigureNotice = false;
  }

  int flags = kContextAlways | (childWindow ? kContextChildWindow : 0) | (hintAntialias ? kContextAntialias : 0);
  bool ok = context_.Create(window, wantFull, width, height, force16Bit ? 16 : 32, flags, *this);
  // After a failure with antialiasing it is switched off for good and creation is tried once more
  // without it.
  if (!ok && (flags & kContextAntialias)) {
    antialias = false;
    hintAntialias = false;
    flags &= ~kContextAntialias;
    ok = context_.Create(window, wantFull, width, height, force16Bit ? 16 : 32, flags, *this);
  }
  if (ok) {
    fallbackInProgress = false;
    window->Show();
    if (wantFull) window->Raise();
    Established();
    return;
  }

  // Too few colours is fatal whatever the mode; quiet only hides the box.
  if (context_.fewColors) {
    if (!quiet)
      Box("Error",
          "DirectX requires that you have your screen set to 256 color mode or higher for any DirectX application to "
          "run. Please go to your control panel and select 256 color mode or install new video drivers to run this "
          "game. Exiting.");
    fatal = true;
    Exit();
    return;
  }
  // An embedded game gets no mode fallback: it is marked broken and left as it is.
  if (HasHost()) {
    MarkBroken();
    return;
  }
  // A full-screen failure after full screen has worked once is treated as passing: marked broken,
  // with no fallback.
  if (wantFull && hasBeenFullScreen) {
    MarkBroken();
    platform::SleepMs(150);
    return;
  }
  bool foreground = window->IsForeground();
  // Fallbacks run only when the game is active and in front, or when a fallback is already under
  // way.
  if (fallbackInProgress || (data_.active && foreground)) {
    const char* reason = nullptr;
    // These reasons apply only to windowed requests and send the game straight to full screen.
    if (!wantFull) {
      if (context_.palettised)
        reason = "Cannot run in 256 color mode or lower in a window. Switching to full screen.";
      else if (DesktopTooSmall(width, height))
        reason = "Cannot run in a window when your desktop is set to 800x600 or lower resolution. Switching to full "
                 "screen.";
      else if (context_.windowedNoMemory)
        reason = "Cannot run in a window: Insufficient video memory. Switching to full screen.";
    }
    if (reason) {
      if (!quiet) Box("Error", reason);
      fallbackInProgress = true;
      // inSetDisplay is cleared by hand so the nested call passes the re-entry check; the guard
      // clears it again on return.
      inSetDisplay = false;
      SetDisplay(width, height, true, true, quiet, childWindow);
      return;
    }
    // The fallback itself failed: a quit message is posted and fatal makes later SetDisplay calls
    // exit and displayHealthy report false.
    if (fallbackInProgress) {
      Log("ERROR FALLBACK FAILED");
      Box("Error",
          "Failed to initialize window. Please try running the game again. If that doesn't help, try changing the "
          "screen resolution and color depth. If that fails, then your video card does not support this game.");
      platform::NativeMessage quit;
      quit.kind = platform::MsgKind::Quit;
      window->Post(quit);
      fatal = true;
      return;
    }
    // A first failure without a known reason tries the other mode once, with force set so it runs
    // even when inactive.
    fallbackInProgress = true;
    inSetDisplay = false;
    if (wantFull) {
      SetDisplay(width, height, false, true, quiet, childWindow);
      // This box is shown after the windowed retry has already run.
      if (!quiet) Box("Error", "Failed to initialize full screen mode. Your video card is not supported. Trying to run in a window.");
    } else {
      if (!quiet) Box("Error", "Failed to initialize windowed mode. Trying full screen.");
      SetDisplay(width, height, true, true, quiet, childWindow);
    }
    return;
  }
  Log("SetDisplay marking DirectX Broken: %s, %s", data_.active ? "ACTIVE" : "INACTIVE",
      foreground ? "BACKGROUND" : "FOREGROUND");
  MarkBroken();
}

void TDisplay::Established() {
  platform::DrawDevice* dev = Device();
  requiresSquareTextures = false;  // the software device takes any power-of-two shape
  // The default drawing state.
  dev->State() = platform::RasterState();
  dev->State().clip = dev->BackBuffer().Bounds();
  blendMode = -1;
  viewport = screenRect;
  savedViewports.clear();
  vsync = GetSettingFlag("vsync");
  dev->SetVSync(vsync);
  if (context_.cursor[0].texture || context_.cursor[1].texture) ApplyCursor();
  // UpdateCursor wakes the window, and the window calls this handler to show the composed cursor
  // frame.
  if (platform::NativeWindow* w = Window()) w->SetWakeHandler([this] { PresentCursorFrame(); });
  ready = true;
  // Assets released by SetDisplay or Restore are rebuilt only now that the device is ready.
  if (assetsReleased_) RestoreAssets();
  if (redrawAll) redrawAll();
  if (fullScreen) hasBeenFullScreen = true;
  SetSetting("monitorfrequency", std::to_string(dev->RefreshRate()));
  bitDepth = dev->BitDepth();
  ready = true;
}

bool TDisplay::StartFrame(bool clear) {
  platform::DrawDevice* dev = Device();
  // A broken display skips the frame; the caller gets false and must not draw or call FinishFrame
  // expecting a shown frame.
  if (broken || !dev) return false;
  if (dev->IsLost()) {
    // Restore can replace the device through SetDisplay, so the pointer is fetched again.
    Restore();
    dev = Device();
    if (!dev || broken || dev->IsLost()) {
      MarkBroken();
      return false;
    }
  }
  platform::DeviceStatus st = dev->BeginScene();
  if (st == platform::DeviceStatus::kLost) {
    Log("TRenderer::BeginDraw: DDERR_SURFACELOST on BeginScene");
    // A loss while Restore is running is not restored again, which stops Restore from recursing
    // through StartFrame.
    if (inRestore) {
      MarkBroken();
      return false;
    }
    Restore();
    dev = Device();
    if (!dev || broken) return false;
    st = dev->BeginScene();
    if (st != platform::DeviceStatus::kOk) {
      MarkBroken();
      return false;
    }
  } else if (st != platform::DeviceStatus::kOk) {
    MarkBroken();
    return false;
  }
  // Opaque black, with alpha in the top byte.
  if (clear) dev->ColorFill(nullptr, dev->BackBuffer().Bounds(), 0xFF000000u);
  sceneOpen = true;
  // Frames begun since the last Restore; Restore trusts the device only after at least three.
  ++workingCount;
  return true;
}

void TDisplay::FinishFrame(bool present) {
  platform::DrawDevice* dev = Device();
  bool wasOpen = sceneOpen;
  // Cleared before any return, so even a failed EndScene leaves no frame open.
  sceneOpen = false;
  if (!dev) return;
  platform::DeviceStatus st = dev->EndScene();
  if (st == platform::DeviceStatus::kLost) {
    MarkBroken();
    return;
  }
  // A frame that never began is not shown.
  if (!wasOpen) return;
  // The presentationSuppressed hook can hold back presenting while still ending the scene.
  if (!present || (presentationSuppressed && presentationSuppressed())) return;
  {
    // Cursor restore, pointer tracking and presenting share the context lock, so UpdateCursor and
    // PresentCursorFrame cannot run in between.
    std::lock_guard<std::recursive_mutex> hold(context_.Lock());
    if (context_.cursorNeedsRestore) RestoreMouseImage();
    TrackPointer(*dev);
    st = dev->Present();
  }
  if (st == platform::DeviceStatus::kOk) return;
  if (st == platform::DeviceStatus::kLost) {
    Log("TPlatform::EndDraw: DDERR_SURFACELOST on UpdateFrame or EndScene");
  } else {
    Log("DX Error: %s (0x%x), File %s, Line %d", "", platform::DeviceStatusCode(st), __FILE__, __LINE__);
    Log("TPlatform::EndDraw: Unexpected error (see above) on UpdateFrame or EndScene");
  }
  // Any failed present, lost or not, goes through Restore.
  Restore();
}

void TDisplay::Restore() {
  // A nested Restore only marks the display broken and waits 50 ms.
  if (inRestore) {
    MarkBroken();
    platform::SleepMs(50);
    return;
  }
  if (data_.hidden) {
    platform::SleepMs(100);
    return;
  }
  FlagGuard guard(inRestore);
  int w = screenRect.right, h = screenRect.bottom;
  platform::DrawDevice* dev = Device();
  // Only a lost device loses its surfaces; a display marked broken for
  // another reason keeps them.
  if (dev && dev->IsLost()) ReleaseAssets();
  if (!dev || reconfigureNotice) {
    Log("TPlatformData::Restore: mDirectDraw NULL. Calling SetDisplay()");
    SetDisplay(w, h, fullScreen, true);
    return;
  }
  platform::DeviceStatus st = dev->TestCooperativeLevel();
  if (st != platform::DeviceStatus::kOk) {
    // Up to four more tests 100 ms apart while the game is active, stopping early on kOk or
    // kWrongMode.
    for (int tries = 0; st != platform::DeviceStatus::kOk && st != platform::DeviceStatus::kWrongMode &&
                        data_.active && tries < 4;
         ++tries) {
      platform::SleepMs(100);
      st = dev->TestCooperativeLevel();
    }
    if (st != platform::DeviceStatus::kOk) {
      // kWrongMode always rebuilds, even when the game is inactive.
      if (st != platform::DeviceStatus::kWrongMode) {
        if (!data_.active) return;  // tried again once the game is in front
        Log("Restore: Test Cooperative level failed. Calling SetDisplay");
      }
      SetDisplay(w, h, fullScreen, true);
      return;
    }
  }
  // A device that drew fewer than three frames since the last restore is not trusted: it is
  // rebuilt through SetDisplay when active and marked broken otherwise.
  if (workingCount < 3) {
    if (!data_.active) {
      MarkBroken();
      return;
    }
    Log("TPlatformData::Restore: Working count too small (%d). Calling SetDisplay()", workingCount);
    workingCount = 0;
    SetDisplay(w, h, fullScreen, true);
    return;
  }
  workingCount = 0;
  broken = false;
  SetSetting("dxbroken", "0");
  // What a loss released is built again from the files.
  if (assetsReleased_)
    RestoreAssets();
  else if (redrawAll)
    redrawAll();
}

void TDisplay::RestoreAssets() {
  // IsReady marks the display broken when it fails.
  if (!IsReady()) {
    Log("RestoreAssets: DX broken");
    return;
  }
  // Assets first, then window resources, then listeners whose pictures may use those assets, and a
  // redraw last.
  assetsReleased_ = false;
  if (TAssetManager* m = GetAssetManager()) m->RestoreAll();
  if (restoreWindowResources) restoreWindowResources();
  NotifyDeviceRestored();
  if (redrawAll) redrawAll();
}

void TDisplay::MarkBroken() {
  uint32_t now = platform::TimeGetTime();
  // Marks within 250 ms of the last one keep the first time and skip the settings write.
  if (brokenMarked_ && broken && platform::TimeDiff(now, brokenSince) < 250) return;
  broken = true;
  brokenMarked_ = true;
  SetSetting("dxbroken", "1");
  brokenSince = now;
}

bool TDisplay::IsReady() {
  platform::DrawDevice* dev = Device();
  bool ok = !broken && dev != nullptr;
  if (!ok) MarkBroken();
  return ok;
}

void TDisplay::OutOfVideoMemory() {
  // Runs once: with force16Bit already set or no device it does nothing.
  if (force16Bit || !Device()) return;
  Log("OutOfVideoMemory triggered!");
  force16Bit = true;
  MarkBroken();
  reconfigureNotice = true;
  TXmlNode settings("Settings");
  settings.SetAttribute("LowMemoryVideo", "1");
  std::string reason;
  // The file is replaced with only this element and read back by ReadDisplaySettings.
  if (!ReplaceWholeFile("common:display.xml", settings.ToString(), reason))
    Log("OutOfVideoMemory: could not write common:display.xml: %s", reason.c_str());
}

void TDisplay::ReadDisplaySettings() {
  if (data_.pageHosted) return;
  TXmlNode doc;
  if (!doc.ParseFile("common:display.xml")) return;
  TXmlNode* s = doc.FindChild("Settings");
  if (!s) return;
  // Any non-zero number enables the low-memory mode.
  force16Bit = std::atoi(s->GetAttribute("LowMemoryVideo").c_str()) != 0;
  if (force16Bit) Log("Low memory video card setting enabled!");
}

void TDisplay::ApplyCursor() {
  platform::DrawDevice* dev = Device();
  if (!dev) return;
  const TDXContext::CursorSlot& slot = context_.cursor[0];
  // Only the normal slot is applied; the overlay slot is stored but not drawn here.
  std::shared_ptr<const platform::Surface> image = slot.texture ? slot.texture->DeviceSurface() : nullptr;
  if (slot.texture && !image) {
    // Its surface is not there (lost or not yet made): again at the next
    // presentation.
    context_.cursorNeedsRestore = true;
  }
  // Slots hold the negated hotspot, so negating again passes the original: SetMouseImage with (3,
  // 5) stores (-3, -5) and SetCursor gets (3, 5).
  dev->SetCursor(image, -slot.hotX, -slot.hotY);
  dev->ShowCursor(showMouse_);
}

void TDisplay::SetMouseImage(const std::shared_ptr<TTexture>& texture, int hotX, int hotY, bool overlay) {
  std::lock_guard<std::recursive_mutex> hold(context_.Lock());
  if (!Device()) return;
  // Both slots hold a texture with the hotspot negated; the normal slot is
  // drawn over presented frames, the overlay slot is kept for restores.
  TDXContext::CursorSlot& slot = context_.cursor[overlay ? 1 : 0];
  slot.texture = texture;
  slot.hotX = -hotX;
  slot.hotY = -hotY;
  mouseListener_ = true;
  // An overlay image is only stored.
  if (!overlay) ApplyCursor();
}

void TDisplay::ShowMouse(bool show) {
  std::lock_guard<std::recursive_mutex> hold(context_.Lock());
  showMouse_ = show;
  if (Device()) Device()->ShowCursor(show);
}

void TDisplay::RestoreMouseImage() {
  std::lock_guard<std::recursive_mutex> hold(context_.Lock());
  // The recursive mutex lets the same thread back in, so re-entry is refused with this flag.
  if (restoringMouse_) {
    Log("Second concurrent call to RestoreMouseImage");
    return;
  }
  FlagGuard guard(restoringMouse_);
  context_.cursorNeedsRestore = false;
  // The flag was cleared above, so a suppressed restore is not retried until ApplyCursor sets it
  // again.
  if (presentationSuppressed && presentationSuppressed()) return;
  ApplyCursor();
}

bool TDisplay::DrawsSoftwareCursor() {
  std::lock_guard<std::recursive_mutex> hold(context_.Lock());
  platform::DrawDevice* dev = Device();
  return dev && !broken && dev->DrawsSoftwareCursor() && dev->CursorVisible();
}

void TDisplay::UpdateCursor() {
  platform::NativeWindow* w = Window();
  {
    std::lock_guard<std::recursive_mutex> hold(context_.Lock());
    platform::DrawDevice* dev = Device();
    if (!dev || !w || broken || (presentationSuppressed && presentationSuppressed())) return;
    TrackPointer(*dev);
    // Only a stale cursor that composed successfully leads to a wake; the lock is released before
    // waking.
    if (!dev->CursorStale() || !dev->ComposeCursor()) return;
  }
  // The window is shown on the message thread: wake it to show the frame
  // just composed (PresentCursorFrame).
  w->Wake();
}

void TDisplay::TrackPointer(platform::DrawDevice& dev) {
  platform::NativeWindow* w = Window();
  if (!w) return;
  int x = 0, y = 0;
  w->MousePosition(x, y);
  // Window coordinates are converted to back-buffer coordinates, as for a scaled window.
  dev.WindowToBackBuffer(x, y);
  dev.SetCursorPosition(x, y);
}

void TDisplay::PresentCursorFrame() {
  std::lock_guard<std::recursive_mutex> hold(context_.Lock());
  platform::DrawDevice* dev = Device();
  if (!dev || broken || (presentationSuppressed && presentationSuppressed())) return;
  dev->PresentFront();
}

void TDisplay::SetVSync(bool on) {
  vsync = on;
  if (Device()) Device()->SetVSync(on);
}

void TDisplay::InstallHooks() {
  data_.hooks.displayHealthy = [this] { return !fatal; };
  // The display counts as lost while broken or without a device.
  data_.hooks.displayLost = [this] { return broken || !Device(); };
  data_.hooks.restoreDisplay = [this] {
    Restore();
    // Reports whether the display is usable after the attempt.
    return !broken;
  };
  data_.hooks.windowToGame = [this](int& x, int& y) {
    if (platform::DrawDevice* d = Device()) d->WindowToBackBuffer(x, y);
  };
  // Full screen and back goes through SetDisplay, so the device, the
  // display's own state and a later SetDisplay all agree.
  data_.hooks.toggleFullScreen = [this] {
    // Before any SetDisplay the screen rectangle is empty and the mode is left as it is.
    if (screenRect.IsEmpty()) return fullScreen;
    // force is set so the switch happens even while the game is inactive; the returned value is
    // the mode now in effect.
    SetDisplay(Width(), Height(), !fullScreen, true);
    return fullScreen;
  };
  data_.hooks.setVSync = [this](bool on) { SetVSync(on); };
}
