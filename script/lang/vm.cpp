// The virtual machine: instruction dispatch, metamethod fallbacks, arithmetic,
// comparison and concatenation.
#include <cmath>
#include <cstdio>

#include "script/lang/opcodes.h"
#include "script/lang/state.h"

namespace lkl {

// Upper bound on the hops through chains of "__index" or "__newindex" values that are not
// functions; a chain longer than this raises "loop in gettable" or "loop in settable" instead of
// running forever.
constexpr int MAXTAGLOOP = 100;

// Numbers come back as the same pointer. A byte string that str2d parses, such as "12", yields its
// value written into `n`, and `n` is returned. Wide strings and every other type give null.
const TValue* v_tonumber(const TValue* obj, TValue* n) {
  if (ttisnumber(obj)) return obj;
  lua_Number num;
  if (ttisstring(obj) && str2d(getstr(tsvalue(obj)), &num)) {
    setnvalue(n, num);
    return n;
  }
  return nullptr;
}

// Replaces a number in place with a string object holding its text. Any other value is left alone
// and false is returned.
bool v_tostring(lua_State* L, TValue* obj) {
  if (!ttisnumber(obj)) return false;
  char s[32];
  number2str(nvalue(obj), s);
  setsvalue(obj, str_new(L, s));
  return true;
}

// The ASCII text from number2str is widened byte by byte into a wide string of the same length.
// Both buffers hold 32 units, which is the size number2str writes into.
bool v_towstring(lua_State* L, TValue* obj) {
  if (!ttisnumber(obj)) return false;
  char s[32];
  number2str(nvalue(obj), s);
  lua_WChar w[32];
  size_t n = std::strlen(s);
  for (size_t i = 0; i < n; i++) w[i] = (unsigned char)s[i];
  setsvalue(obj, wstr_new(L, w, n));
  return true;
}

// Calls metamethod f(p1, p2) and stores its single result in *res.
// The operands may live in the stack, which can move when it grows: they are
// copied first.
static void callTMres(lua_State* L, TValue* res, const TValue* f, const TValue* p1, const TValue* p2) {
  TValue fv = *f, a = *p1, b = *p2;
  d_checkstack(L, 3);
  L->top[0] = fv;
  L->top[1] = a;
  L->top[2] = b;
  L->top += 3;
  // After the three pushes the top is three slots higher.
  d_call(L, L->top - 3, 1);
  // The single result sits in the slot the function was pushed to, with L->top just above it.
  // Lowering the top reads it and leaves the stack as it was before the pushes.
  L->top--;
  *res = *L->top;
}

// Used for "__newindex": it calls f(p1, p2, p3) and keeps no result. The arguments are copied
// before the stack check for the same reason as in callTMres.
static void callTM(lua_State* L, const TValue* f, const TValue* p1, const TValue* p2, const TValue* p3) {
  TValue fv = *f, a = *p1, b = *p2, c = *p3;
  d_checkstack(L, 4);
  L->top[0] = fv;
  L->top[1] = a;
  L->top[2] = b;
  L->top[3] = c;
  L->top += 4;
  d_call(L, L->top - 4, 0);
}

// Continues an index operation whose first raw lookup in table `t` missed
// and found the "__index" metamethod `tm`.
static void finishget(lua_State* L, const TValue* t, const TValue* key, const TValue* tm, TValue* val) {
  // The key is copied because it may live in the stack, which a metamethod call can move. Each
  // pass handles one value: a function is called with the object of the previous step and the key,
  // which ends the walk. A table is read raw, and that answers the lookup unless it misses and has
  // its own "__index". Any other value needs an "__index" from tm_byobj, or the lookup fails with
  // a type error.
  TValue kv = *key;
  TValue tv;
  for (int loop = 0; loop < MAXTAGLOOP; loop++) {
    if (ttisfunction(tm)) {
      TValue ov = *t;
      callTMres(L, val, tm, &ov, &kv);
      return;
    }
    tv = *tm;
    t = &tv;
    if (ttistable(&tv)) {
      Table* h = hvalue(&tv);
      const TValue* res = ttisstring(&kv) ? tab_getstr(h, tsvalue(&kv)) : tab_get(h, &kv);
      if (!ttisnil(res) || (tm = fasttm(L, h->metatable, TM_INDEX)) == nullptr) {
        *val = *res;
        return;
      }
    } else if ((tm = tm_byobj(L, &tv, TM_INDEX)) == nullptr) {
      g_typeerror(L, &tv, "index");
    }
  }
  g_runerror(L, "loop in gettable");
}

// The common first step of a missed string-keyed lookup: "__index" is a
// table (a class) holding the key, or lacking it with no "__index" of its
// own. Null when the full chain has to be followed.
static inline const TValue* indextable(lua_State* L, const TValue* tm, TString* key) {
  // Does one level of the chain without calling anything. A table that holds the key, or that
  // lacks it and has no "__index", gives the final answer. The caller then avoids finishget and
  // its stack save.
  if (!ttistable(tm)) return nullptr;
  Table* h = hvalue(tm);
  const TValue* res = tab_getstr(h, key);
  if (!ttisnil(res) || fasttm(L, h->metatable, TM_INDEX) == nullptr) return res;
  return nullptr;
}

// Tables are read raw first, and a hit or a missing "__index" ends the lookup with a nil result.
// Non-tables must have an "__index" from their metatable or type, or they raise a type error. The
// object is copied before finishget because `t` may point into the stack.
void v_gettable(lua_State* L, const TValue* t, TValue* key, TValue* val) {
  const TValue* tm;
  if (ttistable(t)) {
    Table* h = hvalue(t);
    const TValue* res = tab_get(h, key);
    if (!ttisnil(res) || (tm = fasttm(L, h->metatable, TM_INDEX)) == nullptr) {
      *val = *res;
      return;
    }
  } else if ((tm = tm_byobj(L, t, TM_INDEX)) == nullptr) {
    g_typeerror(L, t, "index");
  }
  TValue tv = *t;
  finishget(L, &tv, key, tm, val);
}

// All three operands are copied because a metamethod call can move the stack they point into.
void v_settable(lua_State* L, const TValue* t, TValue* key, const TValue* val) {
  TValue tv = *t;
  TValue kv = *key;
  TValue vv = *val;
  for (int loop = 0; loop < MAXTAGLOOP; loop++) {
    const TValue* tm;
    if (ttistable(&tv)) {
      Table* h = hvalue(&tv);
      const TValue* old = tab_get(h, &kv);
      // An existing non-nil field is overwritten in place without looking at "__newindex", which
      // only applies to absent fields.
      if (!ttisnil(old)) {
        gc_tabstore(L, h, &vv);
        *const_cast<TValue*>(old) = vv;
        return;
      }
      if ((tm = fasttm(L, h->metatable, TM_NEWINDEX)) == nullptr) {
        // Nil and NaN keys are refused only here, where a new key would be created. A store to an
        // existing field never reaches this point.
        if (ttisnil(&kv)) g_runerror(L, "table index is nil");
        if (ttisnumber(&kv) && nvalue(&kv) != nvalue(&kv)) g_runerror(L, "table index is NaN");
        *tab_set(L, h, &kv) = vv;
        gc_tabstore(L, h, &vv);
        return;
      }
    } else if ((tm = tm_byobj(L, &tv, TM_NEWINDEX)) == nullptr) {
      g_typeerror(L, t, "index");
    }
    // A function "__newindex" is called with the current object, the key and the value. Any other
    // value becomes the object the store is retried on.
    if (ttisfunction(tm)) {
      callTM(L, tm, &tv, &kv, &vv);
      return;
    }
    tv = *tm;
  }
  g_runerror(L, "loop in settable");
}

// The first operand's metamethod, else the second's. A value without a
// metatable of its own finds its type's default table, which is not a
// function; the other operand is then asked, so that 2 * v and "s" .. v
// reach v's metamethods.
static bool call_binTM(lua_State* L, const TValue* p1, const TValue* p2, TValue* res, TMS event) {
  // tm_byobj can return a non-function. The second operand is then asked, and if neither has a
  // function the caller reports the error.
  const TValue* tm = tm_byobj(L, p1, event);
  if (tm == nullptr || !ttisfunction(tm)) tm = tm_byobj(L, p2, event);
  if (tm == nullptr || !ttisfunction(tm)) return false;
  callTMres(L, res, tm, p1, p2);
  return true;
}

// Equality uses a metamethod only when both metatables give one and those are the same value. Two
// distinct metatables with different "__eq" functions compare unequal without any call. A shared
// metatable skips the second lookup.
static const TValue* get_compTM(lua_State* L, Table* mt1, Table* mt2, TMS event) {
  const TValue* tm1 = fasttm(L, mt1, event);
  if (tm1 == nullptr) return nullptr;
  if (mt1 == mt2) return tm1;
  const TValue* tm2 = fasttm(L, mt2, event);
  if (tm2 == nullptr) return nullptr;
  if (o_rawequal(tm1, tm2)) return tm1;
  return nullptr;
}

// -1 when no metamethod applies, else the truth of its result.
static int call_orderTM(lua_State* L, const TValue* p1, const TValue* p2, TMS event) {
  // Both operands must have the same metamethod, compared raw. A left operand whose metamethod is
  // not a function gives -1 at once.
  const TValue* tm1 = tm_byobj(L, p1, event);
  if (tm1 == nullptr || !ttisfunction(tm1)) return -1;
  const TValue* tm2 = tm_byobj(L, p2, event);
  if (tm2 == nullptr || !o_rawequal(tm1, tm2)) return -1;
  TValue res;
  TValue f = *tm1;
  callTMres(L, &res, &f, p1, p2);
  return !l_isfalse(&res);
}

// Bytes are compared with memcmp over the shorter length, and a tie goes to the shorter string.
// For example "ab" < "abc", and "b" > "abc" from the first byte.
static int l_strcmp(const TString* ls, const TString* rs) {
  size_t ll = ls->len, lr = rs->len;
  int r = std::memcmp(ls->data(), rs->data(), ll < lr ? ll : lr);
  if (r != 0) return r;
  return ll < lr ? -1 : (ll > lr ? 1 : 0);
}

// Code units are compared as numbers, one by one. A common prefix makes the shorter string the
// lesser, as in l_strcmp.
static int l_wstrcmp(const TString* ls, const TString* rs) {
  size_t n = ls->len < rs->len ? ls->len : rs->len;
  const lua_WChar* a = ls->wdata();
  const lua_WChar* b = rs->wdata();
  for (size_t i = 0; i < n; i++)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return ls->len < rs->len ? -1 : (ls->len > rs->len ? 1 : 0);
}

// Only same-type numbers, byte strings or wide strings compare directly. A byte string against a
// wide string, or any other pair, needs a shared "__lt" or raises an order error.
bool v_lessthan(lua_State* L, const TValue* l, const TValue* r) {
  if (l->tt == r->tt) {
    if (ttisnumber(l)) return nvalue(l) < nvalue(r);
    if (ttisstring(l)) return l_strcmp(tsvalue(l), tsvalue(r)) < 0;
    if (ttiswstring(l)) return l_wstrcmp(tsvalue(l), tsvalue(r)) < 0;
  }
  int res = call_orderTM(L, l, r, TM_LT);
  if (res == -1) g_ordererror(L, l, r);
  return res != 0;
}

// With no "__le", a <= b is computed as not (b < a) through "__lt" with the operands swapped. For
// example, 3 <= 5 becomes not (5 < 3), which is true.
static bool lessequal(lua_State* L, const TValue* l, const TValue* r) {
  if (l->tt == r->tt) {
    if (ttisnumber(l)) return nvalue(l) <= nvalue(r);
    if (ttisstring(l)) return l_strcmp(tsvalue(l), tsvalue(r)) <= 0;
    if (ttiswstring(l)) return l_wstrcmp(tsvalue(l), tsvalue(r)) <= 0;
  }
  int res = call_orderTM(L, l, r, TM_LE);
  if (res != -1) return res != 0;
  res = call_orderTM(L, r, l, TM_LT);
  if (res != -1) return res == 0;
  g_ordererror(L, l, r);
}

// Nil equals nil. Numbers compare by value, so NaN never equals itself. Every other type compares
// by the identity of its pointer, so two distinct strings with equal text count as equal only if
// they share one object.
bool o_rawequal(const TValue* t1, const TValue* t2) {
  if (t1->tt != t2->tt) return false;
  switch (t1->tt) {
    case LUA_TNIL:
      return true;
    case LUA_TNUMBER:
      return nvalue(t1) == nvalue(t2);
    case LUA_TBOOLEAN:
      return t1->v.b == t2->v.b;
    default:
      return t1->v.p == t2->v.p;
  }
}

// Only tables and userdata can consult "__eq", and only when they are distinct objects. The same
// object is equal without any call.
bool v_equalval(lua_State* L, const TValue* t1, const TValue* t2) {
  if (t1->tt != t2->tt) return false;
  const TValue* tm;
  switch (t1->tt) {
    case LUA_TUSERDATA:
      if (uvalue(t1) == uvalue(t2)) return true;
      tm = get_compTM(L, uvalue(t1)->metatable, uvalue(t2)->metatable, TM_EQ);
      break;
    case LUA_TTABLE:
      if (hvalue(t1) == hvalue(t2)) return true;
      tm = get_compTM(L, hvalue(t1)->metatable, hvalue(t2)->metatable, TM_EQ);
      break;
    default:
      return o_rawequal(t1, t2);
  }
  if (tm == nullptr) return false;
  TValue res;
  TValue f = *tm;
  callTMres(L, &res, &f, t1, t2);
  return !l_isfalse(&res);
}

// Text of a byte-string operand of a concatenation: a string, or a number
// formatted into `nb` (numbers are not interned on the way); false for
// anything else.
static inline bool concatpiece(const TValue* o, char* nb, const char** p, size_t* len) {
  // The number text goes into the caller's buffer `nb`. A later call for another number overwrites
  // it, so `p` stays valid only until then.
  if (ttisstring(o)) {
    *p = tsvalue(o)->data();
    *len = tsvalue(o)->len;
    return true;
  }
  if (ttisnumber(o)) {
    number2str(nvalue(o), nb);
    *p = nb;
    *len = std::strlen(nb);
    return true;
  }
  return false;
}

// Concatenates base[last-total+1 .. last] into base[last-total+1].
void v_concat(lua_State* L, int total, int last) {
  // Each pass joins operands at the right end of the range into one value. That value replaces the
  // leftmost operand of the run, and `total` and `last` shrink by the number of operands absorbed.
  // For example, three byte strings are joined in a single pass: n becomes 3, the result lands in
  // the first slot, and total drops to 1.
  do {
    TValue* top = L->base + last + 1;
    int n = 2;
    // The first string-like operand from the right chooses wide or byte.
    bool wide = false;
    for (int j = 1; j <= total; j++) {
      const TValue* o = top - j;
      if (ttisstring(o)) break;
      if (ttiswstring(o)) {
        wide = true;
        break;
      }
    }
    char nb[32];
    const char* piece;
    size_t plen;
    if (!wide) {
      // When either of the last two operands is neither a string nor a number, the pair goes to
      // "__concat". This includes a wide string reached on the byte path.
      if (!concatpiece(top - 2, nb, &piece, &plen) || !concatpiece(top - 1, nb, &piece, &plen)) {
        TValue res;
        if (!call_binTM(L, top - 2, top - 1, &res, TM_CONCAT)) {
          // The metamethod call may have moved the stack, so `top` is computed again before it is
          // used, both for the error report and for the store.
          top = L->base + last + 1;
          g_concaterror(L, top - 2, top - 1);
        }
        top = L->base + last + 1;
        top[-2] = res;
      } else {
        // The longest run of operands that are strings or numbers, joined
        // in one buffer.
        size_t tl = 0;
        // The run is walked twice. The first walk only sums lengths, and the second formats and
        // copies each piece again, because `nb` holds one number at a time.
        concatpiece(top - 1, nb, &piece, &plen);
        tl += plen;
        concatpiece(top - 2, nb, &piece, &plen);
        tl += plen;
        // The run grows leftward while operands stay strings or numbers, but never past `total`.
        while (n < total && concatpiece(top - n - 1, nb, &piece, &plen)) {
          tl += plen;
          n++;
        }
        // The total must fit the string size limit and, when a memory limit is set, stay below it,
        // before any buffer grows.
        if (tl > 0x7ffffff0u) g_runerror(L, "string size overflow");
        if (G(L)->memlimit && tl > G(L)->memlimit) mem_error(L);
        // The global scratch buffer is reused across concatenations, sized to the exact total.
        std::string& buf = G(L)->buff;
        buf.resize(tl);
        size_t pos = 0;
        for (int j = n; j > 0; j--) {
          concatpiece(top - j, nb, &piece, &plen);
          if (plen) std::memcpy(&buf[pos], piece, plen);
          pos += plen;
        }
        setsvalue(top - n, str_new(L, buf.data(), tl));
      }
      // The n operands became one value, so n - 1 slots are dropped from the range.
      total -= n - 1;
      last -= n - 1;
      continue;
    }
    // On the wide path, numbers become wide strings in place in the stack. A byte string fails
    // conversion and sends the pair to "__concat".
    auto convert = [&](TValue* o) -> bool { return ttiswstring(o) || v_towstring(L, o); };
    if (!convert(top - 2) || !convert(top - 1)) {
      TValue res;
      if (!call_binTM(L, top - 2, top - 1, &res, TM_CONCAT)) {
        top = L->base + last + 1;
        g_concaterror(L, top - 2, top - 1);
      }
      top = L->base + last + 1;
      top[-2] = res;
    } else if (tsvalue(top - 1)->len > 0) {
      size_t tl = tsvalue(top - 1)->len + tsvalue(top - 2)->len;
      while (n < total && convert(top - n - 1)) {
        tl += tsvalue(top - n - 1)->len;
        n++;
      }
      if (tl > 0x7ffffff0u) g_runerror(L, "string size overflow");
      // The memory limit is checked against twice the number of code units here, where the byte
      // path uses the length itself.
      if (G(L)->memlimit && tl * 2 > G(L)->memlimit) mem_error(L);
      std::vector<lua_WChar> buf(tl);
      size_t pos = 0;
      for (int j = n; j > 0; j--) {
        TString* s = tsvalue(top - j);
        if (s->len) std::memcpy(buf.data() + pos, s->wdata(), s->len * sizeof(lua_WChar));
        pos += s->len;
      }
      setsvalue(top - n, wstr_new(L, buf.data(), tl));
    }
    total -= n - 1;
    last -= n - 1;
  } while (total > 1);
}

// Reduces a number to its low 32 bits after truncation toward zero. For example, -1.0 gives
// 4294967295 and 5.9 gives 5. Within about ±9.2e18 this goes through int64. Larger magnitudes take
// fmod by 2^32, and NaN gives 0.
static inline uint32_t tobits(lua_Number d) {
  if (d > -9.2e18 && d < 9.2e18) return (uint32_t)(uint64_t)(int64_t)d;
  if (d != d) return 0;
  lua_Number m = std::fmod(std::trunc(d), 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return (uint32_t)m;
}

// The destination is passed as a stack offset because a metamethod call can move the stack. Both
// operands go through v_tonumber, so numeric strings such as "3" take part in plain arithmetic.
// Only when a conversion fails is the operator's metamethod tried, and then an arithmetic error
// follows if there is none.
static void arith(lua_State* L, ptrdiff_t rao, const TValue* rb, const TValue* rc, TMS op) {
  TValue tempb, tempc;
  const TValue *b, *c;
  if ((b = v_tonumber(rb, &tempb)) != nullptr && (c = v_tonumber(rc, &tempc)) != nullptr) {
    lua_Number nb = nvalue(b), nc = nvalue(c);
    TValue* ra = restorestack(L, rao);
    switch (op) {
      case TM_ADD:
        setnvalue(ra, nb + nc);
        break;
      case TM_SUB:
        setnvalue(ra, nb - nc);
        break;
      case TM_MUL:
        setnvalue(ra, nb * nc);
        break;
      case TM_DIV:
        setnvalue(ra, nb / nc);
        break;
      case TM_POW: {
        // Numbers given as strings take the power path through the
        // global function "__pow".
        const TValue* f = tab_getstr(hvalue(gt(L)), G(L)->tmname[TM_POW]);
        if (!ttisfunction(f)) g_runerror(L, "`__pow' (`^' operator) is not a function");
        TValue fv = *f, res;
        TValue bv = *b, cv = *c;
        callTMres(L, &res, &fv, &bv, &cv);
        *restorestack(L, rao) = res;
        break;
      }
      default:
        break;
    }
  } else {
    TValue res;
    if (!call_binTM(L, rb, rc, &res, op)) g_aritherror(L, rb, rc);
    *restorestack(L, rao) = res;
  }
}

// True when the loop counter, limit and step, in the three registers from `ra`, are all numbers
// already.
static inline bool forcheck(const TValue* ra) {
  return ttisnumber(ra) && ttisnumber(ra + 1) && ttisnumber(ra + 2);
}

static void countstep(lua_State* L) {
  // A negative limit means no counting; callers only call this when it is 0 or more. Each call
  // spends one step. A limit of 2 allows two calls, and the third finds 0 and fails. The limit is
  // reset to 0 so that every later step fails at once.
  if (G(L)->steplimit-- == 0) {
    G(L)->steplimit = 0;
    g_runerror(L, "step limit exceeded");
  }
}

// A native function with room for its frame on the stack and in the call
// records is called by the dispatch loop itself (callnative), as d_precall
// and d_poscall would call it.
static inline bool nativecallable(lua_State* L, const TValue* func) {
  // callnative gives the function LUA_MINSTACK free slots above the top and one more call record,
  // so both must be available.
  return ttisfunction(func) && clvalue(func)->isC && L->ci + 1 < L->end_ci &&
         (char*)L->stack_last - (char*)L->top > (ptrdiff_t)LUA_MINSTACK * (ptrdiff_t)sizeof(TValue);
}

// Calls the native function at `func` with the arguments up to L->top and
// leaves `nresults` results (all for LUA_MULTRET) from `func` on, L->top
// after the last one. False when the function yielded.
static inline bool callnative(lua_State* L, TValue* func, int nresults) {
  CallInfo* ci = ++L->ci;
  ci->func = func;
  L->base = ci->base = func + 1;
  ci->top = L->top + LUA_MINSTACK;
  ci->savedpc = nullptr;
  ci->nresults = nresults;
  ci->state = 0;
  // A negative return marks the frame as yielded and leaves it in place for resumption.
  int n = static_cast<CClosure*>(clvalue(func))->f(L);
  if (n < 0) {
    L->ci->state |= CIST_YIELDED;
    return false;
  }
  TValue* firstres = L->top - n;
  ci = L->ci;
  TValue* res = ci->func;
  L->ci = --ci;
  L->base = ci->base;
  int wanted = nresults;
  // The last n values on the stack are the results, copied down to the function's slot. A negative
  // `wanted` never reaches 0, so every result is copied. For example, wanted 3 with one result
  // copies it and pads two nils.
  while (wanted != 0 && firstres < L->top) {
    *res++ = *firstres++;
    wanted--;
  }
  while (wanted-- > 0) setnilvalue(res++);
  L->top = res;
  return true;
}

#define RA(i) (base + GETARG_A(i))
#define RB(i) (base + GETARG_B(i))
// An RK operand at or above RK_CONST selects a constant from `k`; below it, a register of the
// current frame.
#define RKB(i) (GETARG_B(i) >= RK_CONST ? k + (GETARG_B(i) - RK_CONST) : base + GETARG_B(i))
#define RKC(i) (GETARG_C(i) >= RK_CONST ? k + (GETARG_C(i) - RK_CONST) : base + GETARG_C(i))
#define KBx(i) (k + GETARG_Bx(i))
// Records the position reached in this frame, so that errors and called code see it.
#define savepc() (ci->savedpc = pc)
// Operations that may call metamethods or functions: the stack and the array
// of call records may move, so both are fetched again afterwards.
#define Protect(x) \
  do {             \
    savepc();      \
    x;             \
    base = L->base; \
    ci = L->ci;     \
  } while (0)
// The offset is relative to `pc`, which already points at the following instruction.
#define dojump(i) (pc += GETARG_sBx(i))
// Takes the jump that follows a test; backward jumps count against the step
// limit like loops do.
#define donextjump()                                       \
  do {                                                     \
    if (GETARG_sBx(*pc) < 0 && G(L)->steplimit >= 0) {     \
      savepc();                                            \
      countstep(L);                                        \
    }                                                      \
    dojump(*pc);                                           \
    pc++;                                                  \
  } while (0)

// Runs script functions starting with the frame in L->ci. Calls to script functions and returns to
// script callers reload the frame state at `newframe` instead of nesting C calls. It returns when
// a frame flagged CIST_FRESH returns, or when a called function yields.
void v_execute(lua_State* L) {
  CallInfo* ci;
  LClosure* cl;
  const TValue* k;
  TValue* base;
  const Instruction* pc;
newframe:
  ci = L->ci;
  cl = static_cast<LClosure*>(clvalue(ci->func));
  k = cl->p->k.data();
  base = L->base;
  // The frame resumes at its saved position. For a new frame this is the start of its code.
  pc = ci->savedpc;
  // Threaded dispatch: every instruction jumps straight to the next one's code.
  static const void* const disptab[64] = {
      &&L_OP_MOVE,
      &&L_OP_LOADK,
      &&L_OP_LOADBOOL,
      &&L_OP_LOADNIL,
      &&L_OP_GETUPVAL,
      &&L_OP_GETGLOBAL,
      &&L_OP_GETTABLE,
      &&L_OP_SETGLOBAL,
      &&L_OP_SETUPVAL,
      &&L_OP_SETTABLE,
      &&L_OP_NEWTABLE,
      &&L_OP_SELF,
      &&L_OP_ADD,
      &&L_OP_SUB,
      &&L_OP_MUL,
      &&L_OP_DIV,
      &&L_OP_BAND,
      &&L_OP_BOR,
      &&L_OP_SHL,
      &&L_OP_SHR,
      &&L_OP_POW,
      &&L_OP_UNM,
      &&L_OP_NOT,
      &&L_OP_CONCAT,
      &&L_OP_JMP,
      &&L_OP_EQ,
      &&L_OP_LT,
      &&L_OP_LE,
      &&L_OP_TEST,
      &&L_OP_CALL,
      &&L_OP_TAILCALL,
      &&L_OP_RETURN,
      &&L_OP_FORLOOP,
      &&L_OP_TFORLOOP,
      &&L_OP_TFORPREP,
      &&L_OP_SETLIST,
      &&L_OP_SETLISTO,
      &&L_OP_CLOSE,
      &&L_OP_CLOSURE,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
      &&L_INVALID,
  };
  // The instruction being run. `ra` points at its A register, which every handler reads through
  // NEXT.
  Instruction i;
  TValue* ra;
#define NEXT()                        \
  do {                                \
    i = *pc++;                        \
    ra = RA(i);                       \
    goto* disptab[GET_OPCODE(i)];     \
  } while (0)
  // Fetches the instruction at `pc`, advances `pc`, sets `ra` and jumps to the handler picked by
  // the opcode.
  NEXT();
  {
    {
      L_OP_MOVE:
        *ra = *RB(i);
        NEXT();
      L_OP_LOADK:
        *ra = *KBx(i);
        NEXT();
      L_OP_LOADBOOL:
        setbvalue(ra, GETARG_B(i));
        // A nonzero C skips the next instruction.
        if (GETARG_C(i)) pc++;
        NEXT();
      // Clears registers from B down to A, inclusive.
      L_OP_LOADNIL: {
        TValue* rb = RB(i);
        do {
          setnilvalue(rb--);
        } while (rb >= ra);
        NEXT();
      }
      L_OP_GETUPVAL:
        *ra = *cl->upvals[GETARG_B(i)]->v;
        NEXT();
      // Globals are fields of the closure's environment table. A raw hit, or a miss with no
      // "__index", is answered without saving the stack.
      L_OP_GETGLOBAL: {
        const TValue* key = KBx(i);
        Table* g = cl->env;
        const TValue* res = tab_getstr(g, tsvalue(key));
        const TValue* tm;
        if (!ttisnil(res) || (tm = fasttm(L, g->metatable, TM_INDEX)) == nullptr) {
          *ra = *res;
        } else {
          TValue gv, tmp;
          sethvalue(&gv, g);
          // finishget can run metamethods that move the stack. The result is therefore written
          // through RA(i) after base is fetched again, not through the old `ra`.
          Protect(finishget(L, &gv, key, tm, &tmp));
          *RA(i) = tmp;
        }
        NEXT();
      }
      L_OP_GETTABLE: {
        TValue* rb = RB(i);
        const TValue* rc = RKC(i);
        if (ttistable(rb)) {
          Table* h = hvalue(rb);
          const TValue* res;
          if (ttisnumber(rc)) {
            lua_Number n = nvalue(rc);
            // A number with an integer value inside the array part is read directly; for example,
            // 3.0 with sizearray 5 reads array[2]. Fractions, and indices beyond the array part,
            // go through tab_get.
            if (n >= 1 && n <= h->sizearray && (lua_Number)(int)n == n)
              res = &h->array[(int)n - 1];
            else
              res = tab_get(h, rc);
          } else if (ttisstring(rc)) {
            res = tab_getstr(h, tsvalue(rc));
          } else {
            res = tab_get(h, rc);
          }
          const TValue* tm;
          if (!ttisnil(res) || (tm = fasttm(L, h->metatable, TM_INDEX)) == nullptr) {
            *ra = *res;
            NEXT();
          }
          // A string key missing from a table whose "__index" is a table can often be answered by
          // indextable with no call.
          if (ttisstring(rc) && (res = indextable(L, tm, tsvalue(rc))) != nullptr) {
            *ra = *res;
            NEXT();
          }
          // The table is copied because `rb` points into the stack, which finishget may move.
          TValue tv = *rb, tmp;
          Protect(finishget(L, &tv, rc, tm, &tmp));
          *RA(i) = tmp;
          NEXT();
        }
        TValue kv = *rc, tmp;
        Protect(v_gettable(L, rb, &kv, &tmp));
        *RA(i) = tmp;
        NEXT();
      }
      L_OP_SETGLOBAL: {
        Table* g = cl->env;
        const TValue* key = KBx(i);
        const TValue* slot = tab_getstr(g, tsvalue(key));
        // An existing non-nil global is overwritten in place. A missing one goes through
        // v_settable, which applies "__newindex" or adds the key.
        if (!ttisnil(slot)) {
          gc_tabstore(L, g, ra);
          *const_cast<TValue*>(slot) = *ra;
        } else {
          TValue gv, kv = *key;
          sethvalue(&gv, g);
          Protect(v_settable(L, &gv, &kv, ra));
        }
        NEXT();
      }
      L_OP_SETUPVAL: {
        UpVal* uv = cl->upvals[GETARG_B(i)];
        *uv->v = *ra;
        gc_valbarrier(L, uv, ra);  // only closed upvalues can be black
        NEXT();
      }
      L_OP_SETTABLE: {
        const TValue* rb = RKB(i);
        const TValue* rc = RKC(i);
        if (ttistable(ra)) {
          Table* h = hvalue(ra);
          if (ttisnumber(rb)) {
            lua_Number n = nvalue(rb);
            // In-range integer keys store directly into the array part, after the write barrier.
            if (n >= 1 && n <= h->sizearray && (lua_Number)(int)n == n) {
              gc_tabstore(L, h, rc);
              h->array[(int)n - 1] = *rc;
              NEXT();
            }
          }
          const TValue* slot = ttisstring(rb) ? tab_getstr(h, tsvalue(rb)) : tab_get(h, rb);
          // A non-nil field is overwritten in place. No "__newindex" applies, and the table's
          // flags stay as they were.
          if (!ttisnil(slot)) {
            gc_tabstore(L, h, rc);
            *const_cast<TValue*>(slot) = *rc;
            NEXT();
          }
          // A new string key in a table without "__newindex" goes straight in.
          if (ttisstring(rb) && fasttm(L, h->metatable, TM_NEWINDEX) == nullptr) {
            // tab_setstr can grow the table and fail with a memory error, so the position is
            // recorded first.
            savepc();
            *tab_setstr(L, h, tsvalue(rb)) = *rc;
            gc_tabstore(L, h, rc);
            NEXT();
          }
        }
        // Every remaining case, such as a non-table object, a nil or NaN key, or a present
        // "__newindex", goes through v_settable.
        TValue kv = *rb;
        Protect(v_settable(L, ra, &kv, rc));
        NEXT();
      }
      // B and C pass through fb2int to give the sizes requested for the array part and the hash
      // part.
      L_OP_NEWTABLE: {
        int b = fb2int(GETARG_B(i));
        int c = fb2int(GETARG_C(i));
        savepc();
        sethvalue(ra, tab_new(L, b, c));
        // The new table may push the collector past its threshold. gc_check can move the stack, so
        // base is fetched again.
        Protect(gc_check(L));
        NEXT();
      }
      L_OP_SELF: {
        // The object is copied before anything is written, because when B equals A the method
        // store into R(A) would overwrite it.
        TValue obj = *RB(i);
        const TValue* rc = RKC(i);
        // The object goes into R(A+1) as the method's first argument, and R(A) receives the
        // method.
        ra[1] = obj;
        if (ttistable(&obj) && ttisstring(rc)) {
          Table* h = hvalue(&obj);
          const TValue* res = tab_getstr(h, tsvalue(rc));
          const TValue* tm;
          if (!ttisnil(res) || (tm = fasttm(L, h->metatable, TM_INDEX)) == nullptr ||
              (res = indextable(L, tm, tsvalue(rc))) != nullptr) {
            *ra = *res;
            NEXT();
          }
          TValue tmp;
          Protect(finishget(L, &obj, rc, tm, &tmp));
          *RA(i) = tmp;
          NEXT();
        }
        TValue kv = *rc, tmp;
        // `ra` has not moved yet, so R(A+1) still holds the object copied above.
        Protect(v_gettable(L, base + GETARG_A(i) + 1, &kv, &tmp));
        *RA(i) = tmp;
        NEXT();
      }
      L_OP_ADD: {
        const TValue* rb = RKB(i);
        const TValue* rc = RKC(i);
        // Two numbers are added inline. Anything else, including numeric strings, goes through
        // arith, which may call a metamethod.
        if (ttisnumber(rb) && ttisnumber(rc))
          setnvalue(ra, nvalue(rb) + nvalue(rc));
        else
          Protect(arith(L, savestack(L, ra), rb, rc, TM_ADD));
        NEXT();
      }
      L_OP_SUB: {
        const TValue* rb = RKB(i);
        const TValue* rc = RKC(i);
        if (ttisnumber(rb) && ttisnumber(rc)) {
          setnvalue(ra, nvalue(rb) - nvalue(rc));
        } else {
          // The preparation of a numeric for (R(A) -= step, then a jump to
          // OP_FORLOOP) reports its operands like the loop does.
          TValue tmp;
          // Matches the loop preparation pattern: R(A) -= R(A+2), then a jump whose target (pc + 1
          // + sBx, with pc at the jump) is OP_FORLOOP on the same A.
          if (GETARG_B(i) == GETARG_A(i) && GETARG_C(i) == GETARG_A(i) + 2 && GET_OPCODE(*pc) == OP_JMP &&
              GET_OPCODE(pc[1 + GETARG_sBx(*pc)]) == OP_FORLOOP && GETARG_A(pc[1 + GETARG_sBx(*pc)]) == GETARG_A(i)) {
            savepc();
            if (!v_tonumber(rb, &tmp)) g_runerror(L, "`for' initial value must be a number");
            if (!v_tonumber(rc, &tmp)) g_runerror(L, "`for' step must be a number");
          }
          Protect(arith(L, savestack(L, ra), rb, rc, TM_SUB));
        }
        NEXT();
      }
      L_OP_MUL: {
        const TValue* rb = RKB(i);
        const TValue* rc = RKC(i);
        if (ttisnumber(rb) && ttisnumber(rc))
          setnvalue(ra, nvalue(rb) * nvalue(rc));
        else
          Protect(arith(L, savestack(L, ra), rb, rc, TM_MUL));
        NEXT();
      }
      L_OP_DIV: {
        const TValue* rb = RKB(i);
        const TValue* rc = RKC(i);
        if (ttisnumber(rb) && ttisnumber(rc))
          setnvalue(ra, nvalue(rb) / nvalue(rc));
        else
          Protect(arith(L, savestack(L, ra), rb, rc, TM_DIV));
        NEXT();
      }
      L_OP_BAND:
      L_OP_BOR:
      L_OP_SHL:
      L_OP_SHR: {
        const TValue* rb = RKB(i);
        const TValue* rc = RKC(i);
        // The bit operators have no metamethods. A non-number raises a type error naming the right
        // operand if the left is a number, else the left.
        if (!ttisnumber(rb) || !ttisnumber(rc)) {
          savepc();
          g_typeerror(L, ttisnumber(rb) ? rc : rb, "perform arithmetic on");
        }
        // Both operands go through tobits, so the result is a number in 0..4294967295.
        uint32_t x = tobits(nvalue(rb)), y = tobits(nvalue(rc));
        uint32_t r;
        switch (GET_OPCODE(i)) {
          case OP_BAND:
            r = x & y;
            break;
          case OP_BOR:
            r = x | y;
            break;
          case OP_SHL:
            // The shift count is masked to 0..31, so 1 << 33 gives 2, the same as 1 << 1.
            r = x << (y & 31);
            break;
          default:
            r = x >> (y & 31);
            break;
        }
        setnvalue(ra, (lua_Number)r);
        NEXT();
      }
      L_OP_POW: {
        const TValue* rb = RKB(i);
        const TValue* rc = RKC(i);
        if (ttisnumber(rb) && ttisnumber(rc))
          setnvalue(ra, (lua_Number)(tobits(nvalue(rb)) ^ tobits(nvalue(rc))));
        else
          Protect(arith(L, savestack(L, ra), rb, rc, TM_POW));
        NEXT();
      }
      L_OP_UNM: {
        const TValue* rb = RB(i);
        TValue temp;
        // A numeric string negates like a number: "5" gives -5.
        const TValue* n = v_tonumber(rb, &temp);
        if (n) {
          setnvalue(ra, -nvalue(n));
        } else {
          TValue res;
          ptrdiff_t rao = savestack(L, ra);
          savepc();
          // "__unm" is looked up as a binary event with the operand passed twice.
          if (!call_binTM(L, rb, rb, &res, TM_UNM)) g_aritherror(L, rb, rb);
          // The same reloading as Protect, which the two statements above cannot share.
          base = L->base;
          ci = L->ci;
          *restorestack(L, rao) = res;
        }
        NEXT();
      }
      L_OP_NOT:
        setbvalue(ra, l_isfalse(RB(i)));
        NEXT();
      L_OP_CONCAT: {
        int b = GETARG_B(i);
        int c = GETARG_C(i);
        // Joins registers B..C in place, with the result in R(B). For example, B=3 and C=5 join
        // three values. The collector check runs before base is fetched again.
        Protect(v_concat(L, c - b + 1, c); gc_check(L));
        *RA(i) = base[b];
        NEXT();
      }
      L_OP_JMP:
        // Only backward jumps count steps, which is enough to bound every loop that uses them.
        if (GETARG_sBx(i) < 0 && G(L)->steplimit >= 0) {
          savepc();
          countstep(L);
        }
        dojump(i);
        NEXT();
      L_OP_EQ: {
        const TValue* rb = RKB(i);
        const TValue* rc = RKC(i);
        bool res;
        // Numbers compare by value, so NaN is unequal to itself. Only tables and userdata may call
        // "__eq", and only they need the stack saved.
        if (rb->tt != rc->tt)
          res = false;
        else if (ttisnumber(rb))
          res = nvalue(rb) == nvalue(rc);
        else if (ttistable(rb) || ttisuserdata(rb))
          Protect(res = v_equalval(L, rb, rc));
        else
          res = o_rawequal(rb, rc);
        // A is the outcome the following jump expects. A different outcome skips the jump
        // instruction; otherwise it is taken.
        if (res != (bool)GETARG_A(i))
          pc++;
        else
          donextjump();
        NEXT();
      }
      L_OP_LT: {
        const TValue* rb = RKB(i);
        const TValue* rc = RKC(i);
        bool res;
        // Two numbers compare inline. Every other pair goes to v_lessthan, which compares strings
        // or calls "__lt".
        if (ttisnumber(rb) && ttisnumber(rc))
          res = nvalue(rb) < nvalue(rc);
        else
          Protect(res = v_lessthan(L, rb, rc));
        if (res != (bool)GETARG_A(i))
          pc++;
        else
          donextjump();
        NEXT();
      }
      L_OP_LE: {
        const TValue* rb = RKB(i);
        const TValue* rc = RKC(i);
        bool res;
        if (ttisnumber(rb) && ttisnumber(rc))
          res = nvalue(rb) <= nvalue(rc);
        else
          Protect(res = lessequal(L, rb, rc));
        if (res != (bool)GETARG_A(i))
          pc++;
        else
          donextjump();
        NEXT();
      }
      L_OP_TEST: {
        TValue* rb = RB(i);
        // When the falsity of R(B) equals C, the jump is skipped. Otherwise R(B) is copied into
        // R(A) and the jump is taken, so `a and b` and `a or b` keep the deciding value.
        if (l_isfalse(rb) == GETARG_C(i)) {
          pc++;
        } else {
          *ra = *rb;
          donextjump();
        }
        NEXT();
      }
      L_OP_CALL: {
        int b = GETARG_B(i);
        // C - 1 results are wanted, so C = 0 gives a negative count that keeps every result.
        int nresults = GETARG_C(i) - 1;
        // B - 1 arguments follow the function. B = 0 means the arguments run up to L->top, as left
        // by a preceding call that kept every result.
        if (b != 0)
          L->top = ra + b;
        else if (L->top <= ra)
          L->top = ra + 1;  // arguments up to a top below the function: none
        savepc();
        // A script function with fixed parameters, room on the stack and in
        // the call records and no step limit gets its frame here, as
        // d_precall would set it up, without the call.
        if (ttisfunction(ra) && !clvalue(ra)->isC && G(L)->steplimit < 0 && L->ci + 1 < L->end_ci) {
          Proto* p = static_cast<LClosure*>(clvalue(ra))->p;
          if (!p->is_vararg &&
              (char*)L->stack_last - (char*)L->top > (ptrdiff_t)(p->maxstacksize + 1) * (ptrdiff_t)sizeof(TValue)) {
            TValue* nbase = ra + 1;
            TValue* lim = nbase + p->numparams;
            // Extra arguments are cut off by lowering the top. The loop below fills the missing
            // parameters and the rest of the frame with nil.
            if (L->top > lim) L->top = lim;  // extra arguments are dropped
            CallInfo* nci = ++L->ci;
            nci->func = ra;
            L->base = nci->base = nbase;
            nci->top = nbase + p->maxstacksize;
            nci->savedpc = p->code.data();
            nci->nresults = nresults;
            nci->state = CIST_LUA;
            for (TValue* st = L->top; st < nci->top; st++) setnilvalue(st);
            L->top = nci->top;
            // The new frame is run by this same loop, with no nested C call.
            goto newframe;
          }
        }
        // A native function with room for its frame is called here, as
        // d_precall and d_poscall would call it.
        if (nativecallable(L, ra)) {
          if (!callnative(L, ra, nresults)) return;  // yielded
          ci = L->ci;
          base = L->base;
          // A fixed result count restores the frame's full top. With every result kept, L->top
          // stays just past the last result for the next instruction.
          if (nresults >= 0) L->top = ci->top;
          NEXT();
        }
        // The general path. A script frame continues here, a native function has already run, and
        // anything else means a yield.
        switch (d_precall(L, ra, nresults)) {
          case PCRLUA:
            goto newframe;
          case PCRC:
            ci = L->ci;
            if (nresults >= 0) L->top = ci->top;
            base = L->base;
            NEXT();
          default:
            return;  // yielded
        }
      }
      L_OP_TAILCALL: {
        int b = GETARG_B(i);
        if (b != 0)
          L->top = ra + b;
        else if (L->top <= ra)
          L->top = ra + 1;
        savepc();
        // A script function with fixed parameters and room for its frame
        // (the same conditions as for OP_CALL) replaces the current frame
        // directly: the function and its arguments move down to this
        // frame's function slot.
        if (ttisfunction(ra) && !clvalue(ra)->isC && G(L)->steplimit < 0) {
          Proto* p = static_cast<LClosure*>(clvalue(ra))->p;
          if (!p->is_vararg &&
              (char*)L->stack_last - (char*)L->top > (ptrdiff_t)(p->maxstacksize + 1) * (ptrdiff_t)sizeof(TValue)) {
            // Upvalues open on this frame must be closed before its slots are overwritten by the
            // callee.
            if (L->openupval) upval_close(L, base);
            TValue* func = ci->func;
            int nargs = (int)(L->top - ra) - 1;
            if (nargs > p->numparams) nargs = p->numparams;  // extra arguments are dropped
            // The function and up to numparams arguments move down to the current frame's function
            // slot. The frame keeps its result count, so the callee returns straight to this
            // frame's caller.
            for (int j = 0; j <= nargs; j++) func[j] = ra[j];
            TValue* nbase = func + 1;
            L->base = ci->base = nbase;
            ci->top = nbase + p->maxstacksize;
            ci->savedpc = p->code.data();
            ci->state = (uint8_t)(ci->state | CIST_LUA);
            for (TValue* st = nbase + nargs; st < ci->top; st++) setnilvalue(st);
            L->top = ci->top;
            goto newframe;
          }
        }
        // A native function runs here and leaves every result from its slot up. A following
        // OP_RETURN passes them on.
        if (nativecallable(L, ra)) {
          if (!callnative(L, ra, LUA_MULTRET)) return;  // yielded
          ci = L->ci;
          base = L->base;
          NEXT();
        }
        switch (d_precall(L, ra, LUA_MULTRET)) {
          case PCRLUA: {
            // Put the new frame in place of the current one.
            CallInfo* nci = L->ci;
            CallInfo* oci = nci - 1;
            // Upvalues open on the frame being replaced are closed before the new frame slides
            // over it.
            if (L->openupval) upval_close(L, oci->base);
            // The new frame's slots, from its function up to its top, are copied `delta` slots
            // lower onto the old frame. The call record under it then takes its bounds and
            // position.
            ptrdiff_t delta = nci->func - oci->func;
            for (TValue* p = nci->func; p < nci->top; p++) p[-delta] = *p;
            oci->base = nci->base - delta;
            oci->top = nci->top - delta;
            oci->savedpc = nci->savedpc;
            oci->state = (uint8_t)(oci->state | CIST_LUA);
            L->ci = oci;
            L->base = oci->base;
            L->top = oci->top;
            goto newframe;
          }
          case PCRC:
            ci = L->ci;
            base = L->base;
            NEXT();
          default:
            return;
        }
      }
      L_OP_RETURN: {
        int b = GETARG_B(i);
        // B - 1 values are returned. B = 0 means every value from R(A) up to L->top.
        if (b != 0)
          L->top = ra + b - 1;
        else if (L->top < ra)
          L->top = ra;
        // Closes the upvalues that point into this frame before its slots are reused for results.
        if (L->openupval && L->openupval->v >= base) upval_close(L, base);
        bool fresh = (ci->state & CIST_FRESH) != 0;
        int nres = ci->nresults;
        // The results go where the function was (as d_poscall does).
        TValue* res = ci->func;
        L->ci = --ci;
        L->base = ci->base;
        int wanted = nres;
        while (wanted != 0 && ra < L->top) {
          *res++ = *ra++;
          wanted--;
        }
        while (wanted-- > 0) setnilvalue(res++);
        L->top = res;
        // A frame entered by its own call to v_execute returns to that caller here. Otherwise the
        // caller's frame is reloaded.
        if (fresh) return;
        if (nres >= 0) L->top = ci->top;
        goto newframe;
      }
      L_OP_FORLOOP: {
        // Only the initial value must already be a number, since the loop preparation's
        // subtraction converted it. A numeric-string limit or step is converted in place once, and
        // later passes take the fast test.
        if (!forcheck(ra)) {
          // Numeric strings (counts read from text) are converted in place.
          savepc();
          if (!ttisnumber(ra)) g_runerror(L, "`for' initial value must be a number");
          if (!v_tonumber(ra + 1, ra + 1)) g_runerror(L, "`for' limit must be a number");
          if (!v_tonumber(ra + 2, ra + 2)) g_runerror(L, "`for' step must be a number");
        }
        lua_Number step = nvalue(ra + 2);
        lua_Number idx = nvalue(ra) + step;
        lua_Number limit = nvalue(ra + 1);
        setnvalue(ra, idx);  // also when the loop ends, as closures sharing it see
        // A positive step continues while idx <= limit, and a zero or negative one while idx >=
        // limit. For example, start 1, limit 3 and step 1 run with 1, 2 and 3, and 4 ends the
        // loop.
        if (step > 0 ? idx <= limit : idx >= limit) {
          if (G(L)->steplimit >= 0) {
            savepc();
            countstep(L);
          }
          dojump(i);
        }
        NEXT();
      }
      L_OP_TFORLOOP: {
        // R(A+2) .. R(A+1+nvar) := R(A)(R(A+1), R(A+2)); the loop ends when
        // the first of them (the control value) is nil.
        int nvar = GETARG_C(i) + 1;
        // The generator, state and control value are copied above the loop variables, so the call
        // can use and consume them there.
        TValue* cb = ra + 2 + nvar;
        cb[0] = ra[0];
        cb[1] = ra[1];
        cb[2] = ra[2];
        L->top = cb + 3;
        // The call may move the stack, so `ra` and `cb` are computed again before the results are
        // copied.
        Protect(d_call(L, cb, nvar));
        L->top = ci->top;
        ra = RA(i);
        cb = ra + 2 + nvar;
        for (int j = 0; j < nvar; j++) ra[2 + j] = cb[j];
        if (ttisnil(ra + 2))
          pc++;
        else
          donextjump();
        NEXT();
      }
      L_OP_TFORPREP: {
        // A table given directly to a generic for is iterated with the global "next". The table
        // moves to the state slot and the function takes its place.
        if (ttistable(ra)) {
          ra[1] = ra[0];
          savepc();
          TString* nx = str_new(L, "next", 4);
          // `ra` is fetched again after the allocation in str_new.
          ra = RA(i);
          *ra = *tab_getstr(hvalue(gt(L)), nx);
        }
        if (GETARG_sBx(i) < 0 && G(L)->steplimit >= 0) {
          savepc();
          countstep(L);
        }
        dojump(i);
        NEXT();
      }
      L_OP_SETLIST:
      L_OP_SETLISTO: {
        int bc = GETARG_Bx(i);
        int n;
        // Bx holds both a base index, a multiple of LFIELDS_PER_FLUSH, and in its low bits the
        // item count minus one. With LFIELDS_PER_FLUSH = F, a Bx of 2F + 4 stores R(A+1)..R(A+5)
        // at indices 2F+1 to 2F+5.
        if (GET_OPCODE(i) == OP_SETLIST) {
          n = (bc & (LFIELDS_PER_FLUSH - 1)) + 1;
        } else {
          // The open form takes its count from L->top, left by a call or vararg that kept every
          // value, and then restores the frame's top.
          n = (int)(L->top - ra) - 1;
          L->top = ci->top;
        }
        bc &= ~(LFIELDS_PER_FLUSH - 1);
        if (!ttistable(ra)) {
          savepc();
          g_runerror(L, "invalid table in list constructor");
        }
        Table* h = hvalue(ra);
        savepc();
        // The array part is grown once up front when it cannot hold the last index and more than
        // one item is stored. The hash part is sized from its current count of used slots.
        if (bc + n > h->sizearray && n > 1) tab_resize(L, h, bc + n, h->nodecap ? h->nodeused : 0);
        // Items are stored from last to first. Each store passes the write barrier.
        for (; n > 0; n--) {
          *tab_setnum(L, h, bc + n) = ra[n];
          gc_tabstore(L, h, &ra[n]);
        }
        NEXT();
      }
      L_OP_CLOSE:
        // Closes every open upvalue that points at R(A) or above.
        upval_close(L, ra);
        NEXT();
      L_OP_CLOSURE: {
        // The closure's creation is followed by one pseudo-instruction per upvalue. OP_GETUPVAL
        // shares the enclosing closure's upvalue B, and any other opcode captures local register B
        // through upval_find. `pc` is advanced past them.
        Proto* p = cl->p->p[GETARG_Bx(i)];
        int nup = p->nups;
        savepc();
        LClosure* ncl = lclosure_new(L, nup, cl->env);
        ncl->p = p;
        for (int j = 0; j < nup; j++, pc++) {
          Instruction u = *pc;
          if (GET_OPCODE(u) == OP_GETUPVAL)
            ncl->upvals[j] = cl->upvals[GETARG_B(u)];
          else
            ncl->upvals[j] = upval_find(L, base + GETARG_B(u));
        }
        setclvalue(ra, ncl);
        // The new closure may trigger a collection, so base and ci are fetched again.
        Protect(gc_check(L));
        NEXT();
      }
      L_INVALID:
        // Every opcode without a handler in the dispatch table lands here and raises an error.
        savepc();
        g_runerror(L, "invalid instruction");
    }
  }
}

}  // namespace lkl
