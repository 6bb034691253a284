/*
 * Holds the out-of-line parts of script dispatch: resolving a game-object argument, reporting a
 * call without its object, reading colours, points and rectangles from script tables, and pushing
 * points and colours back as new tables. The templated dispatchers call these while they convert
 * each parameter and result. Every failed read logs a line and yields a default value instead of
 * raising a script error.
 */
#include "game/adventure/dispatch.h"

#include <cmath>

baseObj* GetObjectArg(lua_State* L, int position, const ClassRecord* cls) {
  void* address = nullptr;
  int type = lua_type(L, position);
  if (type == LUA_TTABLE) {
    lua_pushstring(L, "this");
    // Pushing the key shifts relative stack indices by one, so a negative position above the
    // pseudo-indices is lowered (-1 becomes -2). Positive indices and pseudo-indices such as the
    // registry stay as given.
    lua_rawget(L, position < 0 && position > LUA_REGISTRYINDEX ? position - 1 : position);
    if (!lua_islightuserdata(L, -1)) {
      lua_pop(L, 1);
      DebugTrace("object.this was not userdata\n");
      return nullptr;
    }
    address = lua_touserdata(L, -1);
    lua_pop(L, 1);
  } else if (type == LUA_TLIGHTUSERDATA) {
    address = lua_touserdata(L, position);
    DebugTrace("Warning: Get(tObject) found untabled object pointer %p\n", address);
  } else {
    return nullptr;
  }
  // Both forms still have to name a live object of class `cls`.
  baseObj* object = LiveObject(address, cls);
  if (!object) DebugTrace("object.this %p is not a live %s\n", address, cls->name);
  return object;
}

void ReportMissingThis(lua_State* L, const char* dispatcher) {
  // Upvalue 2 holds the method's name; when it is not a string, the report names an empty
  // function.
  const char* method = lua_type(L, lua_upvalueindex(2)) == LUA_TSTRING ? lua_tostring(L, lua_upvalueindex(2)) : "";
  ReportScriptError(L, "Missing base object in Lua function call", std::string("Called Function ") + method);
  DebugTrace("Called %s without a 'this' object\n", dispatcher);
  zvLua(L).stackdump("no this");
}

namespace zvdispatch {

TColor Param<TColor>::Get(lua_State* L, int i) {
  int type = lua_type(L, i);
  // A number yields the default colour, and the logged line shows it both saturated to an integer
  // and as a float.
  if (type == LUA_TTABLE) return ReadColorTable(L, i, 1.0f);
  if (type == LUA_TNUMBER) {
    double n = lua_tonumber(L, i);
    DebugTrace("LUA_GET(TColor) got a number %d, %f\n", SaturateToInt32(n), n);
  } else {
    DebugTrace("LUA_GET(TColor) didn't get a table %s\n", lua_typename(L, type));
  }
  return TColor{};
}

TVec2 Param<TVec2>::Get(lua_State* L, int i) {
  if (lua_istable(L, i)) return ReadPointTable(L, i);
  DebugTrace("LUA_GET(Vector2) didn't get a table\n");
  return TVec2{};
}

TRect Param<TRect>::Get(lua_State* L, int i) {
  if (!lua_istable(L, i)) {
    DebugTrace("LUA_GET(TRect) didn't get a table");
    return TRect{};
  }
  auto field = [L, i](const char* key) {
    lua_pushstring(L, key);
    lua_gettable(L, i);
    // A missing key counts as 0.
    int32_t v = lua_isnil(L, -1) ? 0 : ToInteger(L, -1);
    lua_pop(L, 1);
    return v;
  };
  int32_t x = field("x"), y = field("y"), w = field("w"), h = field("h");
  // The rectangle is stored as corners, with right = x + w and bottom = y + h. The sums are done
  // in double and saturated, so {x=10, w=20} gives 30, and a huge width stops at the int32
  // maximum.
  return TRect{x, y, SaturateToInt32(double(x) + w), SaturateToInt32(double(y) + h)};
}

void PushResult(lua_State* L, TVec2 p) {
  lua_newtable(L);
  lua_pushstring(L, "x");
  lua_pushnumber(L, p.x);
  lua_settable(L, -3);
  lua_pushstring(L, "y");
  lua_pushnumber(L, p.y);
  lua_settable(L, -3);
}

void PushResult(lua_State* L, const TColor& c) {
  lua_newtable(L);
  // The table gets the keys r, g, b and a, one per channel.
  const std::pair<const char*, float> parts[] = {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}};
  for (const auto& [key, value] : parts) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_settable(L, -3);
  }
}

}  // namespace zvdispatch
