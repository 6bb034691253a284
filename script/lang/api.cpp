// The native interface (lua.h) over the interpreter's internals.
#include <cstdio>

#include "script/lang/state.h"

using namespace lkl;

namespace lkl {
TValue* api_index2adr(lua_State* L, int idx);
}
static inline TValue* index2adr(lua_State* L, int idx) { return lkl::api_index2adr(L, idx); }

// Maps an API index to a slot. Positive indices count from the frame base, so 1 is base[0], and
// they give the shared nil sentinel once they reach top. Negative ones above LUA_REGISTRYINDEX
// count back from top, so -1 is top-1. The two pseudo-indices pick the registry and the globals
// table, and anything lower addresses an upvalue of the running native closure.
TValue* lkl::api_index2adr(lua_State* L, int idx) {
  if (idx > 0) {
    TValue* o = L->base + (idx - 1);
    if (o >= L->top) return const_cast<TValue*>(&g_nilobject);
    return o;
  }
  if (idx > LUA_REGISTRYINDEX) return L->top + idx;
  switch (idx) {
    case LUA_REGISTRYINDEX:
      return registry(L);
    case LUA_GLOBALSINDEX:
      return gt(L);
    default: {
      TValue* func = L->ci->func;
      if (!ttisfunction(func) || !clvalue(func)->isC) return const_cast<TValue*>(&g_nilobject);
      CClosure* c = static_cast<CClosure*>(clvalue(func));
      // Pseudo-index LUA_GLOBALSINDEX - 1 becomes 1 and reads upvalue[0]; indices past nupvalues,
      // or a running function that is not native, give the sentinel.
      idx = LUA_GLOBALSINDEX - idx;
      return (idx <= c->nupvalues) ? &c->upvalue[idx - 1] : const_cast<TValue*>(&g_nilobject);
    }
  }
}

// Only the sentinel is invalid: an actual nil on the stack still counts as present, which is how
// lua_type tells LUA_TNONE apart from a stored nil.
static inline bool isvalid(const TValue* o) { return o != &g_nilobject; }

static inline void api_push(lua_State* L, const TValue* o) {
  *L->top = *o;
  incr_top(L);
}

lua_CFunction lua_atpanic(lua_State* L, lua_CFunction panicf) {
  lua_CFunction old = G(L)->panic;
  G(L)->panic = panicf;
  return old;
}

int lua_gettop(lua_State* L) { return (int)(L->top - L->base); }

// A non-negative idx sets the size outright and fills new slots with nil. A negative one is
// relative to top, so -1 leaves it unchanged and -3 pops two values, never going below base.
void lua_settop(lua_State* L, int idx) {
  if (idx >= 0) {
    d_checkstack(L, idx);
    while (L->top < L->base + idx) setnilvalue(L->top++);
    L->top = L->base + idx;
  } else {
    L->top += idx + 1;
    if (L->top < L->base) L->top = L->base;
  }
}

void lua_remove(lua_State* L, int idx) {
  TValue* p = index2adr(L, idx);
  // An absent index leaves the stack untouched; otherwise the values above p slide down one slot.
  if (!isvalid(p)) return;
  while (++p < L->top) p[-1] = *p;
  L->top--;
}

void lua_insert(lua_State* L, int idx) {
  TValue* p = index2adr(L, idx);
  if (!isvalid(p)) return;
  // Shifts p..top-1 up one slot; the former top value, now sitting at top, is then written into p.
  for (TValue* q = L->top; q > p; q--) *q = q[-1];
  *p = *L->top;
}

// Pops the top value into idx; the pop happens even when idx is absent.
void lua_replace(lua_State* L, int idx) {
  TValue* o = index2adr(L, idx);
  if (isvalid(o)) {
    *o = L->top[-1];
    if (idx < LUA_GLOBALSINDEX) gc_valbarrier(L, clvalue(L->ci->func), o);  // an upvalue of the running native function
  }
  L->top--;
}

void lua_pushvalue(lua_State* L, int idx) { api_push(L, index2adr(L, idx)); }

// Refuses negative sizes and growth past LUAI_MAXSTACK; raising ci->top keeps the reserved slots
// inside the current frame.
int lua_checkstack(lua_State* L, int size) {
  if (size < 0 || (L->top - L->stack) + size > LUAI_MAXSTACK) return 0;
  d_checkstack(L, size);
  if (L->ci->top < L->top + size) L->ci->top = L->top + size;
  return 1;
}

// Pops n values from one state and pushes them onto the other in the same order; moving within one
// state, or n <= 0, does nothing.
void lua_xmove(lua_State* from, lua_State* to, int n) {
  if (from == to || n <= 0) return;
  d_checkstack(to, n);
  from->top -= n;
  for (int i = 0; i < n; i++) *to->top++ = from->top[i];
}

int lua_type(lua_State* L, int idx) {
  TValue* o = index2adr(L, idx);
  return isvalid(o) ? ttype(o) : LUA_TNONE;
}

// t must be LUA_TNONE or a valid index into luaT_typenames.
const char* lua_typename(lua_State*, int t) { return (t == LUA_TNONE) ? "no value" : luaT_typenames[t]; }

int lua_iscfunction(lua_State* L, int idx) {
  TValue* o = index2adr(L, idx);
  return ttisfunction(o) && clvalue(o)->isC;
}

int lua_isnumber(lua_State* L, int idx) {
  TValue n;
  return v_tonumber(index2adr(L, idx), &n) != nullptr;
}

int lua_isstring(lua_State* L, int idx) {
  int t = lua_type(L, idx);
  // Numbers count as strings because lua_tostring converts them.
  return t == LUA_TSTRING || t == LUA_TNUMBER;
}

int lua_iswstring(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TWSTRING; }

int lua_isuserdata(lua_State* L, int idx) {
  TValue* o = index2adr(L, idx);
  return ttisuserdata(o) || ttislightuserdata(o);
}

int lua_rawequal(lua_State* L, int index1, int index2) {
  TValue* o1 = index2adr(L, index1);
  TValue* o2 = index2adr(L, index2);
  return isvalid(o1) && isvalid(o2) && o_rawequal(o1, o2);
}

int lua_equal(lua_State* L, int index1, int index2) {
  TValue* o1 = index2adr(L, index1);
  TValue* o2 = index2adr(L, index2);
  if (!isvalid(o1) || !isvalid(o2)) return 0;
  TValue a = *o1, b = *o2;
  return v_equalval(L, &a, &b);
}

int lua_lessthan(lua_State* L, int index1, int index2) {
  TValue* o1 = index2adr(L, index1);
  TValue* o2 = index2adr(L, index2);
  if (!isvalid(o1) || !isvalid(o2)) return 0;
  TValue a = *o1, b = *o2;
  return v_lessthan(L, &a, &b);
}

lua_Number lua_tonumber(lua_State* L, int idx) {
  TValue n;
  const TValue* o = v_tonumber(index2adr(L, idx), &n);
  // A value that cannot be converted reads as 0, the same as a real zero; lua_isnumber tells them
  // apart.
  return o ? nvalue(o) : 0;
}

int lua_toboolean(lua_State* L, int idx) { return !l_isfalse(index2adr(L, idx)); }

const char* lua_tostring(lua_State* L, int idx) {
  TValue* o = index2adr(L, idx);
  if (ttisstring(o)) return getstr(tsvalue(o));
  // A number is converted in place: after the call the stack slot holds a string, not a number.
  if (ttisnumber(o) && isvalid(o)) {
    v_tostring(L, o);
    return getstr(tsvalue(o));
  }
  return nullptr;
}

const lua_WChar* lua_towstring(lua_State* L, int idx) {
  TValue* o = index2adr(L, idx);
  if (ttiswstring(o)) return tsvalue(o)->wdata();
  if (ttisnumber(o) && isvalid(o)) {
    v_towstring(L, o);
    return tsvalue(o)->wdata();
  }
  return nullptr;
}

size_t lua_strlen(lua_State* L, int idx) {
  TValue* o = index2adr(L, idx);
  // Narrow and wide strings report their stored length; a number is first converted in place as in
  // lua_tostring, and other values give 0.
  if (ttisstring(o) || ttiswstring(o)) return tsvalue(o)->len;
  if (ttisnumber(o) && isvalid(o)) {
    v_tostring(L, o);
    return tsvalue(o)->len;
  }
  return 0;
}

lua_CFunction lua_tocfunction(lua_State* L, int idx) {
  TValue* o = index2adr(L, idx);
  return (ttisfunction(o) && clvalue(o)->isC) ? static_cast<CClosure*>(clvalue(o))->f : nullptr;
}

void* lua_touserdata(lua_State* L, int idx) {
  TValue* o = index2adr(L, idx);
  // Full userdata yields its payload block and light userdata the raw pointer it holds; anything
  // else gives nullptr.
  switch (ttype(o)) {
    case LUA_TUSERDATA:
      return uvalue(o)->data();
    case LUA_TLIGHTUSERDATA:
      return o->v.p;
    default:
      return nullptr;
  }
}

lua_State* lua_tothread(lua_State* L, int idx) {
  TValue* o = index2adr(L, idx);
  return ttisthread(o) ? thvalue(o) : nullptr;
}

const void* lua_topointer(lua_State* L, int idx) {
  TValue* o = index2adr(L, idx);
  // Only reference types have an identity pointer; nil, booleans, numbers and strings give
  // nullptr.
  switch (ttype(o)) {
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TTHREAD:
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
      return o->v.p;
    default:
      return nullptr;
  }
}

void lua_pushnil(lua_State* L) {
  setnilvalue(L->top);
  incr_top(L);
}

void lua_pushnumber(lua_State* L, lua_Number n) {
  setnvalue(L->top, n);
  incr_top(L);
}

void lua_pushlstring(lua_State* L, const char* s, size_t len) {
  gc_check(L);
  // A null pointer is treated as an empty string, and len is ignored then.
  setsvalue(L->top, str_new(L, s ? s : "", s ? len : 0));
  incr_top(L);
}

void lua_pushstring(lua_State* L, const char* s) {
  // Unlike lua_pushlstring, a null C string pushes nil rather than an empty string.
  if (s == nullptr)
    lua_pushnil(L);
  else
    lua_pushlstring(L, s, std::strlen(s));
}

void lua_pushwstring(lua_State* L, const lua_WChar* s, size_t len) {
  gc_check(L);
  static const lua_WChar empty[1] = {0};
  setsvalue(L->top, wstr_new(L, s ? s : empty, s ? len : 0));
  incr_top(L);
}

void lua_pushwstringz(lua_State* L, const lua_WChar* s) {
  if (s == nullptr) {
    lua_pushnil(L);
    return;
  }
  // The length is counted up to the terminating zero character, which is not included.
  size_t n = 0;
  while (s[n]) n++;
  lua_pushwstring(L, s, n);
}

const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list argp) {
  gc_check(L);
  return pushvfstring(L, fmt, argp);
}

// Returns the text of the string it leaves on the stack.
const char* lua_pushfstring(lua_State* L, const char* fmt, ...) {
  gc_check(L);
  va_list argp;
  va_start(argp, fmt);
  const char* ret = pushvfstring(L, fmt, argp);
  va_end(argp);
  return ret;
}

void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n) {
  gc_check(L);
  // The upvalue count is clamped to 0..255. The top n values are popped in order, so the first one
  // pushed becomes upvalue 1, and the closure takes their place.
  if (n < 0) n = 0;
  if (n > 255) n = 255;
  CClosure* cl = cclosure_new(L, n, hvalue(gt(L)));
  cl->f = fn;
  L->top -= n;
  for (int i = 0; i < n; i++) cl->upvalue[i] = L->top[i];
  setclvalue(L->top, cl);
  incr_top(L);
}

void lua_pushboolean(lua_State* L, int b) {
  setbvalue(L->top, b != 0);
  incr_top(L);
}

void lua_pushlightuserdata(lua_State* L, void* p) {
  setpvalue(L->top, p);
  incr_top(L);
}

// Replaces the key at top with t[key], so the stack size stays the same; the table value is copied
// out of the stack first.
void lua_gettable(lua_State* L, int idx) {
  TValue t = *index2adr(L, idx);
  TValue res;
  v_gettable(L, &t, L->top - 1, &res);
  L->top[-1] = res;
}

// Like lua_gettable but without metamethods; a non-table target turns the key into nil.
void lua_rawget(lua_State* L, int idx) {
  TValue* t = index2adr(L, idx);
  if (!ttistable(t)) {
    setnilvalue(L->top - 1);
    return;
  }
  L->top[-1] = *tab_get(hvalue(t), L->top - 1);
}

// Unlike lua_rawget, this pushes the result, and it pushes nil for a non-table.
void lua_rawgeti(lua_State* L, int idx, int n) {
  TValue* o = index2adr(L, idx);
  if (!ttistable(o)) {
    lua_pushnil(L);
    return;
  }
  TValue v = *tab_getnum(hvalue(o), n);
  api_push(L, &v);
}

void lua_newtable(lua_State* L) {
  gc_check(L);
  sethvalue(L->top, tab_new(L, 0, 0));
  incr_top(L);
}

// Only tables and full userdata carry a metatable here; returns 0 and pushes nothing when there is
// none.
int lua_getmetatable(lua_State* L, int objindex) {
  TValue* obj = index2adr(L, objindex);
  Table* mt = nullptr;
  if (ttistable(obj))
    mt = hvalue(obj)->metatable;
  else if (ttisuserdata(obj))
    mt = uvalue(obj)->metatable;
  if (mt == nullptr) return 0;
  TValue v;
  sethvalue(&v, mt);
  api_push(L, &v);
  return 1;
}

void lua_getfenv(lua_State* L, int idx) {
  TValue* o = index2adr(L, idx);
  TValue v;
  // Functions without an environment, and non-functions, report the globals table.
  if (ttisfunction(o) && clvalue(o)->env)
    sethvalue(&v, clvalue(o)->env);
  else
    v = *gt(L);
  api_push(L, &v);
}

void lua_settable(lua_State* L, int idx) {
  TValue t = *index2adr(L, idx);
  v_settable(L, &t, L->top - 2, L->top - 1);
  L->top -= 2;
}

// Expects the key at top-2 and the value at top-1; both are popped even when idx is not a table.
void lua_rawset(lua_State* L, int idx) {
  TValue* t = index2adr(L, idx);
  if (ttistable(t)) {
    TValue* key = L->top - 2;
    if (ttisnil(key)) g_runerror(L, "table index is nil");
    // NaN is caught by self-inequality, since it is the only number not equal to itself.
    if (ttisnumber(key) && nvalue(key) != nvalue(key)) g_runerror(L, "table index is NaN");
    *tab_set(L, hvalue(t), key) = L->top[-1];
    // Collector barrier, because the table now refers to the stored value.
    gc_tabstore(L, hvalue(t), L->top - 1);
  }
  L->top -= 2;
}

void lua_rawseti(lua_State* L, int idx, int n) {
  TValue* o = index2adr(L, idx);
  if (ttistable(o)) {
    *tab_setnum(L, hvalue(o), n) = L->top[-1];
    gc_tabstore(L, hvalue(o), L->top - 1);
  }
  L->top--;
}

// The top value must be a table, which is installed, or nil, which clears the metatable; any other
// value is popped and 0 returned. Objects other than tables and full userdata also give 0.
int lua_setmetatable(lua_State* L, int objindex) {
  TValue* obj = index2adr(L, objindex);
  TValue* mt = L->top - 1;
  Table* m = ttistable(mt) ? hvalue(mt) : nullptr;
  if (!ttisnil(mt) && !m) {
    L->top--;
    return 0;
  }
  int res = 1;
  if (ttistable(obj)) {
    hvalue(obj)->metatable = m;
    if (m) gc_objbarrier(L, hvalue(obj), m);
  } else if (ttisuserdata(obj)) {
    uvalue(obj)->metatable = m;
    if (m) gc_objbarrier(L, uvalue(obj), m);
  } else
    res = 0;
  L->top--;
  return res;
}

// Only a function receiving a table succeeds; the top value is popped either way.
int lua_setfenv(lua_State* L, int idx) {
  TValue* o = index2adr(L, idx);
  int res = 0;
  if (ttisfunction(o) && ttistable(L->top - 1)) {
    clvalue(o)->env = hvalue(L->top - 1);
    gc_objbarrier(L, clvalue(o), hvalue(L->top - 1));
    res = 1;
  }
  L->top--;
  return res;
}

void lua_getdefaultmetatable(lua_State* L, int type) {
  // Valid types run from 1 to LUA_NUMDEFMETA - 1; an unset slot pushes nil.
  if (type < 1 || type >= LUA_NUMDEFMETA || !G(L)->defmeta[type]) {
    lua_pushnil(L);
    return;
  }
  api_push(L, &G(L)->defmetaval[type]);
}

void lua_setdefaultmetatable(lua_State* L, int type) {
  TValue* t = L->top - 1;
  if (ttistable(t) && type >= 1 && type < LUA_NUMDEFMETA) {
    G(L)->defmeta[type] = hvalue(t);
    // Both the table pointer and a full value copy are kept; the getter tests the pointer and
    // pushes the copy.
    G(L)->defmetaval[type] = *t;
  }
  // Non-tables and out-of-range types are ignored but still popped.
  L->top--;
}

namespace {
// Arguments for f_call, passed through d_pcall's untyped user pointer.
struct CallS {
  TValue* func;
  int nresults;
};
}  // namespace

static void f_call(lua_State* L, void* ud) {
  CallS* c = static_cast<CallS*>(ud);
  d_call(L, c->func, c->nresults);
}

void lua_call(lua_State* L, int nargs, int nresults) {
  // The function sits below its nargs arguments: with 2 arguments it is at top-3.
  TValue* func = L->top - (nargs + 1);
  d_call(L, func, nresults);
}

int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc) {
  ptrdiff_t func = 0;
  // The handler's location is stored as a stack offset, so it still resolves after the stack is
  // reallocated; 0 means no handler.
  if (errfunc != 0) func = savestack(L, index2adr(L, errfunc));
  CallS c;
  c.func = L->top - (nargs + 1);
  c.nresults = nresults;
  // The function slot is saved as the old top, so on error the error object replaces the function
  // and its arguments.
  return d_pcall(L, f_call, &c, savestack(L, c.func), func);
}

namespace {
struct CCallS {
  lua_CFunction func;
  void* ud;
};
}  // namespace

static void f_Ccall(lua_State* L, void* ud) {
  CCallS* c = static_cast<CCallS*>(ud);
  // Wraps the native function in a fresh closure and passes ud as its only argument, a light
  // userdata; results are discarded.
  CClosure* cl = cclosure_new(L, 0, hvalue(gt(L)));
  cl->f = c->func;
  setclvalue(L->top, cl);
  incr_top(L);
  setpvalue(L->top, c->ud);
  incr_top(L);
  d_call(L, L->top - 2, 0);
}

int lua_cpcall(lua_State* L, lua_CFunction func, void* ud) {
  CCallS c{func, ud};
  // The old top is taken before anything is pushed, so after an error only the error object
  // remains above it.
  return d_pcall(L, f_Ccall, &c, savestack(L, L->top), 0);
}

// Both report kilobytes: bytes are shifted right by 10, so 3000 bytes read as 2.
int lua_getgcthreshold(lua_State* L) { return (int)(G(L)->gcstart >> 10); }
int lua_getgccount(lua_State* L) { return (int)(G(L)->totalbytes >> 10); }

void lua_setgcthreshold(lua_State* L, int newthreshold) {
  if (newthreshold < 0) newthreshold = 0;
  // Negative thresholds become 0; 64 becomes 65536 bytes.
  gc_setthreshold(L, (size_t)newthreshold << 10);
}

void lua_setgcparams(lua_State* L, int pause, int stepmul) {
  global_State* g = G(L);
  // Non-positive values leave the current setting unchanged.
  if (pause > 0) g->gcpause = pause;
  if (stepmul > 0) g->gcstepmul = stepmul;
}

void lua_setgcstress(lua_State* L, int on) {
  global_State* g = G(L);
  g->gcstress = on != 0;
  // While on, the threshold is 0; turning it off restores gcstart during the pause phase and the
  // current byte count otherwise.
  g->GCthreshold = g->gcstress ? 0 : (g->gcstate == GCS_PAUSE ? g->gcstart : g->totalbytes);
}

int lua_gcstep(lua_State* L) {
  global_State* g = G(L);
  uint8_t before = g->gcstate;
  g->GCthreshold = g->totalbytes;  // one step's worth of work now
  gc_step(L);
  // Returns 1 only when this step ended a cycle, that is, the collector moved from a working state
  // into the pause state.
  return before != GCS_PAUSE && g->gcstate == GCS_PAUSE;
}

const char* lua_version() { return LUA_VERSION; }

// Raises the value at top as the error object, through the error handler if one is set; control
// leaves by exception.
int lua_error(lua_State* L) { g_errormsg(L); }

int lua_next(lua_State* L, int idx) {
  TValue* t = index2adr(L, idx);
  // The key sits at top; d_checkstack reserves the slot the value is pushed into.
  if (!ttistable(t)) g_runerror(L, "table expected");
  d_checkstack(L, 1);
  int more = tab_next(L, hvalue(t), L->top - 1);
  // On success the key slot is updated and the value pushed, a net gain of one; at the end the key
  // is popped and 0 returned.
  if (more)
    incr_top(L);
  else
    L->top--;
  return more;
}

void lua_concat(lua_State* L, int n) {
  // For n >= 2 the top n values become one: with n = 3 the result lands in the lowest of the three
  // and top drops by 2. n = 1 leaves the value alone, n = 0 pushes an empty string, and negative n
  // does nothing.
  if (n >= 2) {
    gc_check(L);
    v_concat(L, n, (int)(L->top - L->base) - 1);
    L->top -= (n - 1);
  } else if (n == 0) {
    setsvalue(L->top, str_new(L, "", 0));
    incr_top(L);
  }
}

void* lua_newuserdata(lua_State* L, size_t size) {
  gc_check(L);
  Udata* u = udata_new(L, size);
  setuvalue(L->top, u);
  incr_top(L);
  // The block stays alive through the userdata left on the stack.
  return u->data();
}

void lua_setlimits(lua_State* L, size_t maxbytes, long maxsteps) {
  // steplimit is decremented on each script-function call in d_precall; a negative value means no
  // limit.
  G(L)->memlimit = maxbytes;
  G(L)->steplimit = maxsteps;
}
