#pragma once
// TDXContext: the device context behind the display. It owns the drawing
// device, the desktop's description, the adapter text, the capability flags,
// the two cursor image slots and the context lock, which serialises display
// set-up, presentation and every cursor operation.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/draw_device.h"

namespace platform {
class NativeWindow;
}
class TDisplay;
class TTexture;

// TDXContext::Create flags.
enum : int { kContextAlways = 1, kContextChildWindow = 2, kContextAntialias = 4 };

class TDXContext {
 public:
  TDXContext();
  virtual ~TDXContext();
  TDXContext(const TDXContext&) = delete;
  TDXContext& operator=(const TDXContext&) = delete;

  // Creates the device for the window (see the display's set-up rules);
  // false leaves no device.
  bool Create(platform::NativeWindow* window, bool fullScreen, int width, int height, int bitDepth, int flags,
              TDisplay& display);
  void TearDown();

  platform::DrawDevice* Device() const { return device_.get(); }
  std::recursive_mutex& Lock() { return lock_; }
  // "TDXContextMouseMutex:%x:%x:%x:%x" with this context's own identifier.
  const std::string& LockName() const { return lockName_; }

  int desktopWidth = 0, desktopHeight = 0, desktopBits = 32;
  bool hardwareFound = false;
  bool windowedNoMemory = false;  // windowed mode ran out of video memory
  bool fewColors = false;         // the desktop has 16 colours or fewer
  bool palettised = false;        // the desktop has 256 colours or fewer
  bool expandIndexed = false;     // indexed drawing is flattened into lists
  std::string adapterText;

  struct CursorSlot {
    std::shared_ptr<TTexture> texture;
    int hotX = 0, hotY = 0;
  };
  CursorSlot cursor[2];  // 0 normal, 1 overlay
  bool cursorNeedsRestore = false;

 private:
  std::unique_ptr<platform::DrawDevice> device_;
  std::recursive_mutex lock_;
  std::string lockName_;
};
