// Creation and destruction of interpreter states and coroutines.
#include <cstdlib>
#include <new>

#include "script/lang/state.h"

namespace lkl {

void lex_init(lua_State* L);

// Allocates a fresh stack and CallInfo array for L1, charging the memory to L's state. All slots
// start nil. stack_last stops EXTRA_STACK slots short of the end, which leaves headroom past the
// checked limit. The first frame gets a nil function slot, and its base starts just after that
// slot.
static void stack_init(lua_State* L1, lua_State* L) {
  int n = BASIC_STACK_SIZE + EXTRA_STACK;
  L1->stack = static_cast<TValue*>(mem_alloc(L, sizeof(TValue) * n));
  L1->stacksize = n;
  for (int i = 0; i < n; i++) setnilvalue(&L1->stack[i]);
  L1->stack_last = L1->stack + (n - EXTRA_STACK) - 1;
  L1->top = L1->stack;
  L1->base_ci = static_cast<CallInfo*>(mem_alloc(L, sizeof(CallInfo) * BASIC_CI_SIZE));
  L1->size_ci = BASIC_CI_SIZE;
  L1->ci = L1->base_ci;
  L1->end_ci = L1->base_ci + L1->size_ci;
  CallInfo* ci = L1->ci;
  ci->func = L1->top;
  setnilvalue(L1->top++);  // the entry frame's function slot
  ci->base = L1->base = L1->top;
  ci->top = L1->top + LUA_MINSTACK;
  ci->savedpc = nullptr;
  ci->nresults = 0;
  ci->state = 0;
}

// Puts every pointer and counter in an empty state, so that freestack and close_state can run
// safely on a state whose construction failed partway.
static void preinit(lua_State* L, global_State* g) {
  L->gcnext = nullptr;
  L->tt = LUA_TTHREAD;
  L->marked = g->currentwhite;
  L->l_G = g;
  L->stack = nullptr;
  L->stacksize = 0;
  L->base_ci = L->ci = L->end_ci = nullptr;
  L->size_ci = 0;
  L->nCcalls = 0;
  L->status = CO_OK;
  L->running = false;
  setnilvalue(&L->l_gt);
  L->openupval = nullptr;
  L->errfunc = 0;
  L->nyieldres = 0;
  L->top = L->base = nullptr;
  L->stack_last = nullptr;
}

// The new coroutine shares L's globals table. It is linked into the collector's list only after
// its stack exists.
lua_State* thread_new(lua_State* L) {
  lua_State* L1 = static_cast<lua_State*>(mem_alloc(L, sizeof(lua_State)));
  preinit(L1, G(L));
  try {
    stack_init(L1, L);
  } catch (...) {
    // The stack is non-null only if its allocation succeeded, because preinit set it to null.
    if (L1->stack) mem_free(L, L1->stack, sizeof(TValue) * L1->stacksize);
    mem_free(L, L1, sizeof(lua_State));
    throw;
  }
  L1->l_gt = L->l_gt;
  gc_link(L, L1, LUA_TTHREAD);
  return L1;
}

static void freestack(lua_State* L, lua_State* L1) {
  if (L1->base_ci) mem_free(L, L1->base_ci, sizeof(CallInfo) * L1->size_ci);
  if (L1->stack) mem_free(L, L1->stack, sizeof(TValue) * L1->stacksize);
}

void thread_free(lua_State* L, lua_State* L1) {
  // Open upvalues take their values before the stack they point into is freed.
  upval_close(L1, L1->stack);
  freestack(L, L1);
  mem_free(L, L1, sizeof(lua_State));
}

static void f_open(lua_State* L, void*) {
  global_State* g = G(L);
  stack_init(L, L);
  str_resize(L, 64);
  Table* reg = tab_new(L, 0, 2);
  sethvalue(&g->l_registry, reg);
  // Index 0 gets no default metatable. Every default metatable, and the registry itself, gets the
  // registry as its metatable.
  for (int i = 1; i < LUA_NUMDEFMETA; i++) {
    g->defmeta[i] = tab_new(L, 0, 0);
    sethvalue(&g->defmetaval[i], g->defmeta[i]);
  }
  for (int i = 1; i < LUA_NUMDEFMETA; i++) g->defmeta[i]->metatable = reg;
  reg->metatable = reg;
  sethvalue(&L->l_gt, tab_new(L, 0, 4));
  tm_init(L);
  lex_init(L);
  // For example, 10,000 bytes counted after setup means the first cycle starts at 40,000. In
  // stress mode the threshold is 0, so every gc_check runs a step.
  g->gcstart = 4 * g->totalbytes;
  const char* stress = std::getenv("LK_SCRIPT_GC_STRESS");
  g->gcstress = stress && *stress && *stress != '0';
  g->GCthreshold = g->gcstress ? 0 : g->gcstart;
}

// g is deleted last because every mem_free call goes through G(L). L is released with std::free
// because lua_open allocated it with malloc.
static void close_state(lua_State* L) {
  global_State* g = G(L);
  upval_close(L, L->stack);
  gc_freeall(L);
  if (g->strt.hash) mem_free(L, g->strt.hash, g->strt.size * sizeof(TString*));
  freestack(L, L);
  mem_releasecache(g);
  delete g;
  std::free(L);
}

}  // namespace lkl

using namespace lkl;

lua_State* lua_open() {
  global_State* g = new (std::nothrow) global_State();
  if (!g) return nullptr;
  lua_State* L = static_cast<lua_State*>(std::malloc(sizeof(lua_State)));
  if (!L) {
    delete g;
    return nullptr;
  }
  preinit(L, g);
  g->mainthread = L;
  g->totalbytes = sizeof(lua_State) + sizeof(global_State);
  // Closing after a failed f_open relies on preinit's nulls.
  g->GCthreshold = (size_t)-1;  // no collection while the state is built
  if (d_rawrunprotected(L, f_open, nullptr) != 0) {
    close_state(L);
    return nullptr;
  }
  return L;
}

void lua_close(lua_State* L) {
  // Any coroutine may be passed in; the main thread is the one closed.
  L = G(L)->mainthread;
  upval_close(L, L->stack);
  // Finalizers of every userdata run before the state goes away.
  L->ci = L->base_ci;
  L->base = L->top = L->ci->base;
  L->nCcalls = 0;
  G(L)->cdepth = 0;
  d_rawrunprotected(L, [](lua_State* L1, void*) { gc_callallgc(L1); }, nullptr);
  close_state(L);
}

lua_State* lua_mainthread(lua_State* L) { return G(L)->mainthread; }

// The thread is pushed onto L's stack, which keeps it reachable from the first step onward.
lua_State* lua_newthread(lua_State* L) {
  gc_check(L);
  lua_State* L1 = thread_new(L);
  setgcvalue(L->top, L1, LUA_TTHREAD);
  incr_top(L);
  return L1;
}
