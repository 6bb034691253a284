// Function prototypes, closures, upvalues, userdata and metamethod lookup.
#include <cstdlib>
#include <new>

#include "script/lang/state.h"

namespace lkl {

Proto* proto_new(lua_State* L) {
  void* mem = mem_alloc(L, sizeof(Proto));
  // Built in place so the vectors are constructed, then put at the head of rootgc in the current
  // white.
  Proto* f = new (mem) Proto();
  gc_link(L, f, LUA_TPROTO);
  return f;
}

size_t protosize(const Proto* f) {
  // Counts vector capacities rather than sizes. After proto_account shrinks them, this matches
  // what is allocated.
  return sizeof(Proto) + f->k.capacity() * sizeof(TValue) + f->code.capacity() * sizeof(Instruction) +
         f->p.capacity() * sizeof(Proto*) + f->lineinfo.capacity() * sizeof(int) +
         f->locvars.capacity() * sizeof(LocVar) + f->upvalues.capacity() * sizeof(TString*);
}

void proto_free(lua_State* L, Proto* f) {
  // The block is released with std::free directly, so totalbytes is lowered here by both the
  // vector bytes and the Proto itself.
  G(L)->totalbytes -= f->extrabytes;
  f->~Proto();
  std::free(f);
  G(L)->totalbytes -= sizeof(Proto);
}

LClosure* lclosure_new(lua_State* L, int nups, Table* env) {
  // The struct already holds one upvalue slot. For example, 3 upvalues need 2 extra pointers, and
  // 0 upvalues need none. closure_free must recompute this same size.
  size_t sz = sizeof(LClosure) + sizeof(UpVal*) * (nups > 0 ? nups - 1 : 0);
  LClosure* c = static_cast<LClosure*>(mem_alloc(L, sz));
  c->isC = 0;
  c->nupvalues = (uint8_t)nups;
  c->env = env;
  c->p = nullptr;
  for (int i = 0; i < nups; i++) c->upvals[i] = nullptr;
  gc_link(L, c, LUA_TFUNCTION);
  return c;
}

CClosure* cclosure_new(lua_State* L, int nups, Table* env) {
  size_t sz = sizeof(CClosure) + sizeof(TValue) * (nups > 0 ? nups - 1 : 0);
  CClosure* c = static_cast<CClosure*>(mem_alloc(L, sz));
  c->isC = 1;
  c->nupvalues = (uint8_t)nups;
  c->env = env;
  c->f = nullptr;
  for (int i = 0; i < nups; i++) setnilvalue(&c->upvalue[i]);
  gc_link(L, c, LUA_TFUNCTION);
  return c;
}

void closure_free(lua_State* L, Closure* c) {
  int n = c->nupvalues > 0 ? c->nupvalues - 1 : 0;
  size_t sz = c->isC ? sizeof(CClosure) + sizeof(TValue) * n : sizeof(LClosure) + sizeof(UpVal*) * n;
  mem_free(L, c, sz);
}

UpVal* upval_find(lua_State* L, TValue* level) {
  UpVal** pp = &L->openupval;
  UpVal* p;
  // The open list is ordered from the highest stack slot down. The walk stops at the first slot
  // below level, which is where a new entry keeps that order.
  while ((p = *pp) != nullptr && p->v >= level) {
    if (p->v == level) return p;
    pp = &p->opennext;
  }
  // Open upvalues are owned by the thread's list until they are closed.
  UpVal* v = static_cast<UpVal*>(mem_alloc(L, sizeof(UpVal)));
  v->tt = LUA_TUPVAL;
  v->marked = G(L)->currentwhite;
  v->gcnext = nullptr;
  v->v = level;
  setnilvalue(&v->value);
  v->opennext = *pp;
  *pp = v;
  return v;
}

void upval_close(lua_State* L, TValue* level) {
  UpVal* p;
  // Closes every open upvalue at level or above. Each copies its stack value into its own storage
  // and points v at it, so closures keep the value after the slot is gone.
  while ((p = L->openupval) != nullptr && p->v >= level) {
    p->value = *p->v;
    p->v = &p->value;
    L->openupval = p->opennext;
    p->opennext = nullptr;
    gc_closeupval(L, p);
  }
}

Udata* udata_new(lua_State* L, size_t s) {
  // Requests above 2^40 bytes raise a memory error before any allocation, which also keeps
  // sizeof(Udata) + s from overflowing.
  if (s > ((size_t)1 << 40)) mem_error(L);
  Udata* u = static_cast<Udata*>(mem_alloc(L, sizeof(Udata) + s));
  u->metatable = G(L)->defmeta[LUA_TUSERDATA];
  u->len = s;
  gc_linkudata(L, u);
  return u;
}

const char* getlocalname(const Proto* f, int local_number, int pc) {
  // Relies on locvars being ordered by startpc and counts only variables active at pc.
  // local_number is 1-based. For example, with a [0,10), b [2,5) and c [6,10) at pc 7, number 2 is
  // c.
  for (size_t i = 0; i < f->locvars.size() && f->locvars[i].startpc <= pc; i++) {
    if (pc < f->locvars[i].endpc) {
      local_number--;
      if (local_number == 0) return getstr(f->locvars[i].varname);
    }
  }
  return nullptr;
}

// Indexed directly by a value's type tag, so the order must follow the tag values.
const char* const luaT_typenames[] = {"nil",      "boolean", "userdata", "number", "string",
                                      "table",    "function", "userdata", "thread", "wstring",
                                      "spare",    "spare",   "proto",    "upval",  "deadkey"};

const char* obj_typename(const TValue* o) { return luaT_typenames[o->tt]; }

void tm_init(lua_State* L) {
  // The order must match the TMS enumeration, since entry i becomes tmname[i]. The names are fixed
  // so they are never collected.
  static const char* const names[] = {"__index", "__newindex", "__gc",  "__mode", "__eq",
                                      "__add",   "__sub",      "__mul", "__div",  "__pow",
                                      "__unm",   "__lt",       "__le",  "__concat", "__call"};
  for (int i = 0; i < TM_N; i++) {
    G(L)->tmname[i] = str_new(L, names[i]);
    G(L)->tmname[i]->marked |= MARK_FIXED;
  }
}

const TValue* tm_gettm(Table* events, TMS event, TString* ename) {
  const TValue* tm = tab_getstr(events, ename);
  if (ttisnil(tm)) {
    // Only events up to TM_EQ record their absence, as one bit per event in the table's flags.
    if (event <= TM_EQ) events->flags |= (uint8_t)(1u << event);  // cache the absence
    return nullptr;
  }
  return tm;
}

const TValue* tm_byobj(lua_State* L, const TValue* o, TMS event) {
  Table* mt;
  switch (o->tt) {
    case LUA_TTABLE:
      mt = hvalue(o)->metatable;
      break;
    case LUA_TUSERDATA:
      mt = uvalue(o)->metatable;
      break;
    case LUA_TNIL:
      return nullptr;
    default: {
      // Values without their own metatable: every event finds the type's
      // default table itself.
      if (o->tt >= LUA_NUMDEFMETA || G(L)->defmeta[o->tt] == nullptr) return nullptr;
      return &G(L)->defmetaval[o->tt];
    }
  }
  if (mt == nullptr) return nullptr;
  // Events up to TM_EQ use fasttm, which can use the recorded absences. Later events always do a
  // full lookup.
  const TValue* tm = (event <= TM_EQ) ? fasttm(L, mt, event) : tab_getstr(mt, G(L)->tmname[event]);
  if (tm == nullptr || ttisnil(tm)) return nullptr;
  return tm;
}

}  // namespace lkl

namespace lkl {
// Shrinks every vector, then replaces the previously counted extra bytes with the new amount, so
// calling it again does not count them twice.
void proto_account(lua_State* L, Proto* f) {
  f->k.shrink_to_fit();
  f->code.shrink_to_fit();
  f->p.shrink_to_fit();
  f->lineinfo.shrink_to_fit();
  f->locvars.shrink_to_fit();
  f->upvalues.shrink_to_fit();
  G(L)->totalbytes -= f->extrabytes;
  f->extrabytes = protosize(f) - sizeof(Proto);
  G(L)->totalbytes += f->extrabytes;
}
}  // namespace lkl
