// The game's entry points: its default settings and its main loop.
#include <cstdio>
#include <memory>
#include <string>

#include "app/log.h"
#include "app/platform.h"
#include "app/platform_data.h"
#include "app/settings.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/game_window.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/scene/text_objects.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "game/front/gamestate.h"
#include "game/front/settings.h"
#include "game/front/sfx_manager.h"
#include "game/menus/credits.h"
#include "game/windows/game_screen_functions.h"
#include "game/menus/privacy_policy.h"
#include "game/windows/game_window_classes.h"
#include "gfx/best_texture_ref.h"
#include "gfx/display.h"
#include "gfx/renderer.h"
#include "main/default_key.h"
#include "main/display_setup.h"
#include "main/platform_main.h"
#include "platform/native_window.h"
#include "res/prefs/prefs.h"
#include "res/strings/string_table.h"
#include "sound/speex_data_source.h"
#include "script/game_state_functions.h"
#include "script/script_code.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

const char* const kModeNames[] = {"brambly_adventure",       "brambly_beadmachine",   "brambly_clothingdisplay",
                                  "brambly_petsupplypuzzle", "brambly_chickensearch", "brambly_chickenchorus",
                                  "brambly_doughballrolling"};
const char* const kMedalNames[] = {
    "brambly_weddingdress",   "brambly_snookums",    "brambly_weddingcake",     "brambly_bouquets",
    "brambly_butterflies",    "brambly_recycle",     "brambly_weddingrings",    "brambly_finish",
    "brambly_beadingmaster",  "brambly_clothingdisplay", "brambly_packaging",   "brambly_chickenchaser",
    "brambly_chickenconductor", "brambly_doughballwrangler"};

std::string Numbered(const char* stem, int index) {
  char key[64];
  snprintf(key, sizeof key, "%s%d", stem, index);
  return key;
}

// The game's state across loop iterations.
struct GameLoopState {
  bool mouseHeld = false;
  bool active = true;
  int previous = kEventNone;
};

}  // namespace

void GamePreInit() {
  SetSetting("gamename", "brambly");
  SetSetting("utf8mode", "1");
  SetSetting("softwaretextureculling", "1");
  // Particles show the frames of an animated texture (the spark sheet).
  SetSetting("animatedparticles", "1");
  SetSetting("encryptionkey", kDefaultEncryptionKey);
  SetSetting("qmgamehandle", "brambly");
  for (int i = 0; i < 7; ++i) SetSetting(Numbered("qmgamemodename", i + 1), kModeNames[i]);
  for (int i = 0; i < 14; ++i) SetSetting(Numbered("qmgamemedalname", i + 1), kMedalNames[i]);
  RegisterSpeexDecoder();
  // Asset maps may name script files; they are compiled when preloaded.
  RegisterScriptCodeLoader();
}

int GameMain(TPlatform* platform, const std::string& commandLine) {
  TPlatformData* data = platform->Data();
  // 1. The window title: the string table's "windowtitle", else the game's
  // name.
  std::string title = data->title;
  if (TStringTable* strings = platform->GetStringTable(); strings && strings->Find("windowtitle"))
    title = strings->LookupWithParams("windowtitle");
  platform->SetWindowTitle(title);
  if (GetSettingFlag("verbosedebug")) Log("Window title: %s", title.c_str());

  // 2. The settings with the preferences store they own ("encryptionkey"
  // has its value by now), then the display at 800 x 600, full screen as
  // the player chose (or this run's "fullscreen" setting says), and the
  // current profile's levels.
  auto settings = std::make_unique<TSettings>();
  // The game state, saved into that store: scripts see it as "game" and
  // its bag as "BAG_INV", scenes through the adventure layer's seam.
  auto gamestate = std::make_unique<tGamestate>();
  GameGlobalObjects& globals = GetGameGlobalObjects();
  globals.game = gamestate.get();
  globals.inventory = &gamestate->Bag(0);
  globals.inventoryName = gamestate->Bag(0).Name();
  SetAdventureGameState(gamestate.get());
  // The sound channels: one manager for the whole run, reached by scripts as
  // "sfx" and by actors and scenes, until the game loop ends.
  tSFXManager sfx;
  SfxInstallation sfxInstalled(sfx);
  settings->SetChannels(&sfx);
  data->mainWindow->Show();
  std::unique_ptr<TEngineDisplay> display;
  settings->ApplyDisplayAtStart([&](int width, int height, bool fullScreen) {
    display = std::make_unique<TEngineDisplay>(*platform, platform->GetWindowManager(), width, height, fullScreen);
  });

  // 2. The screen root at the bottom of the modal stack. (The display will
  // supply its own root window once it exists.)
  TWindowManager* windows = platform->GetWindowManager();
  TWindowScript* script = windows ? windows->Script() : nullptr;
  if (windows) {
    auto screen = std::make_unique<TModalWindow>();
    screen->SetName("screen");
    windows->SetScreen(std::move(screen), 800, 600);
  }

  // 3. The mouse cursor, its tip at (1, 1).
  if (auto cursor = BestTextureRef("cursor/cursor", "?simple"))
    display->Display()->SetMouseImage(cursor, 1, 1, false);

  // 5.-6. Script bindings, then the main script, whose coroutine runs for
  // the whole game. Animation script states get the game's bindings too.
  // The game's window classes also bring its "PushModal" and the script
  // error box.
  AnimationGameBindings animationBindings;
  RegisterSceneClasses();
  RegisterGameFrontClasses();
  std::unique_ptr<GameWindowClasses> gameWindows;
  if (script) {
    gameWindows = std::make_unique<GameWindowClasses>(*script);
    RegisterMenuWindowCreators(*script);
    RegisterTextObjectCreators(*script);
    RegisterGameBindings(script->GetState());
    RegisterGameStateFunctions(script->GetState());
    settings->RegisterFunctions(script->GetState());
    // The scene list, read once in its own state before the main script.
    PublishSceneCount(script->GetState());
    script->RunFile("scripts/mainloop.lua");
    RegisterPrivacyPolicyFunction(script->GetState());
  }

  // 7. Renderer options.
  TRenderer::Get().SetOption("fps", "0");
  TRenderer::Get().SetOption("texture_rectangle", "1");
  TRenderer::Get().SetOption("mac_use_hw_cursors", "1");

  // 8. The game screen's functions (pause, movies, status).
  if (script) RegisterGameScreenFunctions(script->GetState());

  GameLoopState state;
  for (;;) {
    if (state.previous == kEventMouseDown) state.mouseHeld = true;
    if (state.previous == kEventMouseUp) state.mouseHeld = false;
    // A waiting full-screen movie starts while the button is up.
    RunGameMovieHook(state.mouseHeld);

    TPlatformEvent e = platform->GetNextEvent();
    state.previous = e.type;
    if (e.type == kEventQuit) break;
    if (e.type == kEventQuitRequest) {
      // The quit script asks the player from inside the main coroutine.
      // Without a waiting main script, or without that script, nothing can
      // ask: the close request ends the game.
      StopGameMovie();
      if (!script || !script->IsSuspended() || !script->RunFile("scripts/quitverify.lua")) platform->PostQuit();
    }
    // The player switched the display with alt+enter: remembered for the
    // next start.
    if (e.type == kEventFullScreenToggled) settings->StoreFullScreen(e.code == 1);
    if (e.type == kEventActivate) state.active = e.code == 1;
    // Losing the focus pauses the game.
    if (e.type == kEventActivate || !state.active) PauseOnFocusLoss(state.active);
    if (e.type == kEventMouseMove && !state.active) continue;
    if (windows) windows->HandlePlatformEvent(e);
  }
  Log("Game main loop ended");
  ResetGamePause();
  // The game state goes before its store.
  SetAdventureGameState(nullptr);
  globals.game = nullptr;
  globals.inventory = nullptr;
  gamestate.reset();
  // The store saves once more as it goes.
  settings->SetChannels(nullptr);
  settings.reset();
  return 0;
}
