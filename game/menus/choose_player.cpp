/*
 * Implements the choose-player window and the global script functions that act on it. Each window
 * pushes itself onto a list of open choosers, and the script functions always use the newest one
 * still open. SetPlayerChoices turns the settings' profile names into an UpdatePlayerChoices call
 * and runs it in the window manager's script. The selection is read back by scanning toggle
 * buttons "button0" onward on the modal layer, or on the window when none is open.
 */
#include "game/menus/choose_player.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/front/settings.h"
#include "script/binding.h"
#include "ui/modal_window.h"
#include "ui/widget_interfaces.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

std::vector<TChoosePlayer*>& OpenWindows() {
  static std::vector<TChoosePlayer*> windows;
  return windows;
}

void SetChoicesOfCurrent() {
  if (TChoosePlayer* chooser = TChoosePlayer::Current()) chooser->SetPlayerChoices();
}
int32_t CurrentSelectedUserOfCurrent() {
  TChoosePlayer* chooser = TChoosePlayer::Current();
  // With no chooser the answer matches the one for no button on: profile 0.
  return chooser ? chooser->CurrentSelectedUser() : 0;
}
std::string SelectedPlayerNameOfCurrent() {
  TChoosePlayer* chooser = TChoosePlayer::Current();
  return chooser ? chooser->SelectedPlayerName() : "";
}

}  // namespace

TChoosePlayer::TChoosePlayer() { OpenWindows().push_back(this); }

TChoosePlayer::~TChoosePlayer() {
  auto& open = OpenWindows();
  // Removes this window wherever it sits, so Current stays the newest chooser still open.
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

std::unique_ptr<TWindow> TChoosePlayer::Create() { return std::make_unique<TChoosePlayer>(); }

TChoosePlayer* TChoosePlayer::Current() { return OpenWindows().empty() ? nullptr : OpenWindows().back(); }

void TChoosePlayer::PostInit(const TWindowStyle& style) {
  TWindow::PostInit(style);
  SetPlayerChoices();
}

// Escapes text for a single-quoted script string: O'Neil becomes 'O\'Neil', a zero byte \000.
std::string TChoosePlayer::Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\000"; break;
      default: out += c;
    }
  }
  return out + "'";
}

std::string TChoosePlayer::ChoicesCall(int current, const std::vector<std::string>& names) {
  std::string list = "{";
  // The list stops at kMaxChoices names while the count argument stays the full profile count.
  for (size_t i = 0; i < names.size() && i < kMaxChoices; ++i) list += Quoted(names[i]) + ",";
  list += "}";
  char head[64];
  snprintf(head, sizeof head, "UpdatePlayerChoices( %d, %d, ", current, static_cast<int>(names.size()));
  // Current 1 with "Ann" and "Bo" gives UpdatePlayerChoices( 1, 2, {'Ann','Bo',} ).
  return head + list + " )";
}

void TChoosePlayer::SetPlayerChoices() {
  TSettings* settings = TSettings::Get();
  TWindowManager* windows = TWindowManager::Get();
  TWindowScript* script = windows ? windows->Script() : nullptr;
  // Without settings or a script nothing is sent.
  if (!settings || !script) return;
  std::vector<std::string> names;
  for (int i = 0; i < settings->UserCount(); ++i) names.push_back(settings->UserName(i));
  std::string call = ChoicesCall(settings->CurrentUser(), names);
  script->DoString(call.c_str(), static_cast<int>(call.size()));
}

int TChoosePlayer::CurrentSelectedUser() {
  // An open modal's buttons replace the window's own.
  TWindow* layer = GetModal() ? static_cast<TWindow*>(GetModal()) : this;
  for (int i = 0; i < kMaxChoices; ++i) {
    char name[16];
    snprintf(name, sizeof name, "button%d", i);
    auto* button = dynamic_cast<TToggleable*>(layer->FindChild(name, -1));
    // The first button found on wins; with none on, the answer is 0.
    if (button && button->IsOn()) return i;
  }
  return 0;
}

std::string TChoosePlayer::SelectedPlayerName() {
  TSettings* settings = TSettings::Get();
  return settings ? settings->UserName(CurrentSelectedUser()) : "";
}

// These act on whichever chooser is current when called, not on one bound window.
void RegisterChoosePlayerFunctions(TWindowScript& script) {
  RegisterFunction(script.GetState(), "SetPlayerChoices", &SetChoicesOfCurrent);
  RegisterFunction(script.GetState(), "GetCurrentSelectedUser", &CurrentSelectedUserOfCurrent);
  RegisterFunction(script.GetState(), "GetSelectedPlayerName", &SelectedPlayerNameOfCurrent);
}
