#pragma once
// TDisplay: the platform's display layer. It chooses windowed or full-screen
// presentation at the game's size, creates the device through TDXContext,
// begins, ends and presents frames, detects lost devices and rebuilds
// everything, falls back between modes with messages the player sees,
// switches for good to 16-bit colour when video memory runs out, and shows
// the cursor image.
//
// Start-up (the lead's wiring), in GameMain after the preferences store:
//   auto display = std::make_unique<TDisplay>(*platformData);
//   display->ReadDisplaySettings();      // "common:display.xml"
//   display->InstallHooks();             // event pump hooks
//   display->SetDisplay(800, 600, GetSettingFlag("fullscreen"));
// and TRenderer::Get().SetDisplay(display.get()).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/dx_context.h"
#include "gfx/geometry.h"

struct TPlatformData;
class TTexture;
namespace platform {
class DrawDevice;
class NativeWindow;
}

class TDisplay {
 public:
  explicit TDisplay(TPlatformData& data);
  ~TDisplay();
  TDisplay(const TDisplay&) = delete;
  TDisplay& operator=(const TDisplay&) = delete;

  // The display made last and still alive, or null.
  static TDisplay* Get();

  void SetDisplay(int width, int height, bool fullScreen, bool force = false, bool quiet = false,
                  bool childWindow = false);
  bool StartFrame(bool clear);
  void FinishFrame(bool present);
  void Restore();
  void RestoreAssets();
  void OutOfVideoMemory();
  void MarkBroken();
  bool IsReady();

  void SetMouseImage(const std::shared_ptr<TTexture>& texture, int hotX, int hotY, bool overlay);
  void ShowMouse(bool show);
  void RestoreMouseImage();
  // Whether the cursor only follows the pointer when UpdateCursor runs
  // (frames carry it on a real window); any thread.
  bool DrawsSoftwareCursor();
  // The cursor thread's refresh: when the pointer moved, the last frame is
  // composed again with the cursor at the pointer and the message thread is
  // woken to show it. Any thread.
  void UpdateCursor();
  // Shows the frame UpdateCursor composed; message thread.
  void PresentCursorFrame();
  void SetVSync(bool on);

  bool RequiresSquareTextures() const { return requiresSquareTextures; }
  // Start-up: reads "common:display.xml" (unless "-pq=" is on the command
  // line) into force16Bit.
  void ReadDisplaySettings();
  // Fills the event pump's display hooks.
  void InstallHooks();

  platform::DrawDevice* Device() const { return context_.Device(); }
  TDXContext& Context() { return context_; }
  platform::NativeWindow* Window() const;
  bool Embedded() const;
  bool PageHosted() const;
  bool HasHost() const;
  bool DesktopTooSmall(int width, int height) const;
  int Width() const { return screenRect.right; }
  int Height() const { return screenRect.bottom; }

  // Set by the window layer: redraw every window; let the window tree
  // re-create its device resources; whether presentation is suppressed.
  std::function<void()> redrawAll;
  std::function<void()> restoreWindowResources;
  std::function<bool()> presentationSuppressed;
  // Ends the process (tests replace it); std::exit by default.
  std::function<void(int code)> exitProcess;

  // State.
  TRect viewport;
  std::vector<TRect> savedViewports;
  TRect screenRect;
  bool fullScreen = false;
  int blendMode = -1;
  int bitDepth = 0;
  bool ready = false;
  bool reconfigureNotice = false;
  bool fallbackInProgress = false;
  bool fatal = false;
  bool separateTextureMemories = false, noSpecularGouraud = false, requiresSquareTextures = false;
  int workingCount = 0;
  uint32_t brokenSince = 0;
  // Read by the cursor refresh thread.
  std::atomic<bool> broken{false};
  bool hasBeenFullScreen = false;
  bool force16Bit = false;
  bool inSetDisplay = false, inRestore = false;
  bool sceneOpen = false;
  float nearPlane = 0.1f, farPlane = 1000.0f;
  float pixelOffset = -0.5f;
  bool antialias = false, hintAntialias = false, newSubtractive = false, newRenderBlend = false;
  bool vsync = false;

 private:
  void Box(const char* title, const char* text);
  void Exit();
  void Established();
  void ApplyCursor();
  // Moves the drawn cursor to the window's pointer.
  void TrackPointer(platform::DrawDevice& dev);
  void ReleaseAssets();

  TPlatformData& data_;
  TDXContext context_;
  bool brokenMarked_ = false;
  // Device surfaces were released and are not yet restored.
  bool assetsReleased_ = false;
  bool restoringMouse_ = false;
  bool showMouse_ = true;
  bool mouseListener_ = false;
};

// The texts the display shows.
extern const char* const kTextOutOfMemory;
extern const char* const kTextReconfiguring;
