/*
 * A single process-wide pointer records the live TPlatform, and each method forwards to the shared
 * TPlatformData, mostly to its main window or its hooks. Methods that need the window answer empty
 * text or false, or do nothing, when mainWindow is null.
 */
#include "app/platform.h"

#include <cstdio>
#include <cstdlib>

#include "app/log.h"
#include "app/platform_data.h"
#include "app/platform_time.h"
#include "app/task.h"
#include "platform/machine.h"
#include "platform/native_window.h"
#include "platform/time.h"

namespace {
TPlatform* gPlatform = nullptr;
}

TPlatform::TPlatform(TPlatformData* data) : data_(data) { gPlatform = this; }

TPlatform::~TPlatform() {
  // Only clear the pointer if no later platform has replaced it, so destroying an older object
  // leaves the newer one reachable.
  if (gPlatform == this) gPlatform = nullptr;
}

TPlatform* TPlatform::Get() { return gPlatform; }

uint32_t TPlatform::Time() const { return GamePlatformTime(); }

void TPlatform::Sleep(uint32_t ms) { platform::SleepMs(ms); }

bool TPlatform::ShellOpen(const std::string& target) {
  // When embedded, the host program is handed to OpenInShell; otherwise the empty string is
  // passed.
  std::string program = data_->embedded ? data_->hostProgram : std::string();
  return platform::OpenInShell(target, program);
}

void TPlatform::SetWindowTitle(const std::string& title) {
  if (data_->mainWindow) data_->mainWindow->SetTitle(title);
}

std::string TPlatform::WindowTitle() const { return data_->mainWindow ? data_->mainWindow->Title() : std::string(); }

std::string TPlatform::GetClipboardText() {
  return data_->mainWindow ? data_->mainWindow->ClipboardText() : std::string();
}

bool TPlatform::SetClipboardText(const std::string& text) {
  return data_->mainWindow && data_->mainWindow->SetClipboardText(text);
}

bool TPlatform::IsForeground() const { return data_->mainWindow && data_->mainWindow->IsForeground(); }

void ApplyPlatformSetting(TPlatformData& data, const std::string& key, const std::string& value) {
  if (key == "vsync") {
    // Any nonzero integer switches vsync on; text that atoi cannot read, such as "yes", counts as
    // 0, which is off.
    if (data.hooks.setVSync) data.hooks.setVSync(std::atoi(value.c_str()) != 0);
  } else if (key == "memorymax") {
    char text[64];
    // The log recognises this prefix and stores the ceiling instead of taking the text as a
    // folder; "512" becomes "__MEMORYMAX__=512".
    std::snprintf(text, sizeof text, "__MEMORYMAX__=%d", std::atoi(value.c_str()));
    SetLogFolder(text);
  } else if (key == "viewportscale") {
    data.viewportScale = static_cast<float>(std::atof(value.c_str()));
  }
}

bool TPlatform::ToggleFullScreen() {
  // The display switches when there is one, so that its own state follows.
  if (data_->hooks.toggleFullScreen) return data_->hooks.toggleFullScreen();
  if (!data_->mainWindow) return false;
  // This fallback runs only without the display hook: fullScreen flips only when the window
  // accepts the change, and the current state is returned either way.
  bool want = !data_->fullScreen;
  if (data_->mainWindow->SetFullScreen(want)) data_->fullScreen = want;
  return data_->fullScreen;
}

void TPlatform::PostQuit() {
  if (!data_->mainWindow) return;
  platform::NativeMessage m;
  m.kind = platform::MsgKind::Quit;
  data_->mainWindow->Post(m);
}

void TPlatform::AddGlobalTask(TTask* task) { data_->globalTasks.Add(task); }

bool TPlatform::RemoveGlobalTask(TTask* task) { return data_->globalTasks.Remove(task); }
