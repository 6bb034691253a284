// Calls, protected execution, errors, stack growth and coroutines.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "script/lang/state.h"

namespace lkl {

// Counts the protected runs active on this thread; d_throw only throws when one of them can catch.
static thread_local int t_protected = 0;

void d_throw(lua_State* L, int errcode) {
  if (t_protected == 0) {
    // Nothing can catch it: the panic function decides, then the process ends.
    if (G(L)->panic) G(L)->panic(L);
    std::fprintf(stderr, "PANIC: unprotected error in call to the script interpreter\n");
    std::abort();
  }
  throw LuaThrow{errcode};
}

// A bad_alloc from allocation becomes LUA_ERRMEM. The call counters are restored only on error,
// because a normal return has already decremented them.
int d_rawrunprotected(lua_State* L, Pfunc f, void* ud) {
  int oldnC = L->nCcalls;
  int oldcdepth = G(L)->cdepth;
  t_protected++;
  int status = 0;
  try {
    f(L, ud);
  } catch (const LuaThrow& e) {
    status = e.status;
  } catch (const std::bad_alloc&) {
    status = LUA_ERRMEM;
  }
  t_protected--;
  if (status) {
    L->nCcalls = oldnC;
    G(L)->cdepth = oldcdepth;
  }
  return status;
}

// The error object is stored at oldtop and becomes the only value above it.
void d_seterrorobj(lua_State* L, int errcode, TValue* oldtop) {
  switch (errcode) {
    case LUA_ERRMEM:
      setsvalue(oldtop, str_new(L, "not enough memory"));
      break;
    case LUA_ERRERR:
      setsvalue(oldtop, str_new(L, "error in error handling"));
      break;
    default:
      *oldtop = L->top[-1];
      break;
  }
  L->top = oldtop + 1;
}

// Rebases every pointer into the old stack by its offset: top, open upvalues, and each frame's
// func, base and top.
static void correctstack(lua_State* L, TValue* oldstack) {
  L->top = (L->top - oldstack) + L->stack;
  for (UpVal* up = L->openupval; up; up = up->opennext) up->v = (up->v - oldstack) + L->stack;
  for (CallInfo* ci = L->base_ci; ci <= L->ci; ci++) {
    ci->top = (ci->top - oldstack) + L->stack;
    ci->base = (ci->base - oldstack) + L->stack;
    ci->func = (ci->func - oldstack) + L->stack;
  }
  L->base = L->ci->base;
}

// New slots start nil; stack_last keeps EXTRA_STACK slots spare beyond the usable end.
static void reallocstack(lua_State* L, int newsize) {
  TValue* oldstack = L->stack;
  TValue* ns = static_cast<TValue*>(mem_alloc(L, sizeof(TValue) * newsize));
  for (int i = 0; i < L->stacksize; i++) ns[i] = oldstack[i];
  for (int i = L->stacksize; i < newsize; i++) setnilvalue(&ns[i]);
  mem_free(L, oldstack, sizeof(TValue) * L->stacksize);
  L->stack = ns;
  L->stacksize = newsize;
  L->stack_last = L->stack + newsize - 1 - EXTRA_STACK;
  correctstack(L, oldstack);
}

void d_growstack(lua_State* L, int n) {
  if (L->stacksize > LUAI_MAXSTACK) d_throw(L, LUA_ERRERR);  // already handling an overflow
  // The stack at least doubles: size 100 with 90 used and n 30 grows to 200, unless the needed
  // size is larger.
  int need = (int)(L->top - L->stack) + n + EXTRA_STACK + 1;
  int newsize = L->stacksize * 2;
  if (newsize < need) newsize = need;
  // On overflow the stack is grown past the limit so the error can still be reported; a later
  // growth sees stacksize above the limit and throws error-in-error.
  if (need > LUAI_MAXSTACK) {
    reallocstack(L, LUAI_MAXSTACK + 200 + EXTRA_STACK);  // room to report the error
    g_runerror(L, "stack overflow");
  }
  if (newsize > LUAI_MAXSTACK) newsize = LUAI_MAXSTACK;
  reallocstack(L, newsize);
}

CallInfo* d_growCI(lua_State* L) {
  // Frames use the same scheme: growing beyond LUAI_MAXCALLS reports stack overflow with the new
  // frames available for handling it, and growing again throws error-in-error.
  if (L->size_ci > LUAI_MAXCALLS) d_throw(L, LUA_ERRERR);
  int newsize = L->size_ci * 2;
  ptrdiff_t cur = L->ci - L->base_ci;
  CallInfo* nci = static_cast<CallInfo*>(mem_alloc(L, sizeof(CallInfo) * newsize));
  std::memcpy(nci, L->base_ci, sizeof(CallInfo) * L->size_ci);
  mem_free(L, L->base_ci, sizeof(CallInfo) * L->size_ci);
  L->base_ci = nci;
  L->size_ci = newsize;
  L->ci = nci + cur;
  L->end_ci = nci + newsize;
  if (L->size_ci > LUAI_MAXCALLS) g_runerror(L, "stack overflow");
  return ++L->ci;
}

static inline CallInfo* next_ci(lua_State* L) {
  if (L->ci + 1 >= L->end_ci) return d_growCI(L);
  return ++L->ci;
}

// Calls a non-function through its call metamethod: the handler is inserted at func and the
// original value shifts up to become the first argument. The offset is saved because d_checkstack
// may move the stack.
static TValue* tryfuncTM(lua_State* L, TValue* func) {
  const TValue* tm = tm_byobj(L, func, TM_CALL);
  if (tm == nullptr || !ttisfunction(tm)) g_typeerror(L, func, "call");
  TValue tmv = *tm;
  ptrdiff_t funcr = savestack(L, func);
  d_checkstack(L, 1);
  func = restorestack(L, funcr);
  for (TValue* p = L->top; p > func; p--) p[0] = p[-1];
  L->top++;
  *func = tmv;
  return func;
}

// Missing fixed arguments become nil and the extras are packed into a table with field n. With 2
// parameters and 5 arguments, base[2] holds a table of the last 3 values with n = 3.
static void adjust_varargs(lua_State* L, int nfixargs, TValue* base) {
  int actual = (int)(L->top - base);
  if (actual < nfixargs) {
    for (; actual < nfixargs; ++actual) setnilvalue(L->top++);
  }
  int nvar = actual - nfixargs;
  Table* htab = tab_new(L, nvar, 1);
  for (int i = 0; i < nvar; i++) {
    *tab_setnum(L, htab, i + 1) = base[nfixargs + i];
    gc_tabstore(L, htab, &base[nfixargs + i]);
  }
  TValue nk;
  setsvalue(&nk, str_new(L, "n", 1));
  setnvalue(tab_set(L, htab, &nk), nvar);
  L->top = base + nfixargs;
  sethvalue(L->top, htab);
  L->top++;
}

int d_precall(lua_State* L, TValue* func, int nresults) {
  if (!ttisfunction(func)) func = tryfuncTM(L, func);
  Closure* cl = clvalue(func);
  ptrdiff_t funcr = savestack(L, func);
  if (!cl->isC) {
    Proto* p = static_cast<LClosure*>(cl)->p;
    // Calls count against the step limit like loops (recursion is a loop too).
    if (G(L)->steplimit >= 0 && G(L)->steplimit-- == 0) {
      // Once exhausted, the limit stays at 0 instead of dropping to the unlimited -1, so every
      // further call also errors.
      G(L)->steplimit = 0;
      g_runerror(L, "step limit exceeded");
    }
    d_checkstack(L, p->maxstacksize + 1);
    // The stack may have moved during the check, so func is recomputed from its offset.
    func = restorestack(L, funcr);
    TValue* base = func + 1;
    if (p->is_vararg) {
      adjust_varargs(L, p->numparams, base);
    } else {
      // Arguments beyond the parameters are dropped: the function's other
      // registers start as nil, which the compiler relies on.
      TValue* lim = base + p->numparams;
      if (L->top > lim) L->top = lim;
      while (L->top < lim) setnilvalue(L->top++);
    }
    CallInfo* ci = next_ci(L);
    ci->func = func;
    L->base = ci->base = base;
    ci->top = base + p->maxstacksize;
    ci->savedpc = p->code.data();
    ci->nresults = nresults;
    ci->state = CIST_LUA;
    // All registers of the new frame start nil.
    for (TValue* st = L->top; st < ci->top; st++) setnilvalue(st);
    L->top = ci->top;
    return PCRLUA;
  }
  d_checkstack(L, LUA_MINSTACK);
  CallInfo* ci = next_ci(L);
  ci->func = restorestack(L, funcr);
  L->base = ci->base = ci->func + 1;
  // Native functions get LUA_MINSTACK free slots.
  ci->top = L->top + LUA_MINSTACK;
  ci->savedpc = nullptr;
  ci->nresults = nresults;
  ci->state = 0;
  int n = static_cast<CClosure*>(clvalue(ci->func))->f(L);
  // A negative return means the native function yielded; the frame stays in place for resume to
  // finish.
  if (n < 0) {
    ci->state |= CIST_YIELDED;
    return PCRYIELD;
  }
  d_poscall(L, nresults, L->top - n);
  return PCRC;
}

// Results move down to the function's slot. A negative wanted keeps all of them, and a positive
// one pads with nil, so asking for 3 with 1 available gives that result and then two nils.
void d_poscall(lua_State* L, int wanted, TValue* firstResult) {
  CallInfo* ci = L->ci;
  TValue* res = ci->func;
  L->ci = --ci;
  L->base = ci->base;
  while (wanted != 0 && firstResult < L->top) {
    *res++ = *firstResult++;
    wanted--;
  }
  while (wanted-- > 0) setnilvalue(res++);
  L->top = res;
}

void d_call(lua_State* L, TValue* func, int nresults) {
  ++L->nCcalls;
  // If LUAI_MAXCCALLS were 200: depth 200 raises a normal error, 201 to 224 leave room for
  // handlers, and 225 and above throw error-in-error.
  if (++G(L)->cdepth >= LUAI_MAXCCALLS) {
    if (G(L)->cdepth == LUAI_MAXCCALLS)
      g_runerror(L, "C stack overflow");
    else if (G(L)->cdepth >= LUAI_MAXCCALLS + (LUAI_MAXCCALLS >> 3))
      d_throw(L, LUA_ERRERR);  // error while handling the overflow
  }
  int r = d_precall(L, func, nresults);
  if (r == PCRLUA) {
    L->ci->state |= CIST_FRESH;
    v_execute(L);
  }
  L->nCcalls--;
  G(L)->cdepth--;
}

int d_pcall(lua_State* L, Pfunc func, void* u, ptrdiff_t old_top, ptrdiff_t ef) {
  ptrdiff_t oldci = L->ci - L->base_ci;
  ptrdiff_t old_errfunc = L->errfunc;
  L->errfunc = ef;
  int status = d_rawrunprotected(L, func, u);
  if (status != 0) {
    TValue* oldtop = restorestack(L, old_top);
    // Upvalues pointing at the abandoned slots are closed before the error object overwrites them;
    // the frame list is then cut back to where the call began.
    upval_close(L, oldtop);
    d_seterrorobj(L, status, oldtop);
    L->ci = L->base_ci + oldci;
    L->base = L->ci->base;
  }
  L->errfunc = old_errfunc;
  return status;
}

// Coroutines.

static void resume_body(lua_State* L, void* ud) {
  int nargs = *static_cast<int*>(ud);
  // A fresh coroutine calls the function found below its arguments; a suspended one continues
  // instead.
  if (L->status == CO_OK) {
    TValue* func = L->top - nargs - 1;
    int r = d_precall(L, func, LUA_MULTRET);
    if (r == PCRLUA) {
      L->ci->state |= CIST_FRESH;
      v_execute(L);
    }
    return;
  }
  // Continue after a yield: the values given to resume are the results of
  // the native function that yielded.
  L->status = CO_OK;
  CallInfo* ci = L->ci;
  ci->state &= (uint8_t)~CIST_YIELDED;
  int nres = ci->nresults;
  // The yielded native frame finishes with the resume arguments as its results. If a script frame
  // remains, it continues, and a fixed result count restores that frame's top.
  d_poscall(L, nres, L->top - nargs);
  if (L->ci != L->base_ci) {
    if (nres >= 0) L->top = L->ci->top;
    v_execute(L);
  }
}

}  // namespace lkl

using namespace lkl;

static int resume_error(lua_State* L, const char* msg) {
  L->top = L->ci->base;
  setsvalue(L->top, str_new(L, msg));
  incr_top(L);
  return LUA_ERRRUN;
}

int lua_resume(lua_State* L, int nargs) {
  // Resuming needs a coroutine that is not running and is either suspended or not yet started.
  if (L->running || (L->status != CO_YIELD && L->ci != L->base_ci))
    return resume_error(L, "cannot resume non-suspended coroutine");
  // A fresh coroutine must have its function below the arguments.
  if (L->status == CO_DEAD || (L->status == CO_OK && L->top - nargs - 1 < L->base))
    return resume_error(L, "cannot resume dead coroutine");
  if (G(L)->cdepth >= LUAI_MAXCCALLS) return resume_error(L, "C stack overflow");
  int oldnC = L->nCcalls;
  // nCcalls restarts at 0 so lua_yield can detect a native call boundary inside this coroutine.
  L->nCcalls = 0;
  L->running = true;
  G(L)->cdepth++;
  int status = d_rawrunprotected(L, resume_body, &nargs);
  G(L)->cdepth--;
  L->running = false;
  L->nCcalls = oldnC;
  if (status != 0) {
    TValue err;
    if (status == LUA_ERRMEM)
      setsvalue(&err, str_new(L, "not enough memory"));
    else if (status == LUA_ERRERR)
      setsvalue(&err, str_new(L, "error in error handling"));
    else
      err = L->top[-1];
    // A failed coroutine is dead: its upvalues are closed and its stack holds only the error
    // object.
    L->status = CO_DEAD;
    upval_close(L, L->stack);
    L->ci = L->base_ci;
    L->base = L->ci->base;
    L->top = L->base;
    *L->top++ = err;
  }
  return status;
}

int lua_yield(lua_State* L, int nresults) {
  // Only allowed when no native call or metamethod sits between here and resume. The caller must
  // return this -1 from its native function so that d_precall sees the yield.
  if (L->nCcalls > 0 || !L->running) g_runerror(L, "attempt to yield across metamethod/C-call boundary");
  L->status = CO_YIELD;
  L->nyieldres = nresults;
  // The top nresults values become the frame's values handed back to resume.
  L->base = L->ci->base = L->top - nresults;
  return -1;
}

int lua_isyielded(lua_State* L) { return L->status == CO_YIELD; }

// Loading chunks.

int ZIO::fill() {
  // Returns the first byte and leaves the rest buffered in p and n; a null or empty block means
  // end of input, reported as -1.
  size_t size = 0;
  const char* buff = reader(L, data, &size);
  if (buff == nullptr || size == 0) return -1;
  n = size - 1;
  p = buff;
  return (unsigned char)*p++;
}

namespace {
struct SParser {
  ZIO* z;
  const char* name;
};
}  // namespace

static void f_parser(lua_State* L, void* ud) {
  SParser* p = static_cast<SParser*>(ud);
  int c = p->z->peek();
  // A first byte equal to the signature's first byte selects loading a dumped binary; anything
  // else is parsed as source.
  Proto* tf = (c == LUA_SIGNATURE[0]) ? u_undump(L, p->z, p->name) : y_parser(L, p->z, p->name);
  // A dumped function may have upvalues: they start as fresh nil values.
  LClosure* cl = lclosure_new(L, tf->nups, hvalue(gt(L)));
  cl->p = tf;
  for (int i = 0; i < tf->nups; i++) {
    UpVal* uv = static_cast<UpVal*>(mem_alloc(L, sizeof(UpVal)));
    setnilvalue(&uv->value);
    uv->v = &uv->value;
    uv->opennext = nullptr;
    gc_link(L, uv, LUA_TUPVAL);
    cl->upvals[i] = uv;
  }
  setclvalue(L->top, cl);
  incr_top(L);
}

int lua_load(lua_State* L, lua_Chunkreader reader, void* data, const char* chunkname) {
  ZIO z{reader, data, nullptr, 0, L};
  // A null chunk name becomes ?; on error the error object is left where the closure would have
  // been.
  SParser p{&z, chunkname ? chunkname : "?"};
  // No collection can run while parsing: nothing in the parser calls the
  // collector, so objects of the unfinished chunk stay alive.
  return d_pcall(L, f_parser, &p, savestack(L, L->top), L->errfunc);
}

int lua_dump(lua_State* L, lua_Chunkwriter writer, void* data) {
  TValue* o = L->top - 1;
  // Only a script function at the top of the stack can be dumped; returns 1 when u_dump reports
  // success.
  if (L->top <= L->base || !ttisfunction(o) || clvalue(o)->isC) return 0;
  return u_dump(L, static_cast<LClosure*>(clvalue(o))->p, writer, data) == 0 ? 1 : 0;
}
