#pragma once
// Interpreter state, coroutines and the internal operations shared between
// the compiler, the virtual machine and the native interface.
#include "script/lang/object.h"

namespace lkl {

enum : uint8_t {
  CIST_LUA = 1,     // running a script function
  CIST_FRESH = 2,   // the VM loop that runs this frame returns when it ends
  CIST_YIELDED = 4  // native function that yielded
};

struct CallInfo {
  TValue* func;
  TValue* base;
  TValue* top;
  const Instruction* savedpc;
  int nresults;
  uint8_t state;
};

struct StringTable {
  TString** hash = nullptr;
  uint32_t nuse = 0;
  uint32_t size = 0;
};

enum CoStatus : uint8_t { CO_OK = 0, CO_YIELD = 1, CO_DEAD = 2 };

// Phases of a collection cycle.
enum GCState : uint8_t {
  GCS_PAUSE,       // between cycles
  GCS_PROPAGATE,   // marking, a bounded amount per step
  GCS_SWEEPSTRING, // freeing dead strings, some buckets per step
  GCS_SWEEP        // freeing dead objects, some per step
};

struct global_State {
  StringTable strt;
  GCObject* rootgc = nullptr;       // every object except strings, userdata and open upvalues
  GCObject* udatagc = nullptr;      // full userdata
  std::vector<GCObject*> gray;      // marked, not yet traversed
  std::vector<GCObject*> grayagain; // to traverse again in the atomic step (threads, tables written while black)
  std::vector<UpVal*> grayupvals;   // open upvalues reached while marking
  std::vector<Table*> weak;
  std::vector<Udata*> tobefnz;      // finalizers waiting to run
  size_t totalbytes = 0;
  size_t GCthreshold = 0;           // counted bytes at which the next step (or cycle) runs
  size_t gcstart = 0;               // counted bytes at which the next cycle starts
  size_t gcestimate = 0;            // bytes in use after the last cycle
  size_t gcdebt = 0;                // bytes allocated beyond the step size, not yet worked off
  Table* travtable = nullptr;       // large table being traversed a part at a time
  int travpos = 0;                  // its next entry (array part first, then nodes)
  GCObject** sweepgc = nullptr;     // next link to sweep
  uint32_t sweepstrgc = 0;          // next string bucket to sweep
  uint8_t currentwhite = MARK_WHITE0;
  uint8_t gcstate = GCS_PAUSE;
  bool sweepingudata = false;       // the sweep has reached the userdata list
  bool gcstress = false;            // a step at every allocation check
  int gcpause = 200;                // next cycle starts at this percentage of the memory in use
  int gcstepmul = 200;              // work per step, as a percentage of the bytes allocated
  bool gcrunning = false;
  TValue l_registry;
  Table* defmeta[LUA_NUMDEFMETA] = {};
  TValue defmetaval[LUA_NUMDEFMETA] = {};  // the same tables as values
  lua_State* mainthread = nullptr;
  TString* tmname[TM_N] = {};
  TString* metatablename = nullptr;  // "__metatable", made on first use
  lua_CFunction panic = nullptr;
  int cdepth = 0;                   // nested native-level calls, all threads
  std::string buff;                 // scratch space
  size_t memlimit = 0;              // 0: no limit on counted memory
  long steplimit = -1;              // backward jumps left; negative: no limit
  // Freed small blocks kept for reuse, one list per 16-byte size class
  // (index = (size + 7) / 16; the blocks are linked through their first word).
  void* smallfree[17] = {};
  uint32_t smallcount[17] = {};
  void* fileloader = nullptr;       // replaces the standard file loader when set
  void* fileloaderdata = nullptr;
};

}  // namespace lkl

struct lua_State : lkl::GCObject {
  lkl::TValue* top;
  lkl::TValue* base;
  lkl::global_State* l_G;
  lkl::CallInfo* ci;
  lkl::TValue* stack_last;  // last usable slot (EXTRA_STACK beyond)
  lkl::TValue* stack;
  int stacksize;
  lkl::CallInfo* end_ci;
  lkl::CallInfo* base_ci;
  int size_ci;
  int nCcalls;      // nested native-level calls since this coroutine was resumed
  uint8_t status;   // lkl::CoStatus
  bool running;
  lkl::TValue l_gt;  // globals table
  lkl::UpVal* openupval;
  ptrdiff_t errfunc;  // stack offset of the current error handler, 0 none
  int nyieldres;
};

namespace lkl {

constexpr int EXTRA_STACK = 5;
constexpr int BASIC_CI_SIZE = 8;
constexpr int BASIC_STACK_SIZE = 2 * LUA_MINSTACK;
constexpr int LUAI_MAXCALLS = 200000;
constexpr int LUAI_MAXSTACK = 4000000;
constexpr int LUAI_MAXCCALLS = 200;
constexpr int MAXSTACK = 250;  // registers per function; RK operands above name constants

inline global_State* G(lua_State* L) { return L->l_G; }
inline TValue* registry(lua_State* L) { return &G(L)->l_registry; }
inline TValue* gt(lua_State* L) { return &L->l_gt; }

struct LuaThrow {
  int status;
};

// Memory accounting.
void* mem_alloc(lua_State* L, size_t size);
// Resizes a block from mem_alloc; on failure the block is left as it was.
void* mem_realloc(lua_State* L, void* p, size_t oldsize, size_t size);
void mem_free(lua_State* L, void* p, size_t size);
void gc_account(lua_State* L, ptrdiff_t delta);
// Returns the blocks kept for reuse to the system (when the state closes).
void mem_releasecache(global_State* g);
[[noreturn]] void mem_error(lua_State* L);

// Strings.
void str_resize(lua_State* L, uint32_t newsize);
TString* str_new(lua_State* L, const char* s, size_t len);
inline TString* str_new(lua_State* L, const char* s) { return str_new(L, s, strlen(s)); }
TString* wstr_new(lua_State* L, const lua_WChar* s, size_t len);
void str_free(lua_State* L, TString* s);
uint32_t str_hash(const char* s, size_t len);
uint32_t wstr_hash(const lua_WChar* s, size_t len);
inline const char* getstr(const TString* s) { return s->data(); }

// Tables.
Table* tab_new(lua_State* L, int narray, int lnhash);
void tab_free(lua_State* L, Table* t);
const TValue* tab_get(Table* t, const TValue* key);
const TValue* tab_getnum(Table* t, int key);
// Lookup by string key, inline for the virtual machine's field accesses.
inline const TValue* tab_getstr(Table* t, TString* key) {
  if (t->nodecap == 0) return &g_nilobject;
  uint32_t mask = (uint32_t)t->nodecap - 1;
  uint32_t i = key->hash & mask;
  for (;;) {
    const Node* n = &t->node[i];
    if (n->key.v.gc == key && n->key.tt == key->tt) return &n->val;
    if (n->key.tt == LUA_TNIL) return &g_nilobject;
    i = (i + 1) & mask;
  }
}
// Slot for `key`, created when missing (key must not be nil or NaN).
TValue* tab_set(lua_State* L, Table* t, const TValue* key);
TValue* tab_setnum(lua_State* L, Table* t, int key);
TValue* tab_setstr(lua_State* L, Table* t, TString* key);
int tab_next(lua_State* L, Table* t, TValue* key);  // key slot, value at key+1
int tab_getn(Table* t);
void tab_resize(lua_State* L, Table* t, int nasize, int nhsize);

// Functions and upvalues.
Proto* proto_new(lua_State* L);
void proto_free(lua_State* L, Proto* p);
// Bytes held by a finished prototype beyond its fixed part are counted once
// with proto_account.
size_t protosize(const Proto* f);
void proto_account(lua_State* L, Proto* f);
LClosure* lclosure_new(lua_State* L, int nups, Table* env);
CClosure* cclosure_new(lua_State* L, int nups, Table* env);
void closure_free(lua_State* L, Closure* c);
UpVal* upval_find(lua_State* L, TValue* level);
void upval_close(lua_State* L, TValue* level);
Udata* udata_new(lua_State* L, size_t size);
const char* getlocalname(const Proto* f, int local_number, int pc);

// Metamethods.
void tm_init(lua_State* L);
const TValue* tm_gettm(Table* events, TMS event, TString* ename);
const TValue* tm_byobj(lua_State* L, const TValue* o, TMS event);
inline const TValue* fasttm(lua_State* L, Table* et, TMS e) {
  if (et == nullptr || (et->flags & (1u << e))) return nullptr;
  return tm_gettm(et, e, G(L)->tmname[e]);
}
extern const char* const luaT_typenames[];
const char* obj_typename(const TValue* o);

// Garbage collector: incremental mark and sweep. Steps run at allocation
// checks (gc_check) once the counted memory passes GCthreshold.
//
// Invariant while marking: no black object refers to a white one. Threads are
// never black until the atomic step (their stacks are scanned again there),
// and open upvalues stay gray, so stack writes need no barrier. Every other
// store of a reference into an object that may be black goes through a
// barrier: a key or value stored into a table (gc_tabstore) turns a small
// table gray again, to be traversed again in the atomic step, and marks the
// stored object for a large one (whose traversal would make the atomic step
// long); other objects mark the stored value (gc_objbarrier, gc_valbarrier).
void gc_step(lua_State* L);
void gc_fullgc(lua_State* L);
void gc_freeall(lua_State* L);
void gc_link(lua_State* L, GCObject* o, int tt);
void gc_linkudata(lua_State* L, Udata* u);
void gc_callallgc(lua_State* L);
void gc_setthreshold(lua_State* L, size_t bytes);
void gc_closeupval(lua_State* L, UpVal* uv);  // link a just-closed upvalue
void gc_barriertab(lua_State* L, Table* t, const TValue* v);
void gc_barrierf(lua_State* L, GCObject* o, GCObject* v);
// Checks the colour invariant over every object; returns false and describes
// the first fault in `why` (for tests of the barriers).
bool gc_checkinvariant(lua_State* L, std::string* why);
inline bool isblack(const GCObject* o) { return (o->marked & MARK_BLACK) != 0; }
inline bool iswhite(const GCObject* o) { return (o->marked & MARK_WHITES) != 0; }
inline void gc_check(lua_State* L) {
  if (G(L)->totalbytes >= G(L)->GCthreshold) gc_step(L);
}
inline void gc_tabstore(lua_State* L, Table* t, const TValue* v) {
  if (isblack(t) && iscollectable(v->tt)) gc_barriertab(L, t, v);
}
inline void gc_objbarrier(lua_State* L, GCObject* o, GCObject* v) {
  if (isblack(o) && iswhite(v)) gc_barrierf(L, o, v);
}
inline void gc_valbarrier(lua_State* L, GCObject* o, const TValue* v) {
  if (iscollectable(v->tt) && isblack(o) && iswhite(v->v.gc)) gc_barrierf(L, o, v->v.gc);
}

// Threads.
lua_State* thread_new(lua_State* L);
void thread_free(lua_State* L, lua_State* L1);

// Calls and errors.
[[noreturn]] void d_throw(lua_State* L, int errcode);
void d_growstack(lua_State* L, int n);
inline void d_checkstack(lua_State* L, int n) {
  if ((char*)L->stack_last - (char*)L->top <= (ptrdiff_t)n * (ptrdiff_t)sizeof(TValue)) d_growstack(L, n);
}
inline void incr_top(lua_State* L) {
  d_checkstack(L, 1);
  L->top++;
}
inline ptrdiff_t savestack(lua_State* L, const TValue* p) { return (const char*)p - (const char*)L->stack; }
inline TValue* restorestack(lua_State* L, ptrdiff_t n) { return (TValue*)((char*)L->stack + n); }

enum { PCRLUA, PCRC, PCRYIELD };
int d_precall(lua_State* L, TValue* func, int nresults);
void d_poscall(lua_State* L, int wanted, TValue* firstResult);
void d_call(lua_State* L, TValue* func, int nresults);
typedef void (*Pfunc)(lua_State* L, void* ud);
int d_pcall(lua_State* L, Pfunc func, void* u, ptrdiff_t oldtop, ptrdiff_t ef);
int d_rawrunprotected(lua_State* L, Pfunc f, void* ud);
void d_seterrorobj(lua_State* L, int errcode, TValue* oldtop);
CallInfo* d_growCI(lua_State* L);

// Errors with messages.
[[noreturn]] void g_runerror(lua_State* L, const char* fmt, ...);
[[noreturn]] void g_errormsg(lua_State* L);
[[noreturn]] void g_typeerror(lua_State* L, const TValue* o, const char* opname);
[[noreturn]] void g_concaterror(lua_State* L, TValue* p1, TValue* p2);
[[noreturn]] void g_aritherror(lua_State* L, const TValue* p1, const TValue* p2);
[[noreturn]] void g_ordererror(lua_State* L, const TValue* p1, const TValue* p2);
int g_currentline(lua_State* L, CallInfo* ci);
const char* g_getfuncname(lua_State* L, CallInfo* ci, const char** name);

// Virtual machine.
const TValue* v_tonumber(const TValue* obj, TValue* n);
bool v_tostring(lua_State* L, TValue* obj);
bool v_towstring(lua_State* L, TValue* obj);
void v_gettable(lua_State* L, const TValue* t, TValue* key, TValue* val);
void v_settable(lua_State* L, const TValue* t, TValue* key, const TValue* val);
bool v_lessthan(lua_State* L, const TValue* l, const TValue* r);
bool v_equalval(lua_State* L, const TValue* t1, const TValue* t2);
bool o_rawequal(const TValue* t1, const TValue* t2);
void v_concat(lua_State* L, int total, int last);
void v_execute(lua_State* L);
void number2str(lua_Number n, char* buf);

// Native interface: the value at a stack index or pseudo-index.
TValue* api_index2adr(lua_State* L, int idx);

// Compiler and chunks.
struct ZIO {
  lua_Chunkreader reader;
  void* data;
  const char* p;
  size_t n;
  lua_State* L;
  int getc() {
    if (n > 0) {
      n--;
      return (unsigned char)*p++;
    }
    return fill();
  }
  int fill();
  int peek() {
    if (n == 0) {
      if (fill() == -1) return -1;
      n++;
      p--;
    }
    return (unsigned char)*p;
  }
};
Proto* y_parser(lua_State* L, ZIO* z, const char* chunkname);
Proto* u_undump(lua_State* L, ZIO* z, const char* chunkname);
int u_dump(lua_State* L, const Proto* f, lua_Chunkwriter w, void* data);

}  // namespace lkl
