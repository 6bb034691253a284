#pragma once
// Internal representation of values and objects of the interpreter.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "script/lang/lua.h"

namespace lkl {

typedef uint32_t Instruction;

struct GCObject;
struct TString;
struct Table;
struct Closure;
struct Proto;
struct UpVal;
struct Udata;

// Types that exist only inside the interpreter.
enum : int {
  LUA_TPROTO = 12,
  LUA_TUPVAL = 13,
  LUA_TDEADKEY = 14,
};

struct TValue {
  union Value {
    GCObject* gc;
    void* p;
    lua_Number n;
    int b;
  } v;
  int tt;
  TValue() = default;
  constexpr TValue(Value val, int t) : v(val), tt(t) {}
  // Copies move the payload and the type tag separately, never as one
  // 16-byte block: a value usually was just written that way (payload, then
  // tag), and a wide load spanning two fresh narrow stores stalls the CPU
  // until both stores retire.
  TValue(const TValue& o) : v(o.v), tt(o.tt) {}
  TValue& operator=(const TValue& o) {
    v = o.v;
    tt = o.tt;
    return *this;
  }
};

inline bool iscollectable(int tt) { return tt >= LUA_TSTRING && tt <= LUA_TWSTRING; }

// Collector colour and state bits. An object is white while it carries one of
// the two white bits (which one is current flips every cycle), black when it
// carries MARK_BLACK, and gray (queued for traversal) with neither.
enum : uint8_t {
  MARK_WHITE0 = 1,
  MARK_WHITE1 = 2,
  MARK_BLACK = 4,
  MARK_FIXED = 8,       // never collected (reserved words, metamethod names)
  MARK_FINALIZED = 16,  // userdata whose finalizer was queued once
  MARK_SEPARATED = 32   // userdata waiting for its finalizer
};
constexpr uint8_t MARK_WHITES = MARK_WHITE0 | MARK_WHITE1;

struct GCObject {
  GCObject* gcnext;
  uint8_t tt;
  uint8_t marked;
};

struct TString : GCObject {
  uint8_t reserved;  // index + 1 of a reserved word, else 0
  uint32_t hash;
  size_t len;  // bytes for byte strings, units for wide strings
  const char* data() const { return reinterpret_cast<const char*>(this + 1); }
  char* data() { return reinterpret_cast<char*>(this + 1); }
  const lua_WChar* wdata() const { return reinterpret_cast<const lua_WChar*>(this + 1); }
  lua_WChar* wdata() { return reinterpret_cast<lua_WChar*>(this + 1); }
};

struct Udata : GCObject {
  Table* metatable;
  size_t len;
  alignas(16) unsigned char dummy[1];
  void* data() { return dummy; }
};

struct Node {
  TValue key;
  TValue val;
};

struct Table : GCObject {
  uint8_t flags;  // bit set: metamethod known absent
  uint8_t weakmode;  // set during collection: 1 weak keys, 2 weak values
  Table* metatable;
  TValue* array;
  int sizearray;
  Node* node;
  int nodecap;   // 0 or a power of two
  int nodeused;  // slots holding a key (live or dead)
  GCObject* gclist;
};

struct LocVar {
  TString* varname;
  int startpc;
  int endpc;
};

struct Proto : GCObject {
  std::vector<TValue> k;
  std::vector<Instruction> code;
  std::vector<Proto*> p;
  std::vector<int> lineinfo;
  std::vector<LocVar> locvars;
  std::vector<TString*> upvalues;
  TString* source = nullptr;
  int linedefined = 0;
  uint8_t nups = 0;
  uint8_t numparams = 0;
  uint8_t is_vararg = 0;
  uint8_t maxstacksize = 0;
  size_t extrabytes = 0;  // counted size of the vectors
};

struct UpVal : GCObject {
  TValue* v;
  TValue value;
  UpVal* opennext;  // next open upvalue of the same thread (higher first)
};

struct Closure : GCObject {
  uint8_t isC;
  uint8_t nupvalues;
  Table* env;
};

struct LClosure : Closure {
  Proto* p;
  UpVal* upvals[1];
};

struct CClosure : Closure {
  lua_CFunction f;
  TValue upvalue[1];
};

// Metamethod events.
enum TMS {
  TM_INDEX,
  TM_NEWINDEX,
  TM_GC,
  TM_MODE,
  TM_EQ,
  TM_ADD,
  TM_SUB,
  TM_MUL,
  TM_DIV,
  TM_POW,
  TM_UNM,
  TM_LT,
  TM_LE,
  TM_CONCAT,
  TM_CALL,
  TM_N
};

// Value helpers.
inline int ttype(const TValue* o) { return o->tt; }
inline bool ttisnil(const TValue* o) { return o->tt == LUA_TNIL; }
inline bool ttisnumber(const TValue* o) { return o->tt == LUA_TNUMBER; }
inline bool ttisstring(const TValue* o) { return o->tt == LUA_TSTRING; }
inline bool ttiswstring(const TValue* o) { return o->tt == LUA_TWSTRING; }
inline bool ttistable(const TValue* o) { return o->tt == LUA_TTABLE; }
inline bool ttisfunction(const TValue* o) { return o->tt == LUA_TFUNCTION; }
inline bool ttisboolean(const TValue* o) { return o->tt == LUA_TBOOLEAN; }
inline bool ttisuserdata(const TValue* o) { return o->tt == LUA_TUSERDATA; }
inline bool ttisthread(const TValue* o) { return o->tt == LUA_TTHREAD; }
inline bool ttislightuserdata(const TValue* o) { return o->tt == LUA_TLIGHTUSERDATA; }
inline bool l_isfalse(const TValue* o) { return o->tt == LUA_TNIL || (o->tt == LUA_TBOOLEAN && o->v.b == 0); }

inline lua_Number nvalue(const TValue* o) { return o->v.n; }
inline TString* tsvalue(const TValue* o) { return static_cast<TString*>(o->v.gc); }
inline Table* hvalue(const TValue* o) { return static_cast<Table*>(o->v.gc); }
inline Closure* clvalue(const TValue* o) { return static_cast<Closure*>(o->v.gc); }
inline Udata* uvalue(const TValue* o) { return static_cast<Udata*>(o->v.gc); }
inline lua_State* thvalue(const TValue* o) { return reinterpret_cast<lua_State*>(o->v.gc); }

inline void setnilvalue(TValue* o) { o->tt = LUA_TNIL; }
inline void setnvalue(TValue* o, lua_Number n) { o->v.n = n; o->tt = LUA_TNUMBER; }
// The whole payload is written in one store, so that a later copy of the
// value reads it from one store too.
inline void setbvalue(TValue* o, int b) {
  TValue::Value x;
  x.p = nullptr;
  x.b = b;
  o->v = x;
  o->tt = LUA_TBOOLEAN;
}
inline void setpvalue(TValue* o, void* p) { o->v.p = p; o->tt = LUA_TLIGHTUSERDATA; }
inline void setgcvalue(TValue* o, GCObject* g, int tt) { o->v.gc = g; o->tt = tt; }
inline void setsvalue(TValue* o, TString* s) { o->v.gc = s; o->tt = s->tt; }
inline void sethvalue(TValue* o, Table* t) { o->v.gc = t; o->tt = LUA_TTABLE; }
inline void setclvalue(TValue* o, Closure* c) { o->v.gc = c; o->tt = LUA_TFUNCTION; }
inline void setuvalue(TValue* o, Udata* u) { o->v.gc = u; o->tt = LUA_TUSERDATA; }
inline void setobj(TValue* d, const TValue* s) { *d = *s; }

extern const TValue g_nilobject;

// ceil(log2(x)) for x >= 1 (32 for 0), without a loop: the table resize
// counts every key with it.
inline int ceillog2(unsigned x) { return std::bit_width(x - 1u); }

// "Floating point byte": the size hints of OP_NEWTABLE's B operand.
int int2fb(unsigned x);
int fb2int(int x);

bool str2d(const char* s, lua_Number* result);
void chunkid(char* out, const char* source, size_t bufflen);
// Formats like sprintf but only %d, %c, %f, %p, %s and %%; pushes the result.
const char* pushvfstring(lua_State* L, const char* fmt, va_list argp);
const char* pushfstring(lua_State* L, const char* fmt, ...);

}  // namespace lkl
