#pragma once
// The standard libraries of the dialect.
#include "script/lang/lua.h"

#define LUA_COLIBNAME "coroutine"
#define LUA_TABLIBNAME "table"
#define LUA_IOLIBNAME "io"
#define LUA_OSLIBNAME "os"
#define LUA_STRLIBNAME "string"
#define LUA_MATHLIBNAME "math"

// The base library also opens "coroutine".
int luaopen_base(lua_State* L);
int luaopen_table(lua_State* L);
int luaopen_io(lua_State* L);  // also opens "os"
int luaopen_string(lua_State* L);
int luaopen_math(lua_State* L);
