// Start-up in its fixed order, and shut-down in reverse.
#include "main/platform_main.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "app/cheat_code.h"
#include "app/command_line.h"
#include "app/dll_game_state.h"
#include "app/game_state.h"
#include "app/log.h"
#include "app/machine_id.h"
#include "app/platform.h"
#include "app/platform_data.h"
#include "app/platform_time.h"
#include "app/replay.h"
#include "app/settings.h"
#include "main/sound_setup.h"
#include "platform/data_folders.h"
#include "platform/files.h"
#include "platform/loadable_module.h"
#include "platform/machine.h"
#include "platform/native_window.h"
#include "platform/single_instance.h"
#include "platform/time.h"
#include "res/asset_manager.h"
#include "res/file_system.h"
#include "res/strings/string_loading.h"
#include "res/strings/string_table.h"
#include "res/whole_file.h"
#include "res/xml/settings_file.h"
#include "sound/sound_manager.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

constexpr int kExitHostWindow = -1;
constexpr int kExitStartFailed = 1;
constexpr int kExitBadReplay = 2;

// The optional test harness next to the executable.
struct Harness {
  std::unique_ptr<platform::LoadableModule> module;
  void* window = nullptr;
};

Harness LoadHarness(const std::string& moduleFolder, const std::string& commandLine) {
  Harness h;
  h.module = platform::LoadableModule::Open(moduleFolder + platform::SharedLibraryName("qmHarness.dll"));
  if (!h.module) return h;
  using HookFn = void* (*)(const char*);
  if (auto hook = h.module->Function<HookFn>("TestHook")) h.window = hook(commandLine.c_str());
  return h;
}

void CloseHarness(Harness& h) {
  if (!h.module || !h.window) return;
  // Stands in for posting a quit message to the harness window.
  using QuitFn = void (*)(void*);
  if (auto quit = h.module->Function<QuitFn>("TestHookQuit")) quit(h.window);
}

// The value after `option`: up to the next blank, or, in double quotes (as
// JoinCommandLine writes values holding blanks), up to the closing quote.
std::string OptionValue(const std::string& commandLine, const std::string& option) {
  size_t at = commandLine.find(option);
  if (at == std::string::npos) return std::string();
  size_t start = at + option.size();
  if (start < commandLine.size() && commandLine[start] == '"') {
    size_t close = commandLine.find('"', start + 1);
    return commandLine.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
  }
  size_t end = commandLine.find(' ', start);
  return commandLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Game coordinates are the 800 x 600 logical screen, stretched over the
// window's client area.
void WindowToGame(const TPlatformData& data, int& x, int& y) {
  int w = 0, h = 0;
  data.mainWindow->ClientSize(w, h);
  if (w > 0 && h > 0) {
    x = x * 800 / w;
    y = y * 600 / h;
  }
}

// The asset cache lives exactly as long as start-up and the game.
struct AssetManagerScope {
  TAssetManager manager;
  AssetManagerScope() { SetAssetManager(&manager); }
  ~AssetManagerScope() { SetAssetManager(nullptr); }
};

}  // namespace

int PlatformMain(const std::string& commandLine, GameMainFn gameMain) {
  const std::string moduleFolder = platform::ExecutableFolder();

  // 1. The optional test harness.
  Harness harness = LoadHarness(moduleFolder, commandLine);

  // 2. Options that shape start-up.
  const bool hasHostWindow = HasOption(commandLine, "-wnd=");
  const bool skipInstanceCheck = hasHostWindow || HasOption(commandLine, "--multiple");
  const bool headless = HasOption(commandLine, "--headless");

  // Replays run on the virtual clock from the very start so runs repeat.
  std::unique_ptr<TReplay> replay;
  if (HasOption(commandLine, "--replay=")) {
    std::string error;
    replay = TReplay::Load(OptionValue(commandLine, "--replay="), error);
    if (!replay) {
      fprintf(stderr, "brambly: %s\n", error.c_str());
      return kExitBadReplay;
    }
    platform::UseVirtualTime(true);
  }

  // What a headless run mixed can be kept as a WAV file (replays check what
  // was heard). The file is made now, so a path that cannot be written stops
  // the start instead of losing the recording at the end.
  std::string recordAudio;
  if (HasOption(commandLine, "--record-audio=")) {
    recordAudio = OptionValue(commandLine, "--record-audio=");
    if (!headless) {
      fprintf(stderr, "brambly: --record-audio needs --headless (a sound card's output is not recorded)\n");
      return kExitStartFailed;
    }
    if (!recordAudio.empty() && recordAudio[0] != '/') recordAudio = platform::CurrentDirectory() + "/" + recordAudio;
    std::FILE* probe = recordAudio.empty() ? nullptr : std::fopen(recordAudio.c_str(), "wb");
    if (!probe) {
      fprintf(stderr, "brambly: cannot write the audio recording '%s'\n", recordAudio.c_str());
      return kExitStartFailed;
    }
    std::fclose(probe);
  }

  // 3. The C library's generator.
  srand(platform::TimeGetTime() * 8627u % 104729u);

  // 4.-7. The platform data with its managers, the executable's folders and
  // the current directory.
  auto data = std::make_unique<TPlatformData>();
  AssetManagerScope assets;
  auto stringTable = std::make_unique<TStringTable>();
  auto windowManager = std::make_unique<TWindowManager>();
  data->headless = headless;
  data->commandLine = commandLine;
  data->replay = std::move(replay);
  data->modulePath = platform::ExecutablePath();
  data->moduleFolder = moduleFolder;
  data->startDirectory = platform::CurrentDirectory() + "/";
  platform::ChangeDirectory(moduleFolder);

  // 8. One copy per installation.
  if (!skipInstanceCheck) {
    bool running = false;
    data->instanceLock = platform::SingleInstance::Acquire(
        platform::SingleInstance::NameFromPath(data->modulePath), running);
    if (running) return 0;
  }

  // 9. Folders, version and title.
  data->assetsFolder = moduleFolder + "assets/";
  data->startTime = platform::TimeGetTime();
  SetPlatformTimeBase(data->startTime);
  data->userDataFolder = data->commonDataFolder = data->desktopDirectory = moduleFolder;
  data->version = LK_VERSION;
  data->internalName = LK_INTERNAL_NAME;
  data->title = GetSetting("gamename", LK_PRODUCT_NAME);
  if (data->title.empty()) data->title = GetSetting("gamename", "Lanternkit Application");

  // 11. Embedding.
  if (hasHostWindow) {
    data->externalWindowParent = ParseHostWindow(commandLine).value_or(0);
    if (!data->externalWindowParent) {
      fprintf(stderr, "brambly: -wnd= needs a host window id\n");
      return kExitHostWindow;
    }
    data->embedded = true;
    SetSetting("activex", "1");
  }
  if (HasOption(commandLine, "--axtest")) data->embedded = data->embedTest = true;
  data->pageHosted = HasOption(commandLine, "-pq=");
  data->portalMode = HasOption(commandLine, "-msn") || HasOption(commandLine, "-zylom");
  data->hostProgram = ParseHostProgram(commandLine).value_or(std::string());

  // 12. Data folders.
  if (!data->embedded || data->pageHosted) {
    std::string maker = GetSetting("publisher", "Quillmark");
    std::string user = platform::ResolveDataFolder(platform::UserDataRoot(), maker, data->title);
    if (user.empty() || !platform::IsWritableFolder(user)) {
      std::string text = "The data folder for " + data->title + " under " + platform::UserDataRoot() + "/" + maker +
                         " cannot be created or written.";
      platform::ShowMessageBox(data->title, text, true);
      return kExitStartFailed;
    }
    data->userDataFolder = user;
    std::string common = platform::ResolveDataFolder(platform::CommonDataRoot(), maker, data->title);
    data->commonDataFolder = common.empty() ? user : common;
    std::string desktop = platform::DesktopFolder();
    data->desktopDirectory = desktop.empty() ? user : desktop;
  }
  std::optional<std::string> workingDirectory = ParseWorkingDirectory(commandLine);
  if (workingDirectory) platform::ChangeDirectory(*workingDirectory);

  // 13. The log; the switch of directory is its first line, once it is open.
  if (!data->embedded || data->pageHosted) SetLogFolder(data->userDataFolder.c_str());
  if (workingDirectory) Log("Switching current directory to: %s", workingDirectory->c_str());

  // 14. The facade; settings changes now reach the platform.
  auto facade = std::make_unique<TPlatform>(data.get());
  facade->SetStringTable(stringTable.get());
  facade->SetWindowManager(windowManager.get());
  TPlatformData* raw = data.get();
  SetPlatformSettingHook([raw](const std::string& k, const std::string& v) { ApplyPlatformSetting(*raw, k, v); });

  // 15.-17.
  SetSetting("memorymax", "100000000");
  SetSetting("texturememorymax", "100000000");
  if (HasOption(commandLine, "--stringtest")) SetSetting("stringtest", "1");
  SetSetting("utf8modeinit", GetSetting("utf8mode", ""));
  uint32_t seed[4];
  for (uint32_t& word : seed)
    word = static_cast<uint32_t>(rand()) * static_cast<uint32_t>(rand()) * 8u + (static_cast<uint32_t>(rand()) >> 3);
  data->random.SeedByArray(seed, 4);

  // 18. The window-script system with the main script state; it installs
  // itself in the window manager.
  auto windowScript = std::make_unique<TWindowScript>();
  TWindowManager* wm = windowManager.get();
  TWindowScript* ws = windowScript.get();
  data->hooks.inputBlocked = [wm] { return wm->InputBlocked(); };
  data->hooks.suspended = [wm] { return wm->DrawingSuspended(); };
  data->hooks.invalidate = [wm] { wm->Invalidate(); };
  data->hooks.closing = [ws] { ws->SetClosing(); };

  // 19. The machine identifier.
  SetSetting("computerid", ComputerIdFromAddress(platform::FirstAdapterHardwareAddress()));

  // 20. The settings file: its values replace the game's defaults, and its
  // "gamename" becomes the title.
  ReadSettingsFile();
  data->title = GetSetting("gamename", data->title);

  // 21. The file roots and the file index.
  RegisterFileRoots(data->userDataFolder, data->commonDataFolder, data->desktopDirectory);
  // Half-written replacements of a killed run go before the index sees them.
  RemoveAbandonedReplacements();
  BuildFileIndex();

  // 22. The string tables.
  if (LoadStartupStringTables(*stringTable)) windowScript->SetStringsLoaded(true);
  else Log("No string table \"strings.xml\" was loaded");

  // 23. Version and title are known.
  SetSetting("buildtag", data->internalName);
  Log("%s, version %s.", data->title.c_str(), data->version.c_str());
  SetSetting("gamename", data->title);
  SetSetting("version", data->version);

  // 24. The Ogg decoder and the game state.
  RegisterEngineSoundDecoders();
  TGameState::Get();

  // 25. The main window.
  if (headless) {
    data->mainWindow = platform::CreateHeadlessWindow("Quillmark", 480, 360);
  } else {
    std::string error;
    data->mainWindow = platform::CreateSdlWindow("Quillmark", 480, 360, error);
    if (!data->mainWindow) {
      std::string text = "Cannot open the game window (" + error + "). Run with --headless to play without a display.";
      Log("%s", text.c_str());
      fprintf(stderr, "brambly: %s\n", text.c_str());
      TGameState::Destroy();
      return kExitStartFailed;
    }
  }
  if (data->externalWindowParent && !data->mainWindow->EmbedInto(data->externalWindowParent)) {
    Log("Error: mExternalWindowParent is lost, exiting!");
    TGameState::Destroy();
    return kExitHostWindow;
  }
  if (data->embedTest) {
    SetSetting("activex", "1");
    data->mainWindow->SetClientSize(960, 720);
    data->mainWindow->Show();
  }
  SetSetting("hwnd", std::to_string(data->mainWindow->NativeId()));
  data->hooks.windowToGame = [raw](int& x, int& y) { WindowToGame(*raw, x, y); };

  // 26. The sound manager.
  std::unique_ptr<TSoundManager> soundManager = CreateEngineSoundManager(*facade, headless, recordAudio);

  // 27. Settings from the command line.
  SetSetting("startupdir", data->startDirectory);
  if (auto code = ParseCheatCode(commandLine)) SetSetting("cheatcode", *code);
  for (const auto& [key, value] : ParseOptionsList(commandLine)) SetSetting(key, value);

  // 28. Game-state plug-ins from the current directory.
  LoadGameStatePlugins(".");

  // 29. What scripts may ask of the start.
  TGameState::Get().SetState("cmdline", commandLine);
  TGameState::Get().SetState("commondatadir", data->commonDataFolder);
  TGameState::Get().SetState("userdatadir", data->userDataFolder);

  // 30. The game.
  int result = gameMain(facade.get(), commandLine);
  if (data->replay && data->replay->Failed()) result = kExitStartFailed;

  // 31. Shut-down.
  CloseHarness(harness);
  DetachEngineSoundManager(*facade);
  soundManager.reset();
  // The window-script system takes the windows (which may hold script
  // values) with it before its state closes.
  data->hooks.inputBlocked = nullptr;
  data->hooks.suspended = nullptr;
  data->hooks.invalidate = nullptr;
  data->hooks.closing = nullptr;
  windowScript.reset();
  data->globalTasks.Clear();
  SetPlatformSettingHook(nullptr);
  facade.reset();
  TGameState::Destroy();
  windowManager.reset();
  data.reset();
  stringTable.reset();
  ResetSharedSceneStrings();
  ResetFileSystem();
  ClearSettings();
  return result;
}
