#pragma once
// The game state's script functions: "GetState"(key) -> string,
// "_SetState"(key, value), "QueryMuteGame"(), "QueryRestartMode"() and
// "QueryJumpToMenu"() -> boolean.
struct lua_State;

void RegisterGameStateFunctions(lua_State* L);
