#include "app/platform.h"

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
  if (gPlatform == this) gPlatform = nullptr;
}

TPlatform* TPlatform::Get() { return gPlatform; }

uint32_t TPlatform::Time() const { return GamePlatformTime(); }

void TPlatform::Sleep(uint32_t ms) { platform::SleepMs(ms); }

bool TPlatform::ShellOpen(const std::string& target) {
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

bool TPlatform::ToggleFullScreen() {
  if (!data_->mainWindow) return false;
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
