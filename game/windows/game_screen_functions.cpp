/*
 * Binds small game-screen functions for scripts, most of them thin wrappers over pause, preference
 * and game-state calls. It also holds the focus-loss pause check that the game loop calls on
 * activation events.
 */
#include "game/windows/game_screen_functions.h"

#include <string>

#include "app/game_state.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/dispatch.h"
#include "game/adventure/scene/game_window.h"
#include "res/prefs/prefs.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"

namespace {

void EnterPause(bool showCursor) { EnterGamePause(showCursor); }
void ExitPause() { ExitGamePause(); }
bool IsPaused() { return IsGamePaused(); }
bool IsGameRunning() { return TGame::Get() != nullptr; }

bool IsVoiceEnabled() {
  TPrefs* prefs = GamePrefs();
  // Without preferences, voice counts as enabled, matching the "1" default.
  if (!prefs) return true;
  // "curuser" defaults to -1 and selects the profile whose voice setting is read.
  int user = prefs->ReadInt("curuser", -1, -1);
  // Any stored value other than exactly "1", such as "0" or "true", means voice is off.
  return prefs->ReadString("voiceoveractive", "1", user) == "1";
}

void GlobalFlash(std::string movie) {
  DebugTrace("GlobalFlash(%s)\n", movie);
  // Only records the movie; whatever reads the pending game movie plays it.
  SetPendingGameMovie(movie);
}

void zvSetStatus(std::string text) {
  DebugTrace("zvSetStatus(%s)\n", text);
  TGameState::Get().SetState("status", text);
}

}  // namespace

void RegisterGameScreenFunctions(lua_State* L) {
  RegisterGameFunction(L, "EnterPause", &EnterPause);
  RegisterGameFunction(L, "zvSetStatus", &zvSetStatus);
  RegisterGameFunction(L, "IsPaused", &IsPaused);
  RegisterGameFunction(L, "IsGameRunning", &IsGameRunning);
  RegisterGameFunction(L, "ExitPause", &ExitPause);
  RegisterGameFunction(L, "IsVoiceEnabled", &IsVoiceEnabled);
  RegisterGameFunction(L, "GlobalFlash", &GlobalFlash);
}

void PauseOnFocusLoss(bool active) {
  // One pause per loss of the focus, even while the main script has not
  // yet run the pause it was asked to open.
  static bool asked = false;
  if (active) {
    // Regaining the focus re-arms the flag, so the next loss can pause again.
    asked = false;
    return;
  }
  if (asked || IsGamePaused()) return;
  TGame* game = TGame::Get();
  TWindowManager* m = TWindowManager::Get();
  // Pauses only when the game's own layer is the top modal, so a menu or dialog above the game is
  // left alone.
  if (!game || !m || !m->TopModal() || game->GetModal() != m->TopModal()) return;
  DebugTrace("The game lost the focus: pause\n");
  asked = true;
  game->OpenPause();
}
