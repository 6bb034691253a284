/*
 * Implements the main menu window and the profile source it reads. A replaceable MenuProfiles
 * pointer, by default the settings-backed object, answers the profile count, the current name and
 * whether a saved game exists. Refresh asks it and shows or hides the named children. gCurrent
 * tracks the last menu made so that the script function SetWelcomeName can refresh it; the
 * constructor sets it, and the destructor clears it only if it still points at that menu.
 */
#include "game/menus/main_menu.h"

#include "app/game_state.h"
#include "app/platform.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/game_bindings.h"
#include "game/front/gamestate.h"
#include "game/front/settings.h"
#include "game/front/sfx_manager.h"
#include "res/file_system.h"
#include "res/strings/string_table.h"
#include "script/binding.h"
#include "ui/widget_interfaces.h"
#include "ui/widgets/text.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

constexpr char kMenuMusic[] = "audio/music/mainmenumusic";
constexpr char kScreenTime[] = "MainMenuScreenTime";

// The player profiles of the game's settings.
class SettingsProfiles final : public MenuProfiles {
 public:
  int Count() override { return TSettings::Get() ? TSettings::Get()->UserCount() : 0; }
  std::string CurrentName() override {
    TSettings* settings = TSettings::Get();
    // The name of the current user's profile, or empty when there are no settings.
    return settings ? settings->UserName(settings->CurrentUser()) : std::string();
  }
  bool HasSavedGame() override {
    auto* game = dynamic_cast<tGamestate*>(GetGameGlobalObjects().game);
    return game && game->HasSavedGame();
  }
};

SettingsProfiles gSettingsProfiles;
MenuProfiles* gProfiles = &gSettingsProfiles;
TMainMenu* gCurrent = nullptr;

tSFXManager* Sfx() { return dynamic_cast<tSFXManager*>(GetGameGlobalObjects().sfx); }


std::string Welcome(const std::string& name) {
  TPlatform* platform = TPlatform::Get();
  TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
  // Without a string table the bare name is shown.
  if (!strings) return name;
  return strings->LookupWithParams("welcome", name);
}

void SetWelcomeName() {
  if (gCurrent) gCurrent->Refresh();
}

}  // namespace

// Null restores the default, so gProfiles is never null.
void SetMenuProfiles(MenuProfiles* profiles) { gProfiles = profiles ? profiles : &gSettingsProfiles; }

TMainMenu::TMainMenu() { gCurrent = this; }

TMainMenu::~TMainMenu() {
  if (gCurrent == this) gCurrent = nullptr;
  TGameState::Get().SetState(kScreenTime, "0");
}

std::unique_ptr<TWindow> TMainMenu::Create() { return std::make_unique<TMainMenu>(); }

TMainMenu* TMainMenu::Current() { return gCurrent; }

void TMainMenu::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  if (tSFXManager* sfx = Sfx()) {
    // Every channel is stopped before the music starts, so no earlier sound plays over the menu.
    sfx->KillAll();
    // Through the music channel: group 1001, looping until someone stops it.
    sfx->PlayMusic(kMenuMusic, true);
  } else {
    DebugTrace("TMainMenu: no sound channels for %s\n", kMenuMusic);
  }
  TGameState::Get().SetState(kScreenTime, "1");
}

void TMainMenu::PostInit(const TWindowStyle& style) {
  TWindow::PostInit(style);
  // Called after the base PostInit, because the children it looks up exist only from then on.
  Refresh();
  if (!::Exists("xsell/xsell.xml"))
    if (TWindow* more = FindChild("moregames")) more->ClearFlags(kWindowVisible);
}

void TMainMenu::Refresh() {
  auto show = [this](const char* name, bool on) {
    TWindow* w = FindChild(name);
    if (!w) return;
    if (on)
      w->AddFlags(kWindowVisible);
    else
      w->ClearFlags(kWindowVisible);
  };
  int profiles = gProfiles->Count();
  if (profiles > 0) {
    if (auto* text = dynamic_cast<TText*>(FindChild("welcome"))) text->SetLabel(Welcome(gProfiles->CurrentName()));
    show("welcome", true);
    show("changeplayer", true);
  } else {
    // "load_game" is set again below after both branches, so its final state follows the saved
    // game whether or not a profile exists.
    for (const char* name : {"welcome", "changeplayer", "load_game", "resume_game"}) show(name, false);
  }
  bool saved = gProfiles->HasSavedGame();
  show("load_game", saved);
  // Resuming needs a profile with a game to go back to.
  if (profiles > 0) show("resume_game", saved);
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
}

void RegisterMainMenuFunctions(TWindowScript& script) {
  RegisterFunction(script.GetState(), "SetWelcomeName", &SetWelcomeName);
}
