#pragma once
// TChoosePlayer: the player chooser's window (layout type "TChoosePlayer").
// When it is made, and whenever the script function "SetPlayerChoices"()
// asks, it runs "UpdatePlayerChoices( current, count, { 'name', ... } )" in
// the main script with the current profile, the profile count and the
// names of the first ten profiles; the dialog script builds its choices
// from that call. The choices are toggle buttons "button0" .. "button9" of
// its layer: "GetCurrentSelectedUser"() answers the number of the first
// one that is on (0 when none is), "GetSelectedPlayerName"() that
// profile's name.
//
// Names are quoted as script strings: backslash, quote, line breaks and NUL
// are escaped, so a typed name can neither break the call nor run as
// script.
#include <memory>
#include <string>
#include <vector>

#include "ui/window.h"

class TWindowScript;

class TChoosePlayer : public TWindow {
 public:
  static constexpr int kMaxChoices = 10;

  TChoosePlayer();
  ~TChoosePlayer() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TChoosePlayer"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TChoosePlayer::Create || TWindow::IsKindOf(id); }

  void PostInit(const TWindowStyle& style) override;

  // Runs the dialog's UpdatePlayerChoices with the profiles.
  void SetPlayerChoices();
  int CurrentSelectedUser();
  std::string SelectedPlayerName();

  // The script text for the profiles of the settings.
  static std::string ChoicesCall(int current, const std::vector<std::string>& names);
  // `text` between single quotes, escaped.
  static std::string Quoted(const std::string& text);
  // The newest chooser, or null.
  static TChoosePlayer* Current();
};

// "SetPlayerChoices", "GetCurrentSelectedUser", "GetSelectedPlayerName" on
// the main script state (acting on the open chooser).
void RegisterChoosePlayerFunctions(TWindowScript& script);
