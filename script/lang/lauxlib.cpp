// Helpers for native functions and libraries.
#include "script/lang/lauxlib.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "script/lang/state.h"

// Level 0 is the running native function, and the "n" query fills in its call name and namewhat.
// If there is no frame, the message carries only the argument number.
int luaL_argerror(lua_State* L, int narg, const char* extramsg) {
  lua_Debug ar;
  if (!lua_getstack(L, 0, &ar)) return luaL_error(L, "bad argument #%d (%s)", narg, extramsg);
  lua_getinfo(L, "n", &ar);
  // In a method call the object is argument 1, so numbers shift down by one: argument 2 is
  // reported as #1, and argument 1 becomes 0, which is reported as a bad self.
  if (std::strcmp(ar.namewhat, "method") == 0) {
    narg--;
    if (narg == 0) return luaL_error(L, "calling `%s' on bad self (%s)", ar.name, extramsg);
  }
  if (ar.name == nullptr) ar.name = "?";
  return luaL_error(L, "bad argument #%d to `%s' (%s)", narg, ar.name, extramsg);
}

int luaL_typerror(lua_State* L, int narg, const char* tname) {
  // The message is formatted onto the stack and passed on as the detail text for luaL_argerror.
  const char* msg = lua_pushfstring(L, "%s expected, got %s", tname, lua_typename(L, lua_type(L, narg)));
  return luaL_argerror(L, narg, msg);
}

static void tag_error(lua_State* L, int narg, int tag) { luaL_typerror(L, narg, lua_typename(L, tag)); }

// Always pushes exactly one string, a "source:line: " prefix or an empty one, and luaL_error
// relies on this when it concatenates two values.
void luaL_where(lua_State* L, int level) {
  lua_Debug ar;
  if (lua_getstack(L, level, &ar)) {
    lua_getinfo(L, "Sl", &ar);
    // Only frames with a known positive line get a location prefix.
    if (ar.currentline > 0) {
      lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
      return;
    }
  }
  lua_pushliteral(L, "");
}

// Level 1 is the caller of the running native function, so the error points at the script line
// that made the call.
int luaL_error(lua_State* L, const char* fmt, ...) {
  va_list argp;
  va_start(argp, fmt);
  luaL_where(L, 1);
  lua_pushvfstring(L, fmt, argp);
  va_end(argp);
  lua_concat(L, 2);
  return lua_error(L);
}

// The list must end with a null pointer. The result is the index of the first match, or -1 if
// there is none.
int luaL_findstring(const char* name, const char* const list[]) {
  for (int i = 0; list[i]; i++)
    if (std::strcmp(list[i], name) == 0) return i;
  return -1;
}

// The registry keeps two entries per type, name to metatable and metatable to name. The return is
// 0 if the name is already registered and 1 if a new table was made, and in both cases one value
// is left on top.
int luaL_newmetatable(lua_State* L, const char* tname) {
  lua_pushstring(L, tname);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_isnil(L, -1)) return 0;
  lua_pop(L, 1);
  // Stack trace: [mt], then [mt name mt] is set and leaves [mt], then [mt mt name] is set and
  // leaves [mt] again.
  lua_newtable(L);
  lua_pushstring(L, tname);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pushvalue(L, -1);
  lua_pushstring(L, tname);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 1;
}

void luaL_getmetatable(lua_State* L, const char* tname) {
  lua_pushstring(L, tname);
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// A missing metatable or a type mismatch returns null instead of raising an error, and the two
// pushed values are popped on every path.
void* luaL_checkudata(lua_State* L, int ud, const char* tname) {
  if (!lua_getmetatable(L, ud)) return nullptr;
  lua_pushstring(L, tname);
  lua_rawget(L, LUA_REGISTRYINDEX);
  // If tname was never registered the lookup yields nil, which never equals a table, so the result
  // is null.
  if (!lua_rawequal(L, -1, -2)) {
    lua_pop(L, 2);
    return nullptr;
  }
  lua_pop(L, 2);
  return lua_touserdata(L, ud);
}

void luaL_checkstack(lua_State* L, int space, const char* mes) {
  if (!lua_checkstack(L, space)) luaL_error(L, "stack overflow (%s)", mes);
}

void luaL_checktype(lua_State* L, int narg, int t) {
  if (lua_type(L, narg) != t) tag_error(L, narg, t);
}

void luaL_checkany(lua_State* L, int narg) {
  if (lua_type(L, narg) == LUA_TNONE) luaL_argerror(L, narg, "value expected");
}

const char* luaL_checklstring(lua_State* L, int narg, size_t* len) {
  const char* s = lua_tostring(L, narg);
  if (!s) tag_error(L, narg, LUA_TSTRING);
  if (len) *len = lua_strlen(L, narg);
  return s;
}

// A none or nil argument yields def, and len gets strlen(def), or 0 when def is null.
const char* luaL_optlstring(lua_State* L, int narg, const char* def, size_t* len) {
  if (lua_isnoneornil(L, narg)) {
    if (len) *len = def ? std::strlen(def) : 0;
    return def;
  }
  return luaL_checklstring(L, narg, len);
}

lua_Number luaL_checknumber(lua_State* L, int narg) {
  lua_Number d = lua_tonumber(L, narg);
  // lua_tonumber gives 0 for non-numbers, so only a 0 result needs the extra check that tells a
  // real zero apart from a wrong type.
  if (d == 0 && !lua_isnumber(L, narg)) tag_error(L, narg, LUA_TNUMBER);
  return d;
}

lua_Number luaL_optnumber(lua_State* L, int narg, lua_Number def) {
  if (lua_isnoneornil(L, narg)) return def;
  return luaL_checknumber(L, narg);
}

// The lookup in the metatable is raw. On success only the field is left, with the metatable
// removed; on failure the stack is unchanged.
int luaL_getmetafield(lua_State* L, int obj, const char* event) {
  if (!lua_getmetatable(L, obj)) return 0;
  lua_pushstring(L, event);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 2);
    return 0;
  }
  lua_remove(L, -2);
  return 1;
}

int luaL_callmeta(lua_State* L, int obj, const char* event) {
  // Relative indices are made absolute first, because getmetafield pushes values and that would
  // shift them. For example, with a top of 3, -1 becomes 3. Pseudo-indices are left as they are.
  if (obj < 0 && obj > LUA_REGISTRYINDEX) obj = lua_gettop(L) + obj + 1;
  if (!luaL_getmetafield(L, obj, event)) return 0;
  lua_pushvalue(L, obj);
  lua_call(L, 1, 1);
  return 1;
}

// The nup upvalues must be on top of the stack. With a libname, the found or new global table is
// moved below them; with no libname, the target table must already sit just below them.
void luaL_openlib(lua_State* L, const char* libname, const luaL_reg* l, int nup) {
  if (libname) {
    lua_pushstring(L, libname);
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushstring(L, libname);
      lua_pushvalue(L, -2);
      lua_settable(L, LUA_GLOBALSINDEX);
    }
    lua_insert(L, -(nup + 1));
  }
  for (; l->name; l++) {
    lua_pushstring(L, l->name);
    // Each copy moves the next upvalue to -(nup+1). With nup=2 and [T u1 u2 name], the first copy
    // takes u1 and the second takes u2.
    for (int i = 0; i < nup; i++) lua_pushvalue(L, -(nup + 1));
    lua_pushcclosure(L, l->func, nup);
    // The closure consumes its copies, so the table sits at -(nup+3), below the upvalues, the name
    // and the closure.
    lua_settable(L, -(nup + 3));
  }
  // Only the upvalues are popped, so the library table stays on the stack.
  lua_pop(L, nup);
}

// Table sizes: a numeric field "n", else the size recorded by luaL_setn in a
// table with weak keys, else the count of elements from 1 up to the first nil.
static const char* const SIZES_KEY = "_LUA_SIZES";

// Pushes the sizes table from the registry. The first call creates it as its own metatable with
// weak keys.
static void getsizes(lua_State* L) {
  lua_pushstring(L, SIZES_KEY);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -2);
    lua_pushliteral(L, "__mode");
    lua_pushliteral(L, "k");
    lua_rawset(L, -3);
    lua_pushstring(L, SIZES_KEY);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
}

// Pops the top value. Anything that is not a number reads as -1, and callers treat every negative
// result as "no size".
static int checkint(lua_State* L) {
  int n = lua_isnumber(L, -1) ? (int)lua_tonumber(L, -1) : -1;
  lua_pop(L, 1);
  return n;
}

// For example, {1,2,n=5} gives 5. A table with no n and no recorded size falls back to tab_getn,
// and a non-table gives 0.
int luaL_getn(lua_State* L, int t) {
  if (t < 0 && t > LUA_REGISTRYINDEX) t = lua_gettop(L) + t + 1;
  lua_pushliteral(L, "n");
  lua_rawget(L, t);
  int n = checkint(L);
  if (n >= 0) return n;
  getsizes(L);
  lua_pushvalue(L, t);
  lua_rawget(L, -2);
  n = lua_isnumber(L, -1) ? (int)lua_tonumber(L, -1) : -1;
  lua_pop(L, 2);
  if (n >= 0) return n;
  const lkl::TValue* o = lkl::api_index2adr(L, t);
  return lkl::ttistable(o) ? lkl::tab_getn(lkl::hvalue(o)) : 0;
}

// An existing numeric n field is updated in place; otherwise the size goes into the sizes table,
// and getsizes' push is popped again.
void luaL_setn(lua_State* L, int t, int n) {
  if (t < 0 && t > LUA_REGISTRYINDEX) t = lua_gettop(L) + t + 1;
  lua_pushliteral(L, "n");
  lua_rawget(L, t);
  if (checkint(L) >= 0) {
    lua_pushliteral(L, "n");
    lua_pushnumber(L, n);
    lua_rawset(L, t);
  } else {
    getsizes(L);
    lua_pushvalue(L, t);
    lua_pushnumber(L, n);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
}

// The value to store is on top and is consumed. A nil is dropped and LUA_REFNIL is returned.
int luaL_ref(lua_State* L, int t) {
  if (t < 0 && t > LUA_REGISTRYINDEX) t = lua_gettop(L) + t + 1;
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return LUA_REFNIL;
  }
  // Slot 0 heads a free list: each freed slot holds the next free ref, and a head that converts to
  // 0 means the list is empty.
  lua_rawgeti(L, t, 0);  // free list head
  int ref = (int)lua_tonumber(L, -1);
  lua_pop(L, 1);
  // Reusing a ref moves its stored link into slot 0. Otherwise the ref is the table's size plus
  // one, and the size is raised to match.
  if (ref != 0) {
    lua_rawgeti(L, t, ref);
    lua_rawseti(L, t, 0);
  } else {
    ref = luaL_getn(L, t) + 1;
    luaL_setn(L, t, ref);
  }
  lua_rawseti(L, t, ref);
  return ref;
}

// Negative refs such as LUA_REFNIL and LUA_NOREF are ignored. A freed slot is linked in front of
// the current head. For example, freeing ref 2 stores the old head in slot 2 and stores 2 in slot
// 0.
void luaL_unref(lua_State* L, int t, int ref) {
  if (ref >= 0) {
    if (t < 0 && t > LUA_REGISTRYINDEX) t = lua_gettop(L) + t + 1;
    lua_rawgeti(L, t, 0);
    lua_rawseti(L, t, ref);
    lua_pushnumber(L, ref);
    lua_rawseti(L, t, 0);
  }
}

void luaL_buffinit(lua_State* L, luaL_Buffer* B) {
  B->L = L;
  B->data.clear();
}
// Buffers count against the state's memory limit like strings do.
static void checkroom(luaL_Buffer* B, size_t l) {
  // A zero limit means no check. Only the buffer's own size is compared: with limit 100 and 90
  // bytes held, adding 20 raises a memory error.
  size_t limit = lkl::G(B->L)->memlimit;
  if (limit && B->data.size() + l > limit) lkl::mem_error(B->L);
}
void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l) {
  checkroom(B, l);
  B->data.append(s, l);
}
void luaL_addstring(luaL_Buffer* B, const char* s) { luaL_addlstring(B, s, std::strlen(s)); }
// A value that does not convert to a string is popped without adding anything.
void luaL_addvalue(luaL_Buffer* B) {
  size_t l = lua_strlen(B->L, -1);
  const char* s = lua_tostring(B->L, -1);
  if (s) luaL_addlstring(B, s, l);
  lua_pop(B->L, 1);
}
void luaL_pushresult(luaL_Buffer* B) { lua_pushlstring(B->L, B->data.data(), B->data.size()); }

// Loading.

namespace {
// extraline makes the reader first return a lone "\n" so that skipping a '#' line keeps later line
// numbers right.
struct LoadF {
  FILE* f;
  char buff[4096];
  bool extraline;
};
}  // namespace

static const char* getF(lua_State*, void* ud, size_t* size) {
  LoadF* lf = static_cast<LoadF*>(ud);
  // The pending newline from a skipped '#' line is handed out before any file data.
  if (lf->extraline) {
    lf->extraline = false;
    *size = 1;
    return "\n";
  }
  if (std::feof(lf->f)) return nullptr;
  *size = std::fread(lf->buff, 1, sizeof(lf->buff), lf->f);
  return (*size > 0) ? lf->buff : nullptr;
}

// errno is read here, so this must run right after the failing stdio call.
static int errfile(lua_State* L, const char* fname) {
  lua_pushfstring(L, "cannot read %s: %s", fname, std::strerror(errno));
  return LUA_ERRFILE;
}

// The loader is stored in the global state as an untyped pointer and cast back in luaL_loadfile. A
// null loader leaves the stdio path in use.
void luaL_setfileloader(lua_State* L, luaL_FileLoader loader, void* data) {
  lkl::G(L)->fileloader = reinterpret_cast<void*>(loader);
  lkl::G(L)->fileloaderdata = data;
}

int luaL_loadfile(lua_State* L, const char* filename) {
  // Standard input (a null filename) always uses the stdio path, even when a loader is set.
  if (filename && lkl::G(L)->fileloader)
    return reinterpret_cast<luaL_FileLoader>(lkl::G(L)->fileloader)(L, filename, lkl::G(L)->fileloaderdata);
  LoadF lf;
  lf.extraline = false;
  // The chunk name stays at fnameindex while lua_load reads it and is then removed, so only the
  // function or the error message remains.
  int fnameindex = lua_gettop(L) + 1;
  if (filename == nullptr) {
    lua_pushliteral(L, "=stdin");
    lf.f = stdin;
  } else {
    lua_pushfstring(L, "@%s", filename);
    lf.f = std::fopen(filename, "rb");
  }
  if (lf.f == nullptr) {
    int r = errfile(L, filename ? filename : "stdin");
    lua_remove(L, fnameindex);
    return r;
  }
  // If the first line starts with '#', it is skipped; the '\n' that ends it is consumed, and the
  // first byte after it is pushed back.
  int c = std::getc(lf.f);
  if (c == '#') {  // Unix exec. file: skip the first line
    lf.extraline = true;
    while ((c = std::getc(lf.f)) != EOF && c != '\n') {
    }
    if (c == '\n') c = std::getc(lf.f);
  }
  if (c != EOF) std::ungetc(c, lf.f);
  int status = lua_load(L, getF, &lf, lua_tostring(L, fnameindex));
  bool readerror = std::ferror(lf.f) != 0;
  // Only files this function opened are closed; stdin is left open.
  if (filename) std::fclose(lf.f);
  if (readerror) {
    // Whatever lua_load pushed is dropped, and the read error replaces it.
    lua_settop(L, fnameindex);
    int r = errfile(L, filename ? filename : "stdin");
    lua_remove(L, fnameindex);
    return r;
  }
  lua_remove(L, fnameindex);
  return status;
}

namespace {
struct LoadS {
  const char* s;
  size_t size;
};
}  // namespace

// The whole buffer is returned in one piece, then null. An empty buffer yields null at once.
static const char* getS(lua_State*, void* ud, size_t* size) {
  LoadS* ls = static_cast<LoadS*>(ud);
  if (ls->size == 0) return nullptr;
  *size = ls->size;
  ls->size = 0;
  return ls->s;
}

int luaL_loadbuffer(lua_State* L, const char* buff, size_t size, const char* name) {
  LoadS ls{buff, size};
  return lua_load(L, getS, &ls, name);
}

// A chunk runs only if loading succeeded, with all results kept and no message handler; otherwise
// the load status is returned.
static int aux_do(lua_State* L, int status) {
  if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
  return status;
}

int lua_dofile(lua_State* L, const char* filename) { return aux_do(L, luaL_loadfile(L, filename)); }
int lua_dobuffer(lua_State* L, const char* buff, size_t size, const char* name) {
  return aux_do(L, luaL_loadbuffer(L, buff, size, name));
}
// The string itself also serves as the chunk name.
int lua_dostring(lua_State* L, const char* str) { return lua_dobuffer(L, str, std::strlen(str), str); }
