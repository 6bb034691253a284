/*
 * Plain data shared by TPlatform and the subsystems around it; every field is public and
 * default-initialised, and the objects it owns are released in its out-of-line destructor.
 */
#pragma once
// The platform's state for one process: the window, folders, times, flags
// and the engine-wide tasks.
#include <cstdint>
#include <memory>
#include <string>

#include "app/platform_hooks.h"
#include "app/random.h"
#include "app/task_list.h"

namespace platform {
class NativeWindow;
class SingleInstance;
}  // namespace platform
class TReplay;

struct TPlatformData {
  TPlatformData();
  ~TPlatformData();

  bool embedded = false;
  bool embedTest = false;
  bool pageHosted = false;  // "-pq="
  bool portalMode = false;  // "-msn" or "-zylom"
  bool headless = false;
  float scaleX = 1.0f, scaleY = 1.0f;
  // Written by the "viewportscale" setting through ApplyPlatformSetting.
  float viewportScale = 1.0f;

  // Activation and window state.
  bool active = true;
  bool activationPending = false;
  bool redrawPending = false;
  bool closeRequested = false;
  bool displayLostPending = false;
  bool mouseLeftPending = false;
  bool minimizedFromFullScreen = false;
  bool hidden = false;
  // Updated by ToggleFullScreen only when no toggleFullScreen hook is installed.
  bool fullScreen = false;
  bool overlayOn = false;  // the debug overlay (alt+F1)
  uint32_t clickSuppressStart = 0;
  bool clickSuppressed = false;
  uint32_t highSurrogate = 0;
  bool firstEventDone = false;

  std::string commandLine;
  std::string assetsFolder;
  std::string moduleFolder;
  std::string modulePath;
  std::string userDataFolder;
  std::string commonDataFolder;
  std::string desktopDirectory;
  std::string startDirectory;
  std::string hostProgram;

  uint32_t startTime = 0;
  TRandom random;
  // Backs TPlatform::AddGlobalTask and RemoveGlobalTask.
  TTaskList globalTasks;

  // Null is allowed; each TPlatform method that uses the window checks it first.
  std::unique_ptr<platform::NativeWindow> mainWindow;
  uint64_t externalWindowParent = 0;
  std::unique_ptr<platform::SingleInstance> instanceLock;
  // While it exists, the replay collects every logged message through its log listener.
  std::unique_ptr<TReplay> replay;

  std::string title;
  std::string version;
  std::string internalName;
  int screenWidth = 0, screenHeight = 0;

  TPlatformHooks hooks;
};
