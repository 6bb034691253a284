#pragma once
// Native interface of the script interpreter (the Lua 5.0.2 dialect).
//
// Values live on a per-coroutine stack. Positive indices count from the
// bottom of the current function's frame (1 = first argument), negative ones
// from the top (-1 = top). Pseudo-indices reach the registry, the globals
// table and the upvalues of the running native closure.
//
// Errors raised inside the interpreter unwind to the nearest protected call
// (lua_pcall, lua_resume, lua_load, lua_cpcall). A native function called by
// the interpreter may raise one with lua_error; it must then hold no resources
// that need explicit release (destructors of its locals do run).
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#define LUA_VERSION "Lua 5.0.2"
#define LUA_COPYRIGHT "Copyright (C) 1994-2004 Tecgraf, PUC-Rio"

// Signature of precompiled chunks.
#define LUA_SIGNATURE "\033Lua"

#define LUA_MULTRET (-1)

#define LUA_REGISTRYINDEX (-10000)
#define LUA_GLOBALSINDEX (-10001)
#define lua_upvalueindex(i) (LUA_GLOBALSINDEX - (i))

// Status codes.
#define LUA_ERRRUN 1
#define LUA_ERRFILE 2
#define LUA_ERRSYNTAX 3
#define LUA_ERRMEM 4
#define LUA_ERRERR 5

// Type numbers.
#define LUA_TNONE (-1)
#define LUA_TNIL 0
#define LUA_TBOOLEAN 1
#define LUA_TLIGHTUSERDATA 2
#define LUA_TNUMBER 3
#define LUA_TSTRING 4
#define LUA_TTABLE 5
#define LUA_TFUNCTION 6
#define LUA_TUSERDATA 7
#define LUA_TTHREAD 8
#define LUA_TWSTRING 9
// Count of default-metatable slots (types 1..9 plus one spare).
#define LUA_NUMDEFMETA 11

#define LUA_MINSTACK 20

struct lua_State;
typedef double lua_Number;
typedef uint16_t lua_WChar;

typedef int (*lua_CFunction)(lua_State* L);
// Supplies the next block of a chunk; null or *size == 0 ends it.
typedef const char* (*lua_Chunkreader)(lua_State* L, void* data, size_t* size);
// Receives one block of a dumped chunk; nonzero stops the dump.
typedef int (*lua_Chunkwriter)(lua_State* L, const void* p, size_t size, void* data);

// State handling.
lua_State* lua_open();
void lua_close(lua_State* L);
lua_State* lua_newthread(lua_State* L);
// The state's main thread, for any of its coroutines.
lua_State* lua_mainthread(lua_State* L);
lua_CFunction lua_atpanic(lua_State* L, lua_CFunction panicf);

// Stack.
int lua_gettop(lua_State* L);
void lua_settop(lua_State* L, int idx);
void lua_pushvalue(lua_State* L, int idx);
void lua_remove(lua_State* L, int idx);
void lua_insert(lua_State* L, int idx);
void lua_replace(lua_State* L, int idx);
int lua_checkstack(lua_State* L, int extra);
void lua_xmove(lua_State* from, lua_State* to, int n);

// Reading values.
int lua_isnumber(lua_State* L, int idx);
int lua_isstring(lua_State* L, int idx);
int lua_iswstring(lua_State* L, int idx);
int lua_iscfunction(lua_State* L, int idx);
int lua_isuserdata(lua_State* L, int idx);
int lua_type(lua_State* L, int idx);
const char* lua_typename(lua_State* L, int type);

int lua_equal(lua_State* L, int idx1, int idx2);
int lua_rawequal(lua_State* L, int idx1, int idx2);
int lua_lessthan(lua_State* L, int idx1, int idx2);

lua_Number lua_tonumber(lua_State* L, int idx);
int lua_toboolean(lua_State* L, int idx);
// Byte string (numbers are converted in place); null for other types.
const char* lua_tostring(lua_State* L, int idx);
// Length in bytes of a byte string, in units of a wide string.
size_t lua_strlen(lua_State* L, int idx);
// Wide string (numbers are converted in place as "towstring" does); null for
// other types. The units are followed by a zero unit.
const lua_WChar* lua_towstring(lua_State* L, int idx);
lua_CFunction lua_tocfunction(lua_State* L, int idx);
void* lua_touserdata(lua_State* L, int idx);
lua_State* lua_tothread(lua_State* L, int idx);
const void* lua_topointer(lua_State* L, int idx);

// Pushing values.
void lua_pushnil(lua_State* L);
void lua_pushnumber(lua_State* L, lua_Number n);
void lua_pushlstring(lua_State* L, const char* s, size_t len);
void lua_pushstring(lua_State* L, const char* s);  // null pushes nil
const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list argp);
const char* lua_pushfstring(lua_State* L, const char* fmt, ...);
void lua_pushwstring(lua_State* L, const lua_WChar* s, size_t len);
void lua_pushwstringz(lua_State* L, const lua_WChar* s);  // null pushes nil
void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n);
void lua_pushboolean(lua_State* L, int b);
void lua_pushlightuserdata(lua_State* L, void* p);

// Tables, metatables, environments.
void lua_gettable(lua_State* L, int idx);
void lua_rawget(lua_State* L, int idx);
void lua_rawgeti(lua_State* L, int idx, int n);
void lua_newtable(lua_State* L);
void* lua_newuserdata(lua_State* L, size_t size);
int lua_getmetatable(lua_State* L, int objindex);
void lua_getfenv(lua_State* L, int idx);
void lua_settable(lua_State* L, int idx);
void lua_rawset(lua_State* L, int idx);
void lua_rawseti(lua_State* L, int idx, int n);
int lua_setmetatable(lua_State* L, int objindex);
int lua_setfenv(lua_State* L, int idx);
// Pushes the default metatable of a type number (1..LUA_NUMDEFMETA-1).
void lua_getdefaultmetatable(lua_State* L, int type);
// Pops a table and makes it the default metatable of a type; a non-table is
// popped without effect.
void lua_setdefaultmetatable(lua_State* L, int type);

// Calls.
void lua_call(lua_State* L, int nargs, int nresults);
int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc);
int lua_cpcall(lua_State* L, lua_CFunction func, void* ud);
int lua_load(lua_State* L, lua_Chunkreader reader, void* data, const char* chunkname);
int lua_dump(lua_State* L, lua_Chunkwriter writer, void* data);

// Coroutines.
int lua_yield(lua_State* L, int nresults);
int lua_resume(lua_State* L, int narg);
// True while the coroutine is suspended inside a yield.
int lua_isyielded(lua_State* L);

// Garbage collection (sizes in kilobytes).
int lua_getgcthreshold(lua_State* L);
int lua_getgccount(lua_State* L);
void lua_setgcthreshold(lua_State* L, int newthreshold);
// The collector runs incrementally. A cycle starts when the memory in use
// reaches `pause` percent of what the previous cycle left (default 200); each
// step does `stepmul` percent of the bytes allocated since the last step in
// marking or sweeping work (default 200). Values <= 0 keep the current one.
void lua_setgcparams(lua_State* L, int pause, int stepmul);
// Stress mode: a collector step at every allocation check (for tests; also
// switched on by the environment variable LK_SCRIPT_GC_STRESS=1 at lua_open).
void lua_setgcstress(lua_State* L, int on);
// Runs one collector step now; returns 1 if it finished a cycle.
int lua_gcstep(lua_State* L);

// Limits for running untrusted code: counted memory in bytes (0: none) and
// steps, i.e. backward jumps of loops and calls of script functions
// (negative: none). Past either limit the running
// code gets an error ("not enough memory", "step limit exceeded").
void lua_setlimits(lua_State* L, size_t maxbytes, long maxsteps);

// Miscellaneous.
const char* lua_version();
int lua_error(lua_State* L);
int lua_next(lua_State* L, int idx);
void lua_concat(lua_State* L, int n);

// Debug information.
#define LUA_IDSIZE 60
struct lua_Debug {
  const char* name = nullptr;
  const char* namewhat = nullptr;  // "global", "local", "field", "method", "upvalue" or ""
  const char* what = nullptr;      // "Lua", "C", "main", "tail"
  const char* source = nullptr;
  int currentline = -1;
  int nups = 0;
  int linedefined = -1;
  char short_src[LUA_IDSIZE] = {};
  int i_ci = 0;  // private
};
int lua_getstack(lua_State* L, int level, lua_Debug* ar);
// what: any of 'n', 'S', 'l', 'u'.
int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar);

// Convenience macros of the reference manual.
#define lua_boxpointer(L, u) (*(void**)(lua_newuserdata(L, sizeof(void*))) = (u))
#define lua_unboxpointer(L, i) (*(void**)(lua_touserdata(L, i)))
#define lua_pop(L, n) lua_settop(L, -(n)-1)
#define lua_register(L, n, f) (lua_pushstring(L, n), lua_pushcfunction(L, f), lua_settable(L, LUA_GLOBALSINDEX))
#define lua_pushcfunction(L, f) lua_pushcclosure(L, f, 0)
#define lua_isfunction(L, n) (lua_type(L, n) == LUA_TFUNCTION)
#define lua_istable(L, n) (lua_type(L, n) == LUA_TTABLE)
#define lua_islightuserdata(L, n) (lua_type(L, n) == LUA_TLIGHTUSERDATA)
#define lua_isnil(L, n) (lua_type(L, n) == LUA_TNIL)
#define lua_isboolean(L, n) (lua_type(L, n) == LUA_TBOOLEAN)
#define lua_isnone(L, n) (lua_type(L, n) == LUA_TNONE)
#define lua_isnoneornil(L, n) (lua_type(L, n) <= 0)
#define lua_pushliteral(L, s) lua_pushlstring(L, "" s, (sizeof(s) / sizeof(char)) - 1)
#define lua_getregistry(L) lua_pushvalue(L, LUA_REGISTRYINDEX)
#define lua_getglobal(L, s) (lua_pushstring(L, s), lua_gettable(L, LUA_GLOBALSINDEX))
#define lua_setglobal(L, s) (lua_pushstring(L, s), lua_insert(L, -2), lua_settable(L, LUA_GLOBALSINDEX))
