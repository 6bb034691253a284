#pragma once
// The engine functions of the main script state: window building, layers,
// messages, hot keys, settings, strings and the widget operations.
struct lua_State;
class TWindowScript;

void RegisterWindowScriptFunctions(TWindowScript& script);
// "PushModal"(name) -> identifier: pushes a new layer of that name.
void RegisterPushModalFunction(lua_State* L);
