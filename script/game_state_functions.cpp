/*
 * Exposes the game state singleton to scripts: each wrapper forwards its arguments to
 * TGameState::Get(), and RegisterGameStateFunctions binds the wrappers under script-visible names
 * on the given interpreter state.
 */
#include "script/game_state_functions.h"

#include "app/game_state.h"
#include "script/binding.h"

namespace {
std::string GetState(std::string key) { return TGameState::Get().GetState(key); }
void SetState(std::string key, std::string value) { TGameState::Get().SetState(key, value); }
bool QueryMuteGame() { return TGameState::Get().QueryMuteGame(); }
bool QueryRestartMode() { return TGameState::Get().QueryRestartMode(); }
bool QueryJumpToMenu() { return TGameState::Get().QueryJumpToMenu(); }
}  // namespace

void RegisterGameStateFunctions(lua_State* L) {
  RegisterFunction(L, "GetState", &GetState);
  // The setter is registered with a leading underscore, so scripts see it as _SetState rather than
  // SetState.
  RegisterFunction(L, "_SetState", &SetState);
  RegisterFunction(L, "QueryMuteGame", &QueryMuteGame);
  RegisterFunction(L, "QueryRestartMode", &QueryRestartMode);
  RegisterFunction(L, "QueryJumpToMenu", &QueryJumpToMenu);
}
