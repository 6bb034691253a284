// Incremental mark-and-sweep garbage collector with weak tables and userdata
// finalizers.
//
// A cycle marks from the roots a bounded amount of work per step, then runs
// one atomic step (stacks of the threads, tables written while black, weak
// tables, finalizer separation, weak-table clearing), then sweeps strings and
// objects a bounded amount per step. Steps are driven by allocation: every
// GCSTEPSIZE counted bytes the collector does GCSTEPSIZE * stepmul / 100 units
// of work (a unit is about one byte traversed). When a cycle ends, the next
// starts once the memory in use reaches pause percent of what was left.
//
// Two white colours let the sweep tell objects that died in this cycle (the
// old white) from objects made after the atomic step (the current white).
#include <algorithm>
#include <cstdlib>

#include "script/lang/state.h"

namespace lkl {

namespace {
constexpr size_t GCSTEPSIZE = 1024;
constexpr long GCSWEEPCOST = 10;      // units per object looked at by the sweep
constexpr long GCSWEEPMAX = 40;       // objects swept per unit of the sweep
// Tables with at least this many entries take the marking barrier and are
// traversed a part at a time.
constexpr int BIGTABLE = 2048;
constexpr int TRAVCHUNK = 512;  // entries of a large table traversed per unit
}  // namespace

static inline uint8_t otherwhite(const global_State* g) { return g->currentwhite ^ MARK_WHITES; }
static inline void makewhite(const global_State* g, GCObject* o) {
  o->marked = (uint8_t)((o->marked & ~(MARK_WHITES | MARK_BLACK)) | g->currentwhite);
}
static inline void white2gray(GCObject* o) { o->marked &= (uint8_t)~MARK_WHITES; }
static inline void gray2black(GCObject* o) { o->marked |= MARK_BLACK; }
static inline void black2gray(GCObject* o) { o->marked &= (uint8_t)~MARK_BLACK; }
static inline bool ismarking(const global_State* g) { return g->gcstate == GCS_PROPAGATE; }

void gc_link(lua_State* L, GCObject* o, int tt) {
  global_State* g = G(L);
  o->tt = (uint8_t)tt;
  o->marked = g->currentwhite;
  o->gcnext = g->rootgc;
  g->rootgc = o;
}

void gc_linkudata(lua_State* L, Udata* u) {
  global_State* g = G(L);
  u->tt = LUA_TUSERDATA;
  u->marked = g->currentwhite;
  u->gcnext = g->udatagc;
  g->udatagc = u;
}

// ---------------------------------------------------------------------------
// Marking

static void markobject(global_State* g, GCObject* o);

static inline void markvalue(global_State* g, const TValue* v) {
  if (iscollectable(v->tt) && iswhite(v->v.gc)) markobject(g, v->v.gc);
}

static inline void marktable(global_State* g, Table* t) {
  if (t && iswhite(t)) markobject(g, t);
}

static void markobject(global_State* g, GCObject* o) {
  white2gray(o);
  switch (o->tt) {
    case LUA_TSTRING:
    case LUA_TWSTRING:
      gray2black(o);
      return;
    case LUA_TUSERDATA: {
      Udata* u = static_cast<Udata*>(o);
      gray2black(o);
      marktable(g, u->metatable);
      return;
    }
    case LUA_TUPVAL: {
      UpVal* uv = static_cast<UpVal*>(o);
      markvalue(g, uv->v);
      if (uv->v == &uv->value) {
        gray2black(o);
      } else {
        // Open: it stays gray and its stack slot is marked again in the
        // atomic step, since the stack may change until then.
        g->grayupvals.push_back(uv);
      }
      return;
    }
    default:
      g->gray.push_back(o);
      return;
  }
}

static void markroots(lua_State* L) {
  global_State* g = G(L);
  if (iswhite(g->mainthread)) markobject(g, g->mainthread);
  markvalue(g, &g->l_registry);
  for (int i = 0; i < LUA_NUMDEFMETA; i++) marktable(g, g->defmeta[i]);
  if (iswhite(L)) markobject(g, L);  // the running coroutine
}

static inline bool isbig(const Table* h) { return h->sizearray + h->nodecap >= BIGTABLE; }

// Marks the entries [from, to) of a table whose weak mode is known (array
// part first, then nodes).
static void traverseentries(global_State* g, Table* h, int from, int to) {
  bool weakkey = (h->weakmode & 1) != 0, weakvalue = (h->weakmode & 2) != 0;
  int i = from;
  for (; i < to && i < h->sizearray; i++) {
    const TValue* v = &h->array[i];
    if (!weakvalue || ttisstring(v) || ttiswstring(v)) markvalue(g, v);
  }
  for (; i < to; i++) {
    Node* n = &h->node[i - h->sizearray];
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

// Continues the large table under traversal.
static long traversechunk(global_State* g) {
  Table* h = g->travtable;
  int total = h->sizearray + h->nodecap;
  int from = g->travpos;
  int to = std::min(total, from + TRAVCHUNK);
  traverseentries(g, h, from, to);
  if (to >= total)
    g->travtable = nullptr;
  else
    g->travpos = to;
  return (long)(to - from) * (long)sizeof(Node);
}

static long traversetable(global_State* g, Table* h) {
  bool weakkey = false, weakvalue = false;
  if (h->metatable) {
    marktable(g, h->metatable);
    // The record of absent metamethods is not consulted: the collector must
    // not change it while a script runs between steps.
    const TValue* mode = tab_getstr(h->metatable, g->tmname[TM_MODE]);
    if (ttisstring(mode)) {
      weakkey = std::strchr(getstr(tsvalue(mode)), 'k') != nullptr;
      weakvalue = std::strchr(getstr(tsvalue(mode)), 'v') != nullptr;
    }
  }
  h->weakmode = (uint8_t)((weakkey ? 1 : 0) | (weakvalue ? 2 : 0));
  if (h->weakmode) {
    // Weak tables stay gray (no barrier needed) and are traversed again and
    // cleared in the atomic step.
    g->weak.push_back(h);
  } else if (isbig(h) && g->gcstate == GCS_PROPAGATE) {
    // Black from the start: stores into it mark what they store, so the
    // entries may be traversed over several steps.
    gray2black(h);
    g->travtable = h;
    g->travpos = 0;
    return traversechunk(g) + (long)sizeof(Table);
  }
  traverseentries(g, h, 0, h->sizearray + h->nodecap);
  return (long)(sizeof(Table) + sizeof(TValue) * (size_t)h->sizearray + sizeof(Node) * (size_t)h->nodecap);
}

static long traverseproto(global_State* g, Proto* f) {
  if (f->source && iswhite(f->source)) markobject(g, f->source);
  for (auto& k : f->k) markvalue(g, &k);
  for (auto* p : f->p)
    if (p && iswhite(p)) markobject(g, p);
  for (auto* s : f->upvalues)
    if (s && iswhite(s)) markobject(g, s);
  for (auto& lv : f->locvars)
    if (lv.varname && iswhite(lv.varname)) markobject(g, lv.varname);
  return (long)(sizeof(Proto) + f->extrabytes);
}

static long traverseclosure(global_State* g, Closure* cl) {
  marktable(g, cl->env);
  if (cl->isC) {
    CClosure* c = static_cast<CClosure*>(cl);
    for (int i = 0; i < c->nupvalues; i++) markvalue(g, &c->upvalue[i]);
    return (long)(sizeof(CClosure) + sizeof(TValue) * c->nupvalues);
  }
  LClosure* c = static_cast<LClosure*>(cl);
  if (c->p && iswhite(c->p)) markobject(g, c->p);
  for (int i = 0; i < c->nupvalues; i++) {
    UpVal* u = c->upvals[i];
    if (u && iswhite(u)) markobject(g, u);
  }
  return (long)(sizeof(LClosure) + sizeof(UpVal*) * c->nupvalues);
}

static long traversestack(global_State* g, lua_State* L1) {
  markvalue(g, &L1->l_gt);
  TValue* o = L1->stack;
  for (; o < L1->top; o++) markvalue(g, o);
  // Slots above the top may hold stale references; they become nil so that
  // raising the top later never exposes an object that was freed.
  TValue* end = L1->stack + L1->stacksize;
  for (; o < end; o++) setnilvalue(o);
  return (long)(sizeof(lua_State) + sizeof(TValue) * (size_t)L1->stacksize + sizeof(CallInfo) * (size_t)L1->size_ci);
}

// Traverses one gray object; returns the work done.
static long propagatemark(global_State* g) {
  // The large table goes on only when nothing else is gray, which keeps the
  // gray stack to about one part's worth of objects.
  if (g->gray.empty()) return traversechunk(g);
  GCObject* o = g->gray.back();
  g->gray.pop_back();
  switch (o->tt) {
    case LUA_TTABLE: {
      Table* h = static_cast<Table*>(o);
      long w = traversetable(g, h);
      if (!h->weakmode) gray2black(o);
      return w;
    }
    case LUA_TFUNCTION:
      gray2black(o);
      return traverseclosure(g, static_cast<Closure*>(o));
    case LUA_TPROTO:
      gray2black(o);
      return traverseproto(g, static_cast<Proto*>(o));
    case LUA_TTHREAD: {
      lua_State* th = reinterpret_cast<lua_State*>(o);
      // Stacks change without barriers: threads stay gray and are scanned
      // again in the atomic step.
      g->grayagain.push_back(o);
      return traversestack(g, th);
    }
    default:
      gray2black(o);
      return 16;
  }
}

static long propagateall(global_State* g) {
  long work = 0;
  while (!g->gray.empty() || g->travtable) work += propagatemark(g);
  return work;
}

// ---------------------------------------------------------------------------
// Atomic step: finishes marking and clears weak tables

static bool iscleared(const TValue* o) {
  if (!iscollectable(o->tt)) return false;
  if (o->tt == LUA_TSTRING || o->tt == LUA_TWSTRING) return false;
  GCObject* gc = o->v.gc;
  if (iswhite(gc)) return true;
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

static bool hasfinalizer(global_State* g, Udata* u) {
  return u->metatable && !ttisnil(tab_getstr(u->metatable, g->tmname[TM_GC]));
}

// Userdata with a finalizer that became unreachable are queued and kept (with
// everything they reach) for one more cycle so their finalizer can run.
static void separateudata(global_State* g) {
  for (GCObject* o = g->udatagc; o; o = o->gcnext) {
    if (!iswhite(o) || (o->marked & MARK_FINALIZED)) continue;
    Udata* u = static_cast<Udata*>(o);
    if (hasfinalizer(g, u)) {
      u->marked |= MARK_FINALIZED | MARK_SEPARATED;
      g->tobefnz.push_back(u);
    }
  }
  for (Udata* u : g->tobefnz)
    if (iswhite(u)) markobject(g, u);
}

static long atomic(lua_State* L) {
  global_State* g = G(L);
  long work = 0;
  // Open upvalues keep whatever their stack slot holds now.
  for (UpVal* uv : g->grayupvals)
    if (uv->v != &uv->value) markvalue(g, uv->v);
  work += propagateall(g);
  // Weak tables are traversed again with the final marks.
  std::vector<Table*> weak;
  weak.swap(g->weak);
  for (Table* h : weak) g->gray.push_back(h);
  markroots(L);
  work += propagateall(g);
  // Threads and tables written while black.
  // (Threads reached from here on are scanned once, which is final.)
  std::vector<GCObject*> again;
  again.swap(g->grayagain);
  for (GCObject* o : again) {
    if (o->tt == LUA_TTHREAD)
      work += traversestack(g, reinterpret_cast<lua_State*>(o));
    else
      g->gray.push_back(o);
  }
  work += propagateall(g);
  separateudata(g);
  work += propagateall(g);
  clearweak(g);
  g->grayagain.clear();
  // Open upvalues that were reached are not swept; their colour is reset here.
  g->currentwhite = otherwhite(g);
  for (UpVal* uv : g->grayupvals)
    if (uv->v != &uv->value) makewhite(g, uv);
  g->grayupvals.clear();
  makewhite(g, g->mainthread);
  g->sweepstrgc = 0;
  g->sweepgc = &g->rootgc;
  g->sweepingudata = false;
  g->gcstate = GCS_SWEEPSTRING;
  return work;
}

// ---------------------------------------------------------------------------
// Sweeping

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
    case LUA_TSTRING:
    case LUA_TWSTRING:
      str_free(L, static_cast<TString*>(o));
      break;
    default:
      break;
  }
}

// Sweeps up to `count` objects from *p on; returns where it stopped (nullptr
// at the end of the list).
static GCObject** sweeplist(lua_State* L, GCObject** p, long count) {
  global_State* g = G(L);
  uint8_t dead = otherwhite(g);
  GCObject* o;
  while ((o = *p) != nullptr && count-- > 0) {
    if ((o->marked & dead) && !(o->marked & MARK_FIXED)) {
      *p = o->gcnext;
      freeobj(L, o);
    } else {
      makewhite(g, o);
      p = &o->gcnext;
    }
  }
  return *p ? p : nullptr;
}

static void callgc(lua_State* L, void*) { d_call(L, L->top - 2, 0); }

static void runfinalizers(lua_State* L) {
  global_State* g = G(L);
  while (!g->tobefnz.empty()) {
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
}

// Ends a cycle: the next starts at pause percent of the memory in use.
static void endcycle(global_State* g) {
  g->gcstate = GCS_PAUSE;
  g->gcestimate = g->totalbytes;
  size_t start = g->gcestimate / 100 * (size_t)g->gcpause;
  if (start < 64 * 1024) start = 64 * 1024;
  g->gcstart = start;
  g->gcdebt = 0;
}

// Does one unit of the current phase; returns its work.
static long singlestep(lua_State* L) {
  global_State* g = G(L);
  switch (g->gcstate) {
    case GCS_PAUSE:
      g->gray.clear();
      g->grayagain.clear();
      g->weak.clear();
      g->grayupvals.clear();
      markroots(L);
      g->gcstate = GCS_PROPAGATE;
      return 64;
    case GCS_PROPAGATE:
      if (!g->gray.empty() || g->travtable) return propagatemark(g);
      return atomic(L);
    case GCS_SWEEPSTRING: {
      StringTable* st = &g->strt;
      long work = 0;
      // A bucket at a time; the table is not resized during this phase.
      while (g->sweepstrgc < st->size && work < GCSWEEPMAX * GCSWEEPCOST) {
        GCObject** q = reinterpret_cast<GCObject**>(&st->hash[g->sweepstrgc++]);
        uint8_t dead = otherwhite(g);
        while (GCObject* o = *q) {
          work += GCSWEEPCOST;
          if ((o->marked & dead) && !(o->marked & MARK_FIXED)) {
            *q = o->gcnext;
            str_free(L, static_cast<TString*>(o));
          } else {
            makewhite(g, o);
            q = &o->gcnext;
          }
        }
        work += 4;
      }
      if (g->sweepstrgc >= st->size) g->gcstate = GCS_SWEEP;
      return work;
    }
    case GCS_SWEEP: {
      g->sweepgc = sweeplist(L, g->sweepgc, GCSWEEPMAX);
      if (g->sweepgc == nullptr) {
        if (!g->sweepingudata) {
          g->sweepingudata = true;
          g->sweepgc = &g->udatagc;
        } else {
          StringTable* st = &g->strt;
          if (st->nuse < st->size / 4 && st->size > 64) str_resize(L, st->size / 2);
          endcycle(g);
        }
      }
      return GCSWEEPMAX * GCSWEEPCOST;
    }
    default:
      return 0;
  }
}

// Steps come every GCSTEPSIZE bytes; while the collector is behind (a large
// allocation between two checks) they come at every check instead, each
// doing the usual work, until it has caught up.
static void setstepthreshold(global_State* g) {
  if (g->gcstress) {
    g->GCthreshold = 0;
  } else if (g->gcstate == GCS_PAUSE) {
    g->GCthreshold = g->gcstart;
    if (g->memlimit) {
      // Under a memory limit the next cycle starts early enough to finish
      // before the limit is reached.
      size_t early = std::max(g->memlimit / 4 * 3,
                              g->totalbytes + (g->memlimit > g->totalbytes ? (g->memlimit - g->totalbytes) / 2 : 0));
      g->GCthreshold = std::min(g->GCthreshold, early);
    }
  } else if (g->gcdebt < GCSTEPSIZE) {
    g->GCthreshold = g->totalbytes + GCSTEPSIZE;
  } else {
    g->gcdebt -= GCSTEPSIZE;
    g->GCthreshold = g->totalbytes;
  }
}

void gc_step(lua_State* L) {
  global_State* g = G(L);
  if (g->gcrunning) return;
  g->gcrunning = true;
  long budget = (long)(GCSTEPSIZE / 100 * (size_t)g->gcstepmul);
  if (g->gcstress) {
    budget = (long)GCSTEPSIZE;
  } else if (g->totalbytes > g->GCthreshold && g->gcstate != GCS_PAUSE) {
    g->gcdebt += g->totalbytes - g->GCthreshold;
  }
  // Close to a memory limit a cycle under way is finished at once.
  bool finish = g->memlimit && g->gcstate != GCS_PAUSE && g->totalbytes >= g->memlimit / 4 * 3;
  bool ended = false;
  try {
    do {
      budget -= singlestep(L);
      if (g->gcstate == GCS_PAUSE) {
        ended = true;
        break;
      }
    } while (budget > 0 || finish);
  } catch (...) {
    g->gcrunning = false;
    throw;
  }
  setstepthreshold(g);
  g->gcrunning = false;
  if (ended) runfinalizers(L);
}

void gc_fullgc(lua_State* L) {
  global_State* g = G(L);
  if (g->gcrunning) return;
  g->gcrunning = true;
  try {
    // Finish the cycle under way (it may have kept objects that died after it
    // began), then run a whole one.
    while (g->gcstate != GCS_PAUSE) singlestep(L);
    do singlestep(L);
    while (g->gcstate != GCS_PAUSE);
  } catch (...) {
    g->gcrunning = false;
    throw;
  }
  setstepthreshold(g);
  g->gcrunning = false;
  runfinalizers(L);
}

void gc_setthreshold(lua_State* L, size_t bytes) {
  global_State* g = G(L);
  if (g->totalbytes >= bytes) {
    gc_fullgc(L);
    return;
  }
  // A collection under way is finished first, so that the threshold set here
  // is the one the next cycle starts at.
  if (g->gcstate != GCS_PAUSE && !g->gcrunning) {
    g->gcrunning = true;
    try {
      while (g->gcstate != GCS_PAUSE) singlestep(L);
    } catch (...) {
      g->gcrunning = false;
      throw;
    }
    g->gcrunning = false;
    g->gcstart = bytes;
    setstepthreshold(g);
    runfinalizers(L);
    return;
  }
  g->gcstart = bytes;
  setstepthreshold(g);
}

void gc_freeall(lua_State* L) {
  global_State* g = G(L);
  g->gcrunning = true;
  for (GCObject** list : {&g->rootgc, &g->udatagc}) {
    while (GCObject* o = *list) {
      *list = o->gcnext;
      freeobj(L, o);
    }
  }
  StringTable* st = &g->strt;
  for (uint32_t i = 0; i < st->size; i++) {
    while (TString* s = st->hash[i]) {
      st->hash[i] = static_cast<TString*>(s->gcnext);
      str_free(L, s);
    }
  }
  g->gray.clear();
  g->grayagain.clear();
  g->grayupvals.clear();
  g->weak.clear();
  g->tobefnz.clear();
}

void gc_callallgc(lua_State* L) {
  global_State* g = G(L);
  for (GCObject* o = g->udatagc; o; o = o->gcnext) {
    if (o->marked & MARK_FINALIZED) continue;
    Udata* u = static_cast<Udata*>(o);
    if (hasfinalizer(g, u)) {
      u->marked |= MARK_FINALIZED | MARK_SEPARATED;
      g->tobefnz.push_back(u);
    }
  }
  runfinalizers(L);
}

// ---------------------------------------------------------------------------
// Barriers

void gc_barriertab(lua_State* L, Table* t, const TValue* v) {
  global_State* g = G(L);
  if (ismarking(g)) {
    if (isbig(t)) {
      if (iswhite(v->v.gc)) markobject(g, v->v.gc);
    } else {
      black2gray(t);
      g->grayagain.push_back(t);
    }
  } else {
    // Sweeping: the table will not be looked at again this cycle.
    makewhite(g, t);
  }
}

void gc_barrierf(lua_State* L, GCObject* o, GCObject* v) {
  global_State* g = G(L);
  if (ismarking(g))
    markobject(g, v);
  else
    makewhite(g, o);
}

void gc_closeupval(lua_State* L, UpVal* uv) {
  global_State* g = G(L);
  uv->gcnext = g->rootgc;
  g->rootgc = uv;
  if (iswhite(uv)) {
    // Not reached this cycle (or open since an earlier one): a fresh white
    // keeps it out of a sweep under way.
    makewhite(g, uv);
  } else if (ismarking(g)) {
    // Reached while open: its value moves off the stack, out of the atomic
    // step's sight, so it is marked now.
    gray2black(uv);
    markvalue(g, &uv->value);
  } else {
    makewhite(g, uv);
  }
}

// ---------------------------------------------------------------------------
// Invariant check

namespace {
struct Checker {
  global_State* g;
  std::string* why;
  bool ok = true;
  void ref(const GCObject* from, const GCObject* to, const char* what) {
    if (!ok || !to) return;
    if (isblack(from) && iswhite(to)) {
      ok = false;
      if (why) *why = std::string("black ") + luaT_typenames[from->tt] + " refers to white " + luaT_typenames[to->tt] + " (" + what + ")";
    }
  }
  void val(const GCObject* from, const TValue* v, const char* what) {
    if (iscollectable(v->tt)) ref(from, v->v.gc, what);
  }
  void object(const GCObject* o) {
    switch (o->tt) {
      case LUA_TTABLE: {
        const Table* h = static_cast<const Table*>(o);
        ref(o, h->metatable, "metatable");
        if (h->weakmode || h == g->travtable) return;  // weak ones stay gray; the large one is being traversed
        for (int i = 0; i < h->sizearray; i++) val(o, &h->array[i], "array entry");
        for (int i = 0; i < h->nodecap; i++) {
          const Node* n = &h->node[i];
          if (n->key.tt == LUA_TNIL || n->key.tt == LUA_TDEADKEY || ttisnil(&n->val)) continue;
          val(o, &n->key, "key");
          val(o, &n->val, "value");
        }
        return;
      }
      case LUA_TFUNCTION: {
        const Closure* cl = static_cast<const Closure*>(o);
        ref(o, cl->env, "environment");
        if (cl->isC) {
          const CClosure* c = static_cast<const CClosure*>(cl);
          for (int i = 0; i < c->nupvalues; i++) val(o, &c->upvalue[i], "upvalue");
        } else {
          const LClosure* c = static_cast<const LClosure*>(cl);
          ref(o, c->p, "prototype");
          for (int i = 0; i < c->nupvalues; i++) ref(o, c->upvals[i], "upvalue");
        }
        return;
      }
      case LUA_TUSERDATA:
        ref(o, static_cast<const Udata*>(o)->metatable, "metatable");
        return;
      case LUA_TUPVAL: {
        const UpVal* uv = static_cast<const UpVal*>(o);
        if (uv->v == &uv->value) val(o, &uv->value, "value");
        return;
      }
      case LUA_TPROTO: {
        const Proto* f = static_cast<const Proto*>(o);
        for (const auto& k : f->k) val(o, &k, "constant");
        for (const Proto* p : f->p) ref(o, p, "inner function");
        return;
      }
      default:
        return;
    }
  }
};
}  // namespace

bool gc_checkinvariant(lua_State* L, std::string* why) {
  global_State* g = G(L);
  if (g->gcstate != GCS_PROPAGATE) return true;  // black objects only exist while marking
  Checker c{g, why};
  for (GCObject* o = g->rootgc; o && c.ok; o = o->gcnext) c.object(o);
  for (GCObject* o = g->udatagc; o && c.ok; o = o->gcnext) c.object(o);
  return c.ok;
}

}  // namespace lkl
