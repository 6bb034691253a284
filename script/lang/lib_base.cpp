// Base library (with "towstring") and the coroutine library.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/lang/lauxlib.h"
#include "script/lang/lualib.h"
#include "script/lang/state.h"

// Encodes UTF-16 code units as UTF-8 into a buffer and writes it all at once. A high surrogate
// followed by a low surrogate becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600, written as four bytes. A lone surrogate falls through and is written as a
// three-byte sequence.
static void writeutf8(FILE* f, const lua_WChar* w, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; i++) {
    unsigned c = w[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      i++;
    }
    // Byte count grows with the value: U+0041 takes one byte, U+00E9 takes two (C3 A9), U+20AC
    // takes three, and anything from 0x10000 up takes four.
    if (c < 0x80) {
      out.push_back((char)c);
    } else if (c < 0x800) {
      out.push_back((char)(0xC0 | (c >> 6)));
      out.push_back((char)(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back((char)(0xE0 | (c >> 12)));
      out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
      out.push_back((char)(0x80 | (c & 0x3F)));
    } else {
      out.push_back((char)(0xF0 | (c >> 18)));
      out.push_back((char)(0x80 | ((c >> 12) & 0x3F)));
      out.push_back((char)(0x80 | ((c >> 6) & 0x3F)));
      out.push_back((char)(0x80 | (c & 0x3F)));
    }
  }
  std::fwrite(out.data(), 1, out.size(), f);
}

// The global tostring and towstring are fetched once and sit above the arguments at -2 and -1.
// Each iteration leaves the stack at that same height, so those offsets stay valid for every
// argument.
static int luaB_print(lua_State* L) {
  int n = lua_gettop(L);
  lua_getglobal(L, "tostring");
  lua_getglobal(L, "towstring");
  for (int i = 1; i <= n; i++) {
    // Only wide-string arguments go through towstring. They are printed as UTF-8 only if the
    // converter really returns a wide string; otherwise they take the narrow path below.
    bool wide = lua_type(L, i) == LUA_TWSTRING;
    lua_pushvalue(L, wide ? -1 : -2);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    if (i > 1) std::fputs("\t", stdout);
    if (wide && lua_type(L, -1) == LUA_TWSTRING) {
      writeutf8(stdout, lua_towstring(L, -1), lua_strlen(L, -1));
    } else {
      const char* s = lua_tostring(L, -1);
      if (s == nullptr) return luaL_error(L, "`tostring' must return a string to `print'");
      std::fwrite(s, 1, lua_strlen(L, -1), stdout);
    }
    lua_pop(L, 1);
  }
  std::fputs("\n", stdout);
  return 0;
}

// Base 10 accepts anything lua_isnumber accepts, including numeric strings. Other bases parse with
// strtoul and allow trailing spaces only: "ff" in base 16 gives 255, but "fg" or "" gives nil.
static int luaB_tonumber(lua_State* L) {
  int base = luaL_optint(L, 2, 10);
  if (base == 10) {
    luaL_checkany(L, 1);
    if (lua_isnumber(L, 1)) {
      lua_pushnumber(L, lua_tonumber(L, 1));
      return 1;
    }
  } else {
    const char* s1 = luaL_checkstring(L, 1);
    luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
    char* s2;
    unsigned long n = std::strtoul(s1, &s2, base);
    // s1 == s2 means strtoul consumed no digits, so the result is nil.
    if (s1 != s2) {
      while (std::isspace((unsigned char)*s2)) s2++;
      if (*s2 == '\0') {
        lua_pushnumber(L, (lua_Number)n);
        return 1;
      }
    }
  }
  lua_pushnil(L);
  return 1;
}

// A level of 0, or a message that is not a string, is raised unchanged. Otherwise the position of
// the given call level is prefixed: level 1 is the function that called error.
static int luaB_error(lua_State* L) {
  int level = luaL_optint(L, 2, 1);
  luaL_checkany(L, 1);
  if (!lua_isstring(L, 1) || level == 0) {
    lua_pushvalue(L, 1);
  } else {
    luaL_where(L, level);
    lua_pushvalue(L, 1);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

// With no metatable the result is nil. If the metatable has a __metatable field, that field is
// pushed on top and returned in its place; otherwise the metatable itself stays on top and is
// returned.
static int luaB_getmetatable(lua_State* L) {
  luaL_checkany(L, 1);
  if (!lua_getmetatable(L, 1)) {
    lua_pushnil(L);
    return 1;
  }
  luaL_getmetafield(L, 1, "__metatable");
  return 1;
}

// True when the metatable of the table at index 1 has a "__metatable" field;
// the field name is interned once per state (setmetatable is called for
// every object made from a class).
static bool protectedmetatable(lua_State* L) {
  // Index 1 must already be known to be a table; luaB_setmetatable checks that before calling.
  lkl::Table* mt = lkl::hvalue(lkl::api_index2adr(L, 1))->metatable;
  if (mt == nullptr) return false;
  lkl::global_State* g = lkl::G(L);
  if (g->metatablename == nullptr) {
    g->metatablename = lkl::str_new(L, "__metatable");
    // The interned name is referenced only from the global state, so it is flagged fixed for the
    // lifetime of the state.
    g->metatablename->marked |= lkl::MARK_FIXED;
  }
  return !lkl::ttisnil(lkl::tab_getstr(mt, g->metatablename));
}

static int luaB_setmetatable(lua_State* L) {
  int t = lua_type(L, 2);
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
  if (protectedmetatable(L)) luaL_error(L, "cannot change a protected metatable");
  // Drops extra arguments so the new metatable, or nil, is on top for lua_setmetatable. The table
  // at index 1 is the value returned.
  lua_settop(L, 2);
  lua_setmetatable(L, 1);
  return 1;
}

// Pushes the target function: either argument 1 itself, or the function running at the given stack
// level. Level 1 is the caller of getfenv/setfenv. A nil slot marks a frame reused by a tail call,
// and is an error.
static void getfunc(lua_State* L) {
  if (lua_isfunction(L, 1)) {
    lua_pushvalue(L, 1);
  } else {
    lua_Debug ar;
    int level = luaL_optint(L, 1, 1);
    luaL_argcheck(L, level >= 0, 1, "level must be non-negative");
    if (lua_getstack(L, level, &ar) == 0) luaL_argerror(L, 1, "invalid level");
    lkl::CallInfo* ci = L->base_ci + ar.i_ci;
    lkl::TValue* f = ci->func;
    *L->top = *f;
    lkl::incr_top(L);
    if (lua_isnil(L, -1)) luaL_error(L, "no function environment for tail call at level %d", level);
  }
}

// Level 0 means the thread's global table. C functions report the globals too. An environment
// whose metatable has __fenv reports that field instead, because luaL_getmetafield leaves it on
// top.
static int luaB_getfenv(lua_State* L) {
  if (lua_isnumber(L, 1) && lua_tonumber(L, 1) == 0) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
  } else {
    getfunc(L);
    if (lua_iscfunction(L, -1))
      lua_pushvalue(L, LUA_GLOBALSINDEX);
    else
      lua_getfenv(L, -1);
  }
  if (luaL_getmetafield(L, -1, "__fenv")) return 1;
  return 1;
}

static int luaB_setfenv(lua_State* L) {
  luaL_checktype(L, 2, LUA_TTABLE);
  // Level 0 replaces the thread's globals directly, with no protection check.
  if (lua_isnumber(L, 1) && lua_tonumber(L, 1) == 0) {
    lua_pushvalue(L, 2);
    lua_replace(L, LUA_GLOBALSINDEX);
    return 0;
  }
  getfunc(L);
  // An environment carrying a __fenv metafield cannot be replaced.
  if (luaL_getmetafield(L, -1, "__fenv")) luaL_error(L, "`setfenv' cannot change a protected environment");
  lua_pushvalue(L, 2);
  if (lua_iscfunction(L, -2) || lua_setfenv(L, -2) == 0)
    luaL_error(L, "`setfenv' cannot change environment of given function");
  return 1;
}

static int luaB_rawequal(lua_State* L) {
  luaL_checkany(L, 1);
  luaL_checkany(L, 2);
  lua_pushboolean(L, lua_rawequal(L, 1, 2));
  return 1;
}

static int luaB_rawget(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  lua_rawget(L, 1);
  return 1;
}

static int luaB_rawset(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  luaL_checkany(L, 3);
  lua_rawset(L, 1);
  return 1;
}

static int luaB_gcinfo(lua_State* L) {
  lua_pushnumber(L, (lua_Number)lua_getgccount(L));
  lua_pushnumber(L, (lua_Number)lua_getgcthreshold(L));
  return 2;
}

static int luaB_collectgarbage(lua_State* L) {
  lua_setgcthreshold(L, luaL_optint(L, 1, 0));
  return 0;
}

static int luaB_type(lua_State* L) {
  luaL_checkany(L, 1);
  lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
  return 1;
}

static int luaB_next(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 2);
  if (lua_next(L, 1)) return 2;
  lua_pushnil(L);
  return 1;
}

// Returns next, the table and nil, the triple a generic for needs to walk every key.
static int luaB_pairs(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_pushliteral(L, "next");
  lua_rawget(L, LUA_GLOBALSINDEX);
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  return 3;
}

// Serves both as the factory and as the iterator. Called with only the table, it returns itself,
// the table and 0. Called with (t, i), it returns i+1 and t[i+1], or nothing once that slot is
// nil. For t = {10, 20}: (t,0) gives 1,10; (t,1) gives 2,20; (t,2) ends the loop.
static int luaB_ipairs(lua_State* L) {
  lua_Number i = lua_tonumber(L, 2);
  luaL_checktype(L, 1, LUA_TTABLE);
  if (i == 0 && lua_isnone(L, 2)) {
    lua_pushliteral(L, "ipairs");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushvalue(L, 1);
    lua_pushnumber(L, 0);
    return 3;
  }
  i++;
  lua_pushnumber(L, i);
  lua_rawgeti(L, 1, (int)i);
  return lua_isnil(L, -1) ? 0 : 2;
}

// On success the compiled chunk is on top. On failure the error message is on top, and nil is
// slipped beneath it so the caller gets nil, message.
static int load_aux(lua_State* L, int status) {
  if (status == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

static int luaB_loadstring(lua_State* L) {
  size_t l;
  const char* s = luaL_checklstring(L, 1, &l);
  // Without a chunk name, the source text itself is used as the name.
  const char* chunkname = luaL_optstring(L, 2, s);
  return load_aux(L, luaL_loadbuffer(L, s, l, chunkname));
}

static int luaB_loadfile(lua_State* L) {
  const char* fname = luaL_optstring(L, 1, nullptr);
  return load_aux(L, luaL_loadfile(L, fname));
}

static int luaB_dofile(lua_State* L) {
  const char* fname = luaL_optstring(L, 1, nullptr);
  // The stack height before loading is recorded so that only the chunk's results are counted and
  // returned.
  int n = lua_gettop(L);
  int status = luaL_loadfile(L, fname);
  if (status != 0) lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - n;
}

static int luaB_assert(lua_State* L) {
  luaL_checkany(L, 1);
  // A false or nil first argument raises argument 2, or the default text. Otherwise only the first
  // argument is returned, not the message.
  if (!lua_toboolean(L, 1)) return luaL_error(L, "%s", luaL_optstring(L, 2, "assertion failed!"));
  lua_settop(L, 1);
  return 1;
}

static int luaB_unpack(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  int n = luaL_getn(L, 1);
  // Reserves room for all n elements before pushing them, so a large table fails with a message
  // instead of overflowing the stack.
  luaL_checkstack(L, n, "table too big to unpack");
  for (int i = 1; i <= n; i++) lua_rawgeti(L, 1, i);
  return n;
}

static int luaB_pcall(lua_State* L) {
  luaL_checkany(L, 1);
  // The function and its arguments stay where they are; lua_pcall replaces them with the results
  // or the error message. The status boolean is then inserted at index 1, so it comes first in the
  // returned values.
  int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
  lua_pushboolean(L, status == 0);
  lua_insert(L, 1);
  return lua_gettop(L);
}

static int luaB_xpcall(lua_State* L) {
  luaL_checkany(L, 2);
  // Arguments after the handler are dropped. Moving the handler to index 1 puts the function at
  // the top, where it is called with no arguments while index 1 serves as the error function.
  lua_settop(L, 2);
  lua_insert(L, 1);  // error handler below the function
  int status = lua_pcall(L, 0, LUA_MULTRET, 1);
  lua_pushboolean(L, status == 0);
  // The handler slot is overwritten with the status, so it is returned first, followed by the
  // results or the error.
  lua_replace(L, 1);
  return lua_gettop(L);
}

static int luaB_tostring(lua_State* L) {
  char buff[128];
  luaL_checkany(L, 1);
  // A __tostring metamethod takes precedence over every built-in conversion.
  if (luaL_callmeta(L, 1, "__tostring")) return 1;
  switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
      lua_pushstring(L, lua_tostring(L, 1));
      return 1;
    case LUA_TSTRING:
      lua_pushvalue(L, 1);
      return 1;
    // Only the low byte of each code unit is kept, so U+263A becomes 0x3A and text outside Latin-1
    // is altered.
    case LUA_TWSTRING: {
      size_t n = lua_strlen(L, 1);
      const lua_WChar* w = lua_towstring(L, 1);
      std::string s(n, '\0');
      for (size_t i = 0; i < n; i++) s[i] = (char)(w[i] & 0xff);
      lua_pushlstring(L, s.data(), n);
      return 1;
    }
    case LUA_TBOOLEAN:
      lua_pushstring(L, lua_toboolean(L, 1) ? "true" : "false");
      return 1;
    // Reference types are shown as their type name and address, formatted into buff and pushed
    // after the switch.
    case LUA_TTABLE:
      std::snprintf(buff, sizeof buff, "table: %p", lua_topointer(L, 1));
      break;
    case LUA_TFUNCTION:
      std::snprintf(buff, sizeof buff, "function: %p", lua_topointer(L, 1));
      break;
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
      std::snprintf(buff, sizeof buff, "userdata: %p", lua_touserdata(L, 1));
      break;
    case LUA_TTHREAD:
      std::snprintf(buff, sizeof buff, "thread: %p", (void*)lua_tothread(L, 1));
      break;
    case LUA_TNIL:
      lua_pushliteral(L, "nil");
      return 1;
  }
  lua_pushstring(L, buff);
  return 1;
}

// Numbers are converted on a copy, so argument 1 keeps its type. Narrow strings are widened byte
// by byte with sign extension: 0x41 gives 0x0041 and 0xE9 gives 0xFFE9. nil yields the narrow
// string "nil", not a wide one.
static int luaB_towstring(lua_State* L) {
  char buff[128];
  switch (lua_type(L, 1)) {
    case LUA_TWSTRING:
      lua_pushvalue(L, 1);
      return 1;
    case LUA_TNUMBER: {
      lua_pushvalue(L, 1);
      lua_towstring(L, -1);
      return 1;
    }
    case LUA_TSTRING: {
      size_t n = lua_strlen(L, 1);
      const char* s = lua_tostring(L, 1);
      std::u16string w(n, 0);
      for (size_t i = 0; i < n; i++) w[i] = (lua_WChar)(int16_t)(int8_t)s[i];
      lua_pushwstring(L, reinterpret_cast<const lua_WChar*>(w.data()), n);
      return 1;
    }
    case LUA_TNIL:
      lua_pushliteral(L, "nil");
      return 1;
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
    case LUA_TTHREAD: {
      // The type name is capped at 40 characters, so the text fits in buff with the pointer. Its
      // bytes are then widened one by one as unsigned values.
      std::snprintf(buff, sizeof buff, "%.40s: %p", lua_typename(L, lua_type(L, 1)), lua_topointer(L, 1));
      size_t n = std::strlen(buff);
      std::u16string w(n, 0);
      for (size_t i = 0; i < n; i++) w[i] = (unsigned char)buff[i];
      lua_pushwstring(L, reinterpret_cast<const lua_WChar*>(w.data()), n);
      return 1;
    }
    // Reached only for an absent argument; every real value type has a case above.
    default:
      return luaL_argerror(L, 1, "value expected");
  }
}

// require: searches the templates of LUA_PATH (";"-separated, "?" replaced by
// the name) and records loaded packages in _LOADED.
static const char* getpath(lua_State* L) {
  // A string in the global LUA_PATH wins, then the environment variable, then "?;?.lua". With that
  // default, require "foo" tries "foo" and then "foo.lua".
  lua_getglobal(L, "LUA_PATH");
  const char* path = lua_tostring(L, -1);
  lua_pop(L, 1);
  if (path) return path;
  path = std::getenv("LUA_PATH");
  if (path) return path;
  return "?;?.lua";
}

static int luaB_require(lua_State* L) {
  luaL_checkstring(L, 1);
  lua_settop(L, 1);
  lua_getglobal(L, "_LOADED");
  if (!lua_istable(L, 2)) return luaL_error(L, "`_LOADED' is not a table");
  std::string path = getpath(L);
  lua_pushvalue(L, 1);
  lua_rawget(L, 2);
  // A package already recorded with a true value is returned at once without loading again.
  if (lua_toboolean(L, -1)) return 1;
  lua_pop(L, 1);
  int status = LUA_ERRFILE;
  std::string name = lua_tostring(L, 1);
  size_t start = 0;
  // The condition uses <= so that the template after the last ";" is still visited; empty or
  // all-space templates are skipped. For "a/?.lua; b/?", the name foo gives a/foo.lua and then
  // b/foo.
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string templ = path.substr(start, end - start);
    start = end + 1;
    // Spaces around a template are ignored.
    size_t b = templ.find_first_not_of(' ');
    size_t e = templ.find_last_not_of(' ');
    if (b == std::string::npos) continue;
    templ = templ.substr(b, e - b + 1);
    std::string file;
    for (char c : templ) {
      if (c == '?')
        file += name;
      else
        file.push_back(c);
    }
    status = luaL_loadfile(L, file.c_str());
    // The search goes on only while files are missing. A found file with a syntax error stops the
    // search and is reported through the default case.
    if (status != LUA_ERRFILE) break;
    lua_pop(L, 1);
  }
  switch (status) {
    case 0: {
      // The previous _REQUIREDNAME is tucked under the chunk and restored after the call, so
      // nested requires each see their own name while running.
      lua_getglobal(L, "_REQUIREDNAME");
      lua_insert(L, -2);
      lua_pushvalue(L, 1);
      lua_setglobal(L, "_REQUIREDNAME");
      lua_call(L, 0, 1);
      lua_insert(L, -2);
      lua_setglobal(L, "_REQUIREDNAME");
      // A chunk that returns nothing is recorded as true, so the check above treats it as loaded
      // next time.
      if (lua_isnil(L, -1)) {
        lua_pushboolean(L, 1);
        lua_replace(L, -2);
      }
      lua_pushvalue(L, 1);
      lua_pushvalue(L, -2);
      lua_rawset(L, 2);
      return 1;
    }
    case LUA_ERRFILE:
      return luaL_error(L, "could not load package `%s' from path `%s'", name.c_str(), path.c_str());
    default:
      return luaL_error(L, "error loading package `%s' (%s)", name.c_str(), lua_tostring(L, -1));
  }
}

// loadlib as Lua 5.0 gives it where native libraries cannot be loaded:
// scripts never load native code into the game.
static int luaB_loadlib(lua_State* L) {
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  lua_pushnil(L);
  lua_pushliteral(L, "dynamic libraries not enabled; check your Lua installation");
  lua_pushliteral(L, "absent");
  return 3;
}

static const luaL_reg base_funcs[] = {{"error", luaB_error},
                                      {"getmetatable", luaB_getmetatable},
                                      {"setmetatable", luaB_setmetatable},
                                      {"getfenv", luaB_getfenv},
                                      {"setfenv", luaB_setfenv},
                                      {"next", luaB_next},
                                      {"ipairs", luaB_ipairs},
                                      {"pairs", luaB_pairs},
                                      {"print", luaB_print},
                                      {"tonumber", luaB_tonumber},
                                      {"tostring", luaB_tostring},
                                      {"towstring", luaB_towstring},
                                      {"type", luaB_type},
                                      {"assert", luaB_assert},
                                      {"unpack", luaB_unpack},
                                      {"rawequal", luaB_rawequal},
                                      {"rawget", luaB_rawget},
                                      {"rawset", luaB_rawset},
                                      {"pcall", luaB_pcall},
                                      {"xpcall", luaB_xpcall},
                                      {"collectgarbage", luaB_collectgarbage},
                                      {"gcinfo", luaB_gcinfo},
                                      {"loadfile", luaB_loadfile},
                                      {"dofile", luaB_dofile},
                                      {"loadstring", luaB_loadstring},
                                      {"require", luaB_require},
                                      {"loadlib", luaB_loadlib},
                                      {nullptr, nullptr}};

// Coroutines.

static int auxresume(lua_State* L, lua_State* co, int narg) {
  // Moves narg values from L's top onto co and resumes it. On success every value left on co's
  // stack is moved back and counted. On error only the message is moved back, and -1 is returned.
  if (!lua_checkstack(co, narg)) luaL_error(L, "too many arguments to resume");
  lua_xmove(L, co, narg);
  int status = lua_resume(co, narg);
  if (status == 0) {
    int nres = lua_gettop(co);
    if (!lua_checkstack(L, nres)) luaL_error(L, "too many results to resume");
    lua_xmove(co, L, nres);
    return nres;
  }
  lua_xmove(co, L, 1);
  return -1;
}

static int luaB_coresume(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argcheck(L, co, 1, "coroutine expected");
  // The coroutine itself is not an argument; everything after it is passed to the resume.
  int r = auxresume(L, co, lua_gettop(L) - 1);
  if (r < 0) {
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
  }
  lua_pushboolean(L, 1);
  // true is slid beneath the r results, so the caller receives true followed by them.
  lua_insert(L, -(r + 1));
  return r + 1;
}

// The thread is the closure's only upvalue, so every argument goes to the resume. Errors are
// raised in the caller, with a string message prefixed by the caller's position rather than
// returned as false.
static int luaB_auxwrap(lua_State* L) {
  lua_State* co = lua_tothread(L, lua_upvalueindex(1));
  int r = auxresume(L, co, lua_gettop(L));
  if (r < 0) {
    if (lua_isstring(L, -1)) {
      luaL_where(L, 1);
      lua_insert(L, -2);
      lua_concat(L, 2);
    }
    lua_error(L);
  }
  return r;
}

static int luaB_cocreate(lua_State* L) {
  // The new thread is pushed before the argument check, so after the function is moved onto its
  // stack the thread is the top value returned.
  lua_State* NL = lua_newthread(L);
  luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
  lua_pushvalue(L, 1);
  lua_xmove(L, NL, 1);
  return 1;
}

static int luaB_cowrap(lua_State* L) {
  luaB_cocreate(L);
  lua_pushcclosure(L, luaB_auxwrap, 1);
  return 1;
}

static int luaB_yield(lua_State* L) { return lua_yield(L, lua_gettop(L)); }

// The order of tests matters. The calling thread is "running"; a thread with its running flag set
// is "normal"; a yielded one is "suspended"; a thread still at its base level with values on its
// stack (the function from create) has not started and is also "suspended"; everything else is
// "dead".
static int luaB_costatus(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argcheck(L, co, 1, "coroutine expected");
  if (L == co) {
    lua_pushliteral(L, "running");
  } else if (co->running) {
    lua_pushliteral(L, "normal");
  } else if (co->status == lkl::CO_YIELD) {
    lua_pushliteral(L, "suspended");
  } else if (co->status == lkl::CO_OK && co->ci == co->base_ci && lua_gettop(co) > 0) {
    lua_pushliteral(L, "suspended");
  } else {
    lua_pushliteral(L, "dead");
  }
  return 1;
}

static const luaL_reg co_funcs[] = {{"create", luaB_cocreate},   {"wrap", luaB_cowrap},
                                    {"resume", luaB_coresume},   {"yield", luaB_yield},
                                    {"status", luaB_costatus},   {nullptr, nullptr}};

int luaopen_base(lua_State* L) {
  lua_pushliteral(L, "_G");
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  // With no library name, the functions are stored into the table on top, which is the global
  // table pushed just above. The pending "_G" key stays below it for the rawset that follows.
  luaL_openlib(L, nullptr, base_funcs, 0);
  lua_pushliteral(L, "_VERSION");
  lua_pushliteral(L, LUA_VERSION);
  lua_rawset(L, -3);
  lua_rawset(L, LUA_GLOBALSINDEX);  // _G
  // The coroutine table created here is left on the stack and popped right after.
  luaL_openlib(L, LUA_COLIBNAME, co_funcs, 0);
  lua_pop(L, 1);
  // _LOADED for require.
  lua_pushliteral(L, "_LOADED");
  lua_newtable(L);
  lua_settable(L, LUA_GLOBALSINDEX);
  // The default metatables are reachable by name from the registry.
  static const char* const names[] = {nullptr,       "_boolean", "_lightuserdata", "_number", "_string",
                                      "_table",      "_function", "_userdata",     "_thread", "_wstring"};
  // names is indexed by type tag, with slot 0 unused. The loop relies on the tags running from 1
  // to LUA_TWSTRING in this order, storing each default metatable in the registry under its name,
  // for example "_number".
  for (int t = 1; t <= LUA_TWSTRING; t++) {
    lua_pushstring(L, names[t]);
    lua_getdefaultmetatable(L, t);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  return 0;
}
