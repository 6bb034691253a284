#pragma once
// TMainMenu (layout type "TMainMenu"): the main menu's root window. Made, it
// stops every sound channel, starts "audio/music/mainmenumusic" looping in
// the music group and sets the engine game-state value
// "MainMenuScreenTime" to "1" ("0" again when it goes; play metrics time the
// menu by it). It registers "SetWelcomeName" and refreshes the windows that
// depend on the player profile after its layout and on that call:
//   "welcome"      the string "welcome" with the profile's name as %1
//   "welcome", "changeplayer", "load_game", "resume_game"
//                  hidden while no profile exists
//   "load_game"    shown exactly while a saved game exists
//   "resume_game"  with a profile, shown exactly while a saved game exists
//   "moregames"    hidden when "xsell/xsell.xml" does not exist
// Missing windows are skipped.
#include <memory>
#include <string>

#include "ui/window.h"

class TWindowScript;

// What the main menu asks about player profiles and saved games.
class MenuProfiles {
 public:
  virtual ~MenuProfiles() = default;
  virtual int Count() = 0;
  virtual std::string CurrentName() = 0;
  virtual bool HasSavedGame() = 0;
};
// The profiles the main menu asks (not owned; null: the game's settings and
// the game state's saved game).
void SetMenuProfiles(MenuProfiles* profiles);

class TMainMenu : public TWindow {
 public:
  TMainMenu();
  ~TMainMenu() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TMainMenu"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TMainMenu::Create || TWindow::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  void PostInit(const TWindowStyle& style) override;

  // Shows and hides the profile-dependent windows and fills the welcome.
  void Refresh();
  // The main menu made last that still exists (null when none).
  static TMainMenu* Current();
};

// Registers "SetWelcomeName" (refreshes the current main menu).
void RegisterMainMenuFunctions(TWindowScript& script);
