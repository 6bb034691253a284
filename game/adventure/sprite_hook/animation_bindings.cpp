/*
 * Installs an animation-state hook for as long as the object lives and restores the previous hook
 * when it is destroyed. The hook registers the game bindings only into a state whose global vtable
 * is still nil.
 */
#include "game/adventure/sprite_hook/animation_bindings.h"

#include "game/adventure/game_bindings.h"
#include "script/lang/lua.h"

namespace {
void BindAnimationState(lua_State* L) {
  lua_pushstring(L, "vtable");
  lua_gettable(L, LUA_GLOBALSINDEX);
  bool registered = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (!registered) RegisterGameBindings(L);
}
}  // namespace

AnimationGameBindings::AnimationGameBindings() : previous_(SetAnimationStateHook(&BindAnimationState)) {}
AnimationGameBindings::~AnimationGameBindings() { SetAnimationStateHook(previous_); }
