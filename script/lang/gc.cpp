// Mark-and-sweep garbage collector with weak tables and userdata finalizers.
// Collection runs whole (not incrementally) when the counted memory passes the
// threshold, which is then set to twice the memory in use.
#include <cstdlib>

#include "script/lang/state.h"

namespace lkl {

void gc_link(lua_State* L, GCObject* o, int tt) {
  global_State* g = G(L);
  o->tt = (uint8_t)tt;
  o->marked = 0;
  o->gcnext = g->rootgc;
  g->rootgc = o;
}

static inline void markobject(global_State* g, GCObject* o) {
  if (o->marked & MARK_BLACK) return;
  o->marked |= MARK_BLACK;
  if (o->tt == LUA_TSTRING || o->tt == LUA_TWSTRING) return;
  g->gray.push_back(o);
}

static inline void markvalue(global_State* g, const TValue* v) {
  if (iscollectable(v->tt)) markobject(g, v->v.gc);
}

static void traversetable(lua_State* L, Table* h) {
  global_State* g = G(L);
  bool weakkey = false, weakvalue = false;
  if (h->metatable) {
    markobject(g, h->metatable);
    const TValue* mode = fasttm(L, h->metatable, TM_MODE);
    if (mode && ttisstring(mode)) {
      weakkey = std::strchr(getstr(tsvalue(mode)), 'k') != nullptr;
      weakvalue = std::strchr(getstr(tsvalue(mode)), 'v') != nullptr;
    }
  }
  h->weakmode = (uint8_t)((weakkey ? 1 : 0) | (weakvalue ? 2 : 0));
  if (h->weakmode) g->weak.push_back(h);
  for (int i = 0; i < h->sizearray; i++) {
    const TValue* v = &h->array[i];
    if (!weakvalue || ttisstring(v) || ttiswstring(v)) markvalue(g, v);
  }
  for (int i = 0; i < h->nodecap; i++) {
    Node* n = &h->node[i];
    if (n->key.tt == LUA_TNIL || n->key.tt == LUA_TDEADKEY) continue;
    if (ttisnil(&n->val)) {
      // The key stays only for traversal; it must not keep its object alive.
      if (iscollectable(n->key.tt)) n->key.tt = LUA_TDEADKEY;
      continue;
    }
    if (!weakkey || ttisstring(&n->key) || ttiswstring(&n->key)) markvalue(g, &n->key);
    if (!weakvalue || ttisstring(&n->val) || ttiswstring(&n->val)) markvalue(g, &n->val);
  }
}

static void traverseproto(global_State* g, Proto* f) {
  if (f->source) markobject(g, f->source);
  for (auto& k : f->k) markvalue(g, &k);
  for (auto* p : f->p)
    if (p) markobject(g, p);
  for (auto* s : f->upvalues)
    if (s) markobject(g, s);
  for (auto& lv : f->locvars)
    if (lv.varname) markobject(g, lv.varname);
}

static void traverseclosure(global_State* g, Closure* cl) {
  if (cl->env) markobject(g, cl->env);
  if (cl->isC) {
    CClosure* c = static_cast<CClosure*>(cl);
    for (int i = 0; i < c->nupvalues; i++) markvalue(g, &c->upvalue[i]);
  } else {
    LClosure* c = static_cast<LClosure*>(cl);
    if (c->p) markobject(g, c->p);
    for (int i = 0; i < c->nupvalues; i++) {
      UpVal* u = c->upvals[i];
      if (!u) continue;
      if (u->v != &u->value) {
        markvalue(g, u->v);  // open: the value lives in a stack
      } else if (!(u->marked & MARK_BLACK)) {
        u->marked |= MARK_BLACK;
        markvalue(g, &u->value);
      }
    }
  }
}

static void traversestack(global_State* g, lua_State* L1) {
  markvalue(g, &L1->l_gt);
  TValue* o = L1->stack;
  for (; o < L1->top; o++) markvalue(g, o);
  TValue* end = L1->stack + L1->stacksize;
  for (; o < end; o++) setnilvalue(o);
}

static void propagate(lua_State* L) {
  global_State* g = G(L);
  while (!g->gray.empty()) {
    GCObject* o = g->gray.back();
    g->gray.pop_back();
    switch (o->tt) {
      case LUA_TTABLE:
        traversetable(L, static_cast<Table*>(o));
        break;
      case LUA_TFUNCTION:
        traverseclosure(g, static_cast<Closure*>(o));
        break;
      case LUA_TPROTO:
        traverseproto(g, static_cast<Proto*>(o));
        break;
      case LUA_TUSERDATA: {
        Udata* u = static_cast<Udata*>(o);
        if (u->metatable) markobject(g, u->metatable);
        break;
      }
      case LUA_TTHREAD:
        traversestack(g, reinterpret_cast<lua_State*>(o));
        break;
      case LUA_TUPVAL: {
        UpVal* u = static_cast<UpVal*>(o);
        markvalue(g, u->v);
        break;
      }
      default:
        break;
    }
  }
}

static bool iscleared(const TValue* o) {
  if (!iscollectable(o->tt)) return false;
  if (o->tt == LUA_TSTRING || o->tt == LUA_TWSTRING) return false;
  GCObject* gc = o->v.gc;
  if (!(gc->marked & MARK_BLACK)) return true;
  return o->tt == LUA_TUSERDATA && (gc->marked & MARK_SEPARATED);
}

static void clearweak(global_State* g) {
  for (Table* h : g->weak) {
    if (h->weakmode & 2) {
      for (int i = 0; i < h->sizearray; i++)
        if (iscleared(&h->array[i])) setnilvalue(&h->array[i]);
    }
    for (int i = 0; i < h->nodecap; i++) {
      Node* n = &h->node[i];
      if (n->key.tt == LUA_TNIL || n->key.tt == LUA_TDEADKEY || ttisnil(&n->val)) continue;
      if (((h->weakmode & 1) && iscleared(&n->key)) || ((h->weakmode & 2) && iscleared(&n->val))) {
        setnilvalue(&n->val);
        if (iscollectable(n->key.tt)) n->key.tt = LUA_TDEADKEY;
      }
    }
  }
  g->weak.clear();
}

static void freeobj(lua_State* L, GCObject* o) {
  switch (o->tt) {
    case LUA_TTABLE:
      tab_free(L, static_cast<Table*>(o));
      break;
    case LUA_TFUNCTION:
      closure_free(L, static_cast<Closure*>(o));
      break;
    case LUA_TPROTO:
      proto_free(L, static_cast<Proto*>(o));
      break;
    case LUA_TUSERDATA: {
      Udata* u = static_cast<Udata*>(o);
      mem_free(L, u, sizeof(Udata) + u->len);
      break;
    }
    case LUA_TTHREAD:
      thread_free(L, reinterpret_cast<lua_State*>(o));
      break;
    case LUA_TUPVAL:
      mem_free(L, o, sizeof(UpVal));
      break;
    default:
      break;
  }
}

static void sweep(lua_State* L, bool all) {
  global_State* g = G(L);
  GCObject** p = &g->rootgc;
  while (GCObject* o = *p) {
    if ((o->marked & MARK_BLACK) && !all) {
      o->marked &= (uint8_t)~MARK_BLACK;
      p = &o->gcnext;
    } else {
      *p = o->gcnext;
      freeobj(L, o);
    }
  }
  StringTable* st = &g->strt;
  for (uint32_t i = 0; i < st->size; i++) {
    GCObject** q = reinterpret_cast<GCObject**>(&st->hash[i]);
    while (GCObject* o = *q) {
      if ((o->marked & (MARK_BLACK | MARK_FIXED)) && !all) {
        o->marked &= (uint8_t)~MARK_BLACK;
        q = &o->gcnext;
      } else {
        *q = o->gcnext;
        str_free(L, static_cast<TString*>(o));
      }
    }
  }
  if (!all && st->nuse < st->size / 4 && st->size > 64) str_resize(L, st->size / 2);
}

static void callgc(lua_State* L, void*) { d_call(L, L->top - 2, 0); }

static void runfinalizers(lua_State* L) {
  global_State* g = G(L);
  std::vector<Udata*> list;
  list.swap(g->tobefnz);
  for (Udata* u : list) {
    u->marked &= (uint8_t)~MARK_SEPARATED;
    if (!u->metatable) continue;
    const TValue* tm = tab_getstr(u->metatable, g->tmname[TM_GC]);
    if (ttisnil(tm)) continue;
    TValue fn = *tm;
    d_checkstack(L, 3);
    ptrdiff_t old = savestack(L, L->top);
    L->top[0] = fn;
    setuvalue(L->top + 1, u);
    L->top += 2;
    // A failing finalizer must not disturb the code that happened to allocate.
    d_pcall(L, callgc, nullptr, old, 0);
    L->top = restorestack(L, old);
  }
}

void gc_collect(lua_State* L, bool all) {
  global_State* g = G(L);
  if (g->gcrunning) return;
  g->gcrunning = true;
  if (all) {
    sweep(L, true);
    g->gcrunning = false;
    return;
  }
  markobject(g, g->mainthread);
  markvalue(g, &g->l_registry);
  for (int i = 0; i < LUA_NUMDEFMETA; i++)
    if (g->defmeta[i]) markobject(g, g->defmeta[i]);
  markobject(g, L);  // the running coroutine
  propagate(L);
  // Userdata with a finalizer that became unreachable are kept for one more
  // cycle so their finalizer can run.
  for (GCObject* o = g->rootgc; o; o = o->gcnext) {
    if (o->tt != LUA_TUSERDATA || (o->marked & (MARK_BLACK | MARK_FINALIZED))) continue;
    Udata* u = static_cast<Udata*>(o);
    if (u->metatable && !ttisnil(tab_getstr(u->metatable, g->tmname[TM_GC]))) {
      u->marked |= MARK_FINALIZED | MARK_SEPARATED;
      g->tobefnz.push_back(u);
    }
  }
  for (Udata* u : g->tobefnz) {
    u->marked &= (uint8_t)~MARK_BLACK;
    markobject(g, u);
  }
  propagate(L);
  clearweak(g);
  g->mainthread->marked &= (uint8_t)~MARK_BLACK;
  sweep(L, all);
  g->GCthreshold = g->totalbytes * 2;
  if (g->GCthreshold < 64 * 1024) g->GCthreshold = 64 * 1024;
  g->gcrunning = false;
  runfinalizers(L);
}

void gc_callallgc(lua_State* L) {
  global_State* g = G(L);
  for (GCObject* o = g->rootgc; o; o = o->gcnext) {
    if (o->tt != LUA_TUSERDATA || (o->marked & MARK_FINALIZED)) continue;
    Udata* u = static_cast<Udata*>(o);
    if (u->metatable && !ttisnil(tab_getstr(u->metatable, g->tmname[TM_GC]))) {
      u->marked |= MARK_FINALIZED | MARK_SEPARATED;
      g->tobefnz.push_back(u);
    }
  }
  runfinalizers(L);
}

}  // namespace lkl
