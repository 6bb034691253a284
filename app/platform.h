#pragma once
// TPlatform: the facade the game receives. It forwards to the platform data
// and gives access to the engine's managers once they exist.
#include <cstdint>
#include <string>

#include "app/platform_event.h"

struct TPlatformData;
namespace platform {
struct NativeMessage;
}
class TTask;
class TWindowManager;
class TStringTable;
class TSoundManager;

// What a changed setting means to the platform: "vsync" goes to the
// display, "memorymax" to the log, "viewportscale" to the platform data.
// Installed as the settings' platform hook once the platform exists.
void ApplyPlatformSetting(TPlatformData& data, const std::string& key, const std::string& value);

class TPlatform {
 public:
  explicit TPlatform(TPlatformData* data);
  ~TPlatform();
  TPlatform(const TPlatform&) = delete;
  TPlatform& operator=(const TPlatform&) = delete;

  // The one platform, or null before it is made and after it is gone.
  static TPlatform* Get();

  TPlatformEvent GetNextEvent();

  uint32_t Time() const;  // platform time in milliseconds
  void Sleep(uint32_t ms);
  bool ShellOpen(const std::string& target);
  void SetWindowTitle(const std::string& title);
  std::string WindowTitle() const;
  std::string GetClipboardText();
  bool SetClipboardText(const std::string& text);
  bool IsForeground() const;
  // Returns the new state (true: full screen).
  bool ToggleFullScreen();
  void PostQuit();
  void AddGlobalTask(TTask* task);
  bool RemoveGlobalTask(TTask* task);

  TWindowManager* GetWindowManager() const { return windowManager_; }
  TStringTable* GetStringTable() const { return stringTable_; }
  TSoundManager* GetSoundManager() const { return soundManager_; }
  void SetWindowManager(TWindowManager* m) { windowManager_ = m; }
  void SetStringTable(TStringTable* t) { stringTable_ = t; }
  void SetSoundManager(TSoundManager* m) { soundManager_ = m; }

  TPlatformData* Data() const { return data_; }

 private:
  // Applies what the window itself does for a message (activation, close
  // requests, ...) and returns the event the game sees.
  TPlatformEvent Translate(const platform::NativeMessage& msg);
  void SetActive(bool state, bool force);

  TPlatformData* data_;
  TWindowManager* windowManager_ = nullptr;
  TStringTable* stringTable_ = nullptr;
  TSoundManager* soundManager_ = nullptr;
};
