/*
 * Sets up the globals of a new script state: the base, string and table libraries, plus four C
 * functions stored by raw set in the globals table. DumpTable formats a table recursively through
 * DumpTableListing. It passes the text to whatever global "DebugOut" holds at call time, which by
 * default discards it.
 */
#include "script/script_globals.h"

#include <cstdio>

#include "app/log.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"

namespace {

// Logs a script error. As the error handler of protected calls it hands the
// message back unchanged, so the caller can still report it.
int Alert(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  Log("Lua error: %s", msg ? msg : "(error object is not a string)");
  // Drops any extra arguments so exactly the message is returned.
  lua_settop(L, 1);
  return 1;
}

// Diagnostic output is discarded in this build.
int DebugOut(lua_State*) { return 0; }

// Pushes t[1] through t[n], with n taken from luaL_getn; luaL_checkstack raises an error when n
// values cannot fit on the stack.
int ToParams(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  int n = luaL_getn(L, 1);
  luaL_checkstack(L, n, "too many values to unpack");
  for (int i = 1; i <= n; ++i) lua_rawgeti(L, 1, i);
  return n;
}

std::string ValueText(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
    case LUA_TSTRING: {
      lua_pushvalue(L, index);  // converting in place must not touch a key
      std::string s(lua_tostring(L, -1), lua_strlen(L, -1));
      lua_pop(L, 1);
      return s;
    }
    default: {
      char buf[64];
      // Other types print as their type name and address, for example "table: 0x…".
      snprintf(buf, sizeof buf, "%s: %p", lua_typename(L, lua_type(L, index)), lua_topointer(L, index));
      return buf;
    }
  }
}

int DumpTable(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  std::string text = "Dump Table: \n" + DumpTableListing(L, 1, 2);
  lua_pushstring(L, "DebugOut");
  // The raw lookup happens at each call, so a script that redefines DebugOut receives the dump.
  lua_rawget(L, LUA_GLOBALSINDEX);
  lua_pushlstring(L, text.data(), text.size());
  lua_call(L, 1, 0);
  return 0;
}

void SetFunction(lua_State* L, const char* name, lua_CFunction fn) {
  lua_pushstring(L, name);
  lua_pushcfunction(L, fn);
  lua_rawset(L, LUA_GLOBALSINDEX);
}

}  // namespace

std::string DumpTableListing(lua_State* L, int index, int indent) {
  std::string pad(static_cast<size_t>(indent), ' ');
  // Indent grows by 2 per nesting level. From a start of 2, levels at 2 to 10 are listed and the
  // next prints "...".
  if (indent > 10) return pad + "...\n";
  // A negative index becomes absolute, because the key and value pushes below would shift relative
  // indices.
  if (index < 0) index = lua_gettop(L) + index + 1;
  std::string out;
  lua_pushnil(L);
  while (lua_next(L, index)) {
    out += pad + ValueText(L, -2) + " -> ";
    if (lua_istable(L, -1)) {
      out += "{\n" + DumpTableListing(L, lua_gettop(L), indent + 2) + pad + "}\n";
    } else {
      out += ValueText(L, -1) + "\n\n";
    }
    // Pops only the value; lua_next needs the key left on top.
    lua_pop(L, 1);
  }
  return out;
}

void InstallStandardGlobals(lua_State* L) {
  luaopen_base(L);
  luaopen_string(L);
  luaopen_table(L);
  // Clears whatever the luaopen calls left on the stack.
  lua_settop(L, 0);
  SetFunction(L, "_ALERT", Alert);
  SetFunction(L, "DebugOut", DebugOut);
  SetFunction(L, "toparams", ToParams);
  SetFunction(L, "DumpTable", DumpTable);
}
