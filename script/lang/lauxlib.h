#pragma once
// Helpers for native functions and libraries built on lua.h.
#include <string>

#include "script/lang/lua.h"

struct luaL_reg {
  const char* name;
  lua_CFunction func;
};

// Registers the functions of `l` in the table named `libname` (created when
// missing; null uses the table on top), with `nup` shared upvalues.
void luaL_openlib(lua_State* L, const char* libname, const luaL_reg* l, int nup);
int luaL_getmetafield(lua_State* L, int obj, const char* e);
int luaL_callmeta(lua_State* L, int obj, const char* e);
int luaL_typerror(lua_State* L, int narg, const char* tname);
int luaL_argerror(lua_State* L, int numarg, const char* extramsg);
const char* luaL_checklstring(lua_State* L, int numArg, size_t* l);
const char* luaL_optlstring(lua_State* L, int numArg, const char* def, size_t* l);
lua_Number luaL_checknumber(lua_State* L, int numArg);
lua_Number luaL_optnumber(lua_State* L, int nArg, lua_Number def);
void luaL_checkstack(lua_State* L, int sz, const char* msg);
void luaL_checktype(lua_State* L, int narg, int t);
void luaL_checkany(lua_State* L, int narg);
int luaL_newmetatable(lua_State* L, const char* tname);
void luaL_getmetatable(lua_State* L, const char* tname);
void* luaL_checkudata(lua_State* L, int ud, const char* tname);
void luaL_where(lua_State* L, int lvl);
int luaL_error(lua_State* L, const char* fmt, ...);
int luaL_findstring(const char* st, const char* const lst[]);
int luaL_ref(lua_State* L, int t);
void luaL_unref(lua_State* L, int t, int ref);
int luaL_getn(lua_State* L, int t);
void luaL_setn(lua_State* L, int t, int n);
// Loads a file (null: standard input) as a chunk named "@" + filename.
int luaL_loadfile(lua_State* L, const char* filename);
// Replaces how luaL_loadfile (and so dofile, loadfile and require) reads a
// named file. The loader pushes the loaded function or an error message and
// returns a status like lua_load (LUA_ERRFILE when the file cannot be read).
typedef int (*luaL_FileLoader)(lua_State* L, const char* filename, void* data);
void luaL_setfileloader(lua_State* L, luaL_FileLoader loader, void* data);
int luaL_loadbuffer(lua_State* L, const char* buff, size_t sz, const char* name);
int lua_dofile(lua_State* L, const char* filename);
int lua_dostring(lua_State* L, const char* str);
int lua_dobuffer(lua_State* L, const char* buff, size_t sz, const char* n);

#define LUA_NOREF (-2)
#define LUA_REFNIL (-1)

#define luaL_argcheck(L, cond, numarg, extramsg) \
  if (!(cond)) luaL_argerror(L, numarg, extramsg)
#define luaL_checkstring(L, n) (luaL_checklstring(L, (n), nullptr))
#define luaL_optstring(L, n, d) (luaL_optlstring(L, (n), (d), nullptr))
#define luaL_checkint(L, n) ((int)luaL_checknumber(L, n))
#define luaL_checklong(L, n) ((long)luaL_checknumber(L, n))
#define luaL_optint(L, n, d) ((int)luaL_optnumber(L, n, (lua_Number)(d)))
#define luaL_optlong(L, n, d) ((long)luaL_optnumber(L, n, (lua_Number)(d)))

// String buffer that accumulates text and pushes it as one string.
struct luaL_Buffer {
  lua_State* L = nullptr;
  std::string data;
};
void luaL_buffinit(lua_State* L, luaL_Buffer* B);
inline void luaL_putchar(luaL_Buffer* B, char c) { B->data.push_back(c); }
void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l);
void luaL_addstring(luaL_Buffer* B, const char* s);
// Pops the value on top of the stack (a string or number) into the buffer.
void luaL_addvalue(luaL_Buffer* B);
void luaL_pushresult(luaL_Buffer* B);
