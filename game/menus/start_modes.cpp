/*
 * Turns a start-mode number from the menu script into the starting action on the global game
 * state. It also publishes the mode numbers to scripts as the global STARTMODE table, next to the
 * SetStartMode function.
 */
#include "game/menus/start_modes.h"

#include "game/adventure/debug_trace.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/started_scene.h"
#include "game/front/gamestate.h"
#include "game/menus/choose_scene.h"
#include "script/binding.h"
#include "script/lang/lua.h"
#include "ui/window_script.h"

namespace {

// A script-facing wrapper with a fixed 32-bit parameter for the binding; it passes the value
// straight to SetStartMode.
bool LuaSetStartMode(int32_t mode) { return SetStartMode(mode); }

}  // namespace

bool SetStartMode(int mode) {
  auto* game = dynamic_cast<tGamestate*>(GetGameGlobalObjects().game);
  // The range is checked before the game state, so kStartNone (0) or 7 both log "Bad STARTMODE"
  // and fail even when a game exists.
  if (mode < kStartNew || mode > kStartActivity) {
    DebugTrace("Bad STARTMODE %d\n", mode);
    return false;
  }
  if (!game) {
    DebugTrace("SetStartMode(%d): no game state\n", mode);
    return false;
  }
  switch (mode) {
    case kStartNew:
      game->Reset();
      // When the first scene fails, the freshly reset state is never saved.
      if (!JumpToScene(0)) return false;
      game->SaveCurrent();
      return true;
    case kStartLoad:
    case kStartResume: {
      game->LoadCurrent();
      const std::string scene = game->Scene();
      // Game over leaves a save without a scene: nothing to go back to.
      if (scene.empty()) {
        DebugTrace("SetStartMode(%d): the saved game has no scene\n", mode);
        return false;
      }
      return LoadStartedScene(scene);
    }
    // After the range check only kStartActivity can reach this case.
    default:
      game->LoadCurrent();
      return true;
  }
}

void RegisterStartModeFunctions(TWindowScript& script) {
  lua_State* L = script.GetState();
  RegisterFunction(L, "SetStartMode", &LuaSetStartMode);
  lua_newtable(L);
  const struct {
    const char* name;
    int value;
  } modes[] = {{"NONE", kStartNone}, {"NEW", kStartNew}, {"LOAD", kStartLoad}, {"RESUME", kStartResume},
               {"ACTIVITY", kStartActivity}};
  // Each push leaves table, key and value on the stack, so rawset at -3 stores into the new table
  // and pops the pair. The table ends alone on top for lua_setglobal.
  for (const auto& m : modes) {
    lua_pushstring(L, m.name);
    lua_pushnumber(L, m.value);
    lua_rawset(L, -3);
  }
  lua_setglobal(L, "STARTMODE");
}
