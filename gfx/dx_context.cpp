/*
 * Implements the device context: a constructor that gives each context its own lock name, a
 * teardown that releases the device under the context lock, and Create, which checks the desktop
 * and opens the drawing device. Create runs in a loop. Each pass drops any old device, reads the
 * desktop's size and depth, rejects setups it cannot serve, opens the device, logs its identity
 * and capabilities, and applies adapter workarounds. The only path back to the top is the 16-bit
 * switch; out-of-memory in a window is reported to the display.
 */
#include "gfx/dx_context.h"

#include <cstdio>
#include <random>

#include "app/log.h"
#include "app/settings.h"
#include "gfx/display.h"
#include "platform/native_window.h"

TDXContext::TDXContext() {
  std::random_device rd;
  char name[96];
  // Four random values make the name differ per context; the 21-character prefix plus at most 35
  // hex and colon characters fits the 96-byte buffer.
  std::snprintf(name, sizeof name, "TDXContextMouseMutex:%x:%x:%x:%x", unsigned(rd()), unsigned(rd()),
                unsigned(rd()), unsigned(rd()));
  lockName_ = name;
}

TDXContext::~TDXContext() { TearDown(); }

void TDXContext::TearDown() {
  // The mutex is recursive because Create calls this while it already holds the lock.
  std::lock_guard<std::recursive_mutex> hold(lock_);
  device_.reset();
}

namespace {

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Each byte becomes two uppercase hex digits, high nibble first; for example, 200 becomes "C8".
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace

bool TDXContext::Create(platform::NativeWindow* window, bool fullScreen, int width, int height, int bitDepth,
                        int flags, TDisplay& display) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (;;) {
    bool embedded = display.Embedded();
    // An embedded display is always windowed, and an earlier windowed out-of-memory does not block
    // it.
    if (embedded) {
      windowedNoMemory = false;
      fullScreen = false;
    }
    // Runs on every pass, so a retry at 16 bits first releases the device from the previous pass.
    TearDown();
    platform::DesktopInfo desk = platform::QueryDesktop(window);
    desktopWidth = desk.width;
    desktopHeight = desk.height;
    desktopBits = desk.bits;

    if (!fullScreen && !embedded && display.DesktopTooSmall(width, height)) return false;
    // Desktops of 4 bits or fewer always fail; 5 to 8 bits can only go full-screen.
    if (desktopBits <= 8) {
      palettised = true;
      if (desktopBits <= 4) {
        fewColors = true;
        return false;
      }
      if (!fullScreen) return false;
    }
    // After a windowed out-of-memory, later windowed attempts fail without opening a device.
    if (!fullScreen && windowedNoMemory) return false;
    // A window's back buffer has the desktop's depth.
    if (!fullScreen && desktopBits <= 16) bitDepth = 16;

    platform::DeviceStatus status;
    std::string error;
    device_ = platform::DrawDevice::Open(window, fullScreen, width, height, bitDepth, status, error);
    if (!device_) {
      if (status == platform::DeviceStatus::kOutOfVideoMemory && !fullScreen) {
        windowedNoMemory = true;
        display.OutOfVideoMemory();
      }
      if (fullScreen) Log("Failed to create screen at %d bpp.", bitDepth);
      if (!error.empty()) Log("TDXContext::Create: %s", error.c_str());
      return false;
    }
    if (fullScreen) Log("Created screen at %d bpp.", device_->BitDepth());
    hardwareFound = true;
    if (device_->MaxTextureSize() < 1024) {
      Log("TDXContext::Create - context does not support 1024x1024 textures! Failing!");
      TearDown();
      return false;
    }
    std::string description = device_->AdapterDescription();
    Log("Device identifier:  \n  Driver: '%s'\n  Description: '%s'\n  Version: %x:%x\n  Vendor ID: %x (%d)\n  "
        "Device ID: %x (%d)\n  SubSys:  : %x (%d)\n  Revision:  %x (%d)\n  GUID:      %x:%x:%x:%x\n",
        "lanternkit", description.c_str(), 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    adapterText = description;
    std::string caps;
    // Two bytes: the depth and the maximum texture size divided by 256, so 2048 logs as 08.
    caps.push_back(char(device_->BitDepth()));
    caps.push_back(char(device_->MaxTextureSize() >> 8));
    Log("DDCAPS: %s\n", Hex(caps).c_str());
    Log("D3DDESC: %s\n", Hex(std::string(1, char(flags))).c_str());

    // Adapter workarounds.
    if (Contains(description, "Intel") &&
        (Contains(description, "82810E") || Contains(description, "82945") || Contains(description, "82845") ||
         Contains(description, " 915") || Contains(description, " 965 ") || Contains(description, "4 Series"))) {
      SetSetting("brokenindexedverts", "1");
    }
    expandIndexed = description == "SiS Mirage 3 Graphics";
    // The force16Bit test allows this retry only once; the next pass ends at the return.
    if (expandIndexed && GetSettingFlag("largevramusage") && !display.PageHosted() && !embedded && bitDepth > 16 &&
        !display.force16Bit) {
      display.force16Bit = true;
      bitDepth = 16;
      continue;
    }
    return true;
  }
}
