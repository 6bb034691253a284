// Memory accounting, interned strings and small helpers on values.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "script/lang/state.h"

namespace lkl {

const TValue g_nilobject = {{nullptr}, LUA_TNIL};

// Small blocks (tables, hash parts of a few entries, closures, upvalues,
// short strings) are made and dropped in large numbers: freed ones are kept
// in per-size lists and handed out again without a trip through malloc.
// Every small block is allocated with the largest size of its class, so any
// block of a class fits every request of that class. A class spans the sizes
// malloc serves from one chunk size (16 * c + 8 usable bytes), so the
// rounding costs no memory. Sanitizer builds
// free every block at once, so that a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define LK_SMALL_CACHE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LK_SMALL_CACHE 0
#endif
#endif
#ifndef LK_SMALL_CACHE
#define LK_SMALL_CACHE 1
#endif

constexpr size_t SMALL_MAX = 256;       // largest cached size
constexpr uint32_t SMALL_KEEP = 2048;   // blocks kept per size class at most

static inline size_t smallclass(size_t size) { return (size + 7) >> 4; }
static inline size_t classbytes(size_t c) { return (c << 4) + 8; }

void* mem_alloc(lua_State* L, size_t size) {
  global_State* g = G(L);
  if (g->memlimit && g->totalbytes + size > g->memlimit && !g->gcrunning) mem_error(L);
  void* p;
  if (LK_SMALL_CACHE && size - 1 < SMALL_MAX) {
    size_t c = smallclass(size);
    p = g->smallfree[c];
    if (p) {
      g->smallfree[c] = *static_cast<void**>(p);
      g->smallcount[c]--;
    } else {
      p = std::malloc(classbytes(c));
    }
  } else {
    p = std::malloc(size ? size : 1);
  }
  if (!p) mem_error(L);
  g->totalbytes += size;
  return p;
}

void* mem_realloc(lua_State* L, void* p, size_t oldsize, size_t size) {
  global_State* g = G(L);
  if (size > oldsize && g->memlimit && g->totalbytes + (size - oldsize) > g->memlimit && !g->gcrunning) mem_error(L);
  size_t bytes = size ? size : 1;
  if (LK_SMALL_CACHE && size - 1 < SMALL_MAX) bytes = classbytes(smallclass(size));
  void* np = std::realloc(p, bytes);
  if (!np) mem_error(L);
  g->totalbytes = g->totalbytes - oldsize + size;
  return np;
}

void mem_free(lua_State* L, void* p, size_t size) {
  global_State* g = G(L);
  g->totalbytes -= size;
  if (LK_SMALL_CACHE && p && size - 1 < SMALL_MAX) {
    size_t c = smallclass(size);
    if (g->smallcount[c] < SMALL_KEEP) {
      *static_cast<void**>(p) = g->smallfree[c];
      g->smallfree[c] = p;
      g->smallcount[c]++;
      return;
    }
  }
  std::free(p);
}

void mem_releasecache(global_State* g) {
  for (size_t c = 0; c <= SMALL_MAX >> 4; c++) {
    while (void* p = g->smallfree[c]) {
      g->smallfree[c] = *static_cast<void**>(p);
      std::free(p);
    }
    g->smallcount[c] = 0;
  }
}

void gc_account(lua_State* L, ptrdiff_t delta) { G(L)->totalbytes += delta; }

void mem_error(lua_State* L) {
  d_throw(L, LUA_ERRMEM);
}

uint32_t str_hash(const char* s, size_t len) {
  // Samples at most about 32 characters so that long strings hash quickly.
  uint32_t h = (uint32_t)len;
  size_t step = (len >> 5) + 1;
  for (size_t l1 = len; l1 >= step; l1 -= step) h = h ^ ((h << 5) + (h >> 2) + (unsigned char)s[l1 - 1]);
  return h;
}

uint32_t wstr_hash(const lua_WChar* s, size_t len) {
  uint32_t h = (uint32_t)len;
  size_t step = (len >> 5) + 1;
  for (size_t l1 = len; l1 >= step; l1 -= step) h = h ^ ((h << 5) + (h >> 2) + s[l1 - 1]);
  return h;
}

void str_resize(lua_State* L, uint32_t newsize) {
  StringTable* tb = &G(L)->strt;
  TString** newhash = static_cast<TString**>(mem_alloc(L, newsize * sizeof(TString*)));
  for (uint32_t i = 0; i < newsize; i++) newhash[i] = nullptr;
  for (uint32_t i = 0; i < tb->size; i++) {
    GCObject* p = tb->hash[i];
    while (p) {
      GCObject* next = p->gcnext;
      uint32_t h1 = static_cast<TString*>(p)->hash & (newsize - 1);
      p->gcnext = newhash[h1];
      newhash[h1] = static_cast<TString*>(p);
      p = next;
    }
  }
  if (tb->hash) mem_free(L, tb->hash, tb->size * sizeof(TString*));
  tb->size = newsize;
  tb->hash = newhash;
}

static TString* newlstr(lua_State* L, const void* str, size_t len, uint32_t h, int tt) {
  size_t unit = (tt == LUA_TWSTRING) ? sizeof(lua_WChar) : 1;
  if (len > (size_t)0x7fffffff / unit) mem_error(L);
  size_t total = sizeof(TString) + (len + 1) * unit;
  TString* ts = static_cast<TString*>(mem_alloc(L, total));
  ts->tt = (uint8_t)tt;
  ts->marked = G(L)->currentwhite;
  ts->reserved = 0;
  ts->hash = h;
  ts->len = len;
  if (len) std::memcpy(ts->data(), str, len * unit);
  if (unit == 1)
    ts->data()[len] = 0;
  else
    ts->wdata()[len] = 0;
  StringTable* tb = &G(L)->strt;
  uint32_t b = h & (tb->size - 1);
  ts->gcnext = tb->hash[b];
  tb->hash[b] = ts;
  tb->nuse++;
  // Buckets are not moved while the collector sweeps them.
  if (tb->nuse > tb->size && tb->size <= 0x3fffffff && G(L)->gcstate != GCS_SWEEPSTRING) str_resize(L, tb->size * 2);
  return ts;
}

// A string found dead by the atomic step but not yet swept is in use again.
static inline void resurrect(global_State* g, TString* ts) {
  if (ts->marked & (g->currentwhite ^ MARK_WHITES)) ts->marked ^= MARK_WHITES;
}

TString* str_new(lua_State* L, const char* str, size_t l) {
  uint32_t h = str_hash(str, l);
  StringTable* tb = &G(L)->strt;
  for (GCObject* o = tb->hash[h & (tb->size - 1)]; o; o = o->gcnext) {
    TString* ts = static_cast<TString*>(o);
    // (An empty text may come without storage: no comparison then.)
    if (ts->tt == LUA_TSTRING && ts->len == l && ts->hash == h && (l == 0 || std::memcmp(str, ts->data(), l) == 0)) {
      resurrect(G(L), ts);
      return ts;
    }
  }
  return newlstr(L, str, l, h, LUA_TSTRING);
}

TString* wstr_new(lua_State* L, const lua_WChar* str, size_t l) {
  uint32_t h = wstr_hash(str, l);
  StringTable* tb = &G(L)->strt;
  for (GCObject* o = tb->hash[h & (tb->size - 1)]; o; o = o->gcnext) {
    TString* ts = static_cast<TString*>(o);
    if (ts->tt == LUA_TWSTRING && ts->len == l && ts->hash == h &&
        (l == 0 || std::memcmp(str, ts->wdata(), l * sizeof(lua_WChar)) == 0)) {
      resurrect(G(L), ts);
      return ts;
    }
  }
  return newlstr(L, str, l, h, LUA_TWSTRING);
}

void str_free(lua_State* L, TString* s) {
  size_t unit = (s->tt == LUA_TWSTRING) ? sizeof(lua_WChar) : 1;
  G(L)->strt.nuse--;
  mem_free(L, s, sizeof(TString) + (s->len + 1) * unit);
}

int int2fb(unsigned x) {
  int m = 0;
  while (x >= 8) {
    x = (x + 1) >> 1;
    m++;
  }
  return (m << 3) | (int)x;
}

int fb2int(int x) {
  int e = (x >> 3) & 31;
  if (e > 20) e = 20;  // size hints only; keeps hostile chunks from asking for huge tables
  return (x & 7) << e;
}

// Text is a number only when it is a decimal numeral: blanks, a sign,
// digits with an optional fraction, an optional exponent, blanks. "nan",
// "inf" and hexadecimal text are not numbers.
bool str2d(const char* s, lua_Number* result) {
  auto isblank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  auto isdig = [](char c) { return c >= '0' && c <= '9'; };
  const char* p = s;
  while (isblank(*p)) p++;
  const char* start = p;
  if (*p == '+' || *p == '-') p++;
  int digits = 0;
  while (isdig(*p)) p++, digits++;
  if (*p == '.') {
    p++;
    while (isdig(*p)) p++, digits++;
  }
  if (digits == 0) return false;
  if (*p == 'e' || *p == 'E') {
    p++;
    if (*p == '+' || *p == '-') p++;
    if (!isdig(*p)) return false;
    while (isdig(*p)) p++;
  }
  const char* end = p;
  while (isblank(*p)) p++;
  if (*p != '\0') return false;
  char* endptr;
  lua_Number res = std::strtod(start, &endptr);
  if (endptr != end) return false;
  *result = res;
  return true;
}

void chunkid(char* out, const char* source, size_t bufflen) {
  if (*source == '=') {
    std::snprintf(out, bufflen, "%s", source + 1);
  } else if (*source == '@') {
    size_t l = std::strlen(++source);
    bufflen -= sizeof(" `...' ");
    if (l > bufflen) {
      source += (l - bufflen);
      std::snprintf(out, bufflen + sizeof(" `...' "), "...%s", source);
    } else {
      std::snprintf(out, bufflen + sizeof(" `...' "), "%s", source);
    }
  } else {
    // [string "first line..."]
    size_t len = std::strcspn(source, "\n");
    bufflen -= sizeof(" [string \"...\"] ");
    std::string s = "[string \"";
    if (len > bufflen) len = bufflen;
    if (source[len] != '\0') {
      s.append(source, len);
      s += "...";
    } else {
      s += source;
    }
    s += "\"]";
    std::snprintf(out, LUA_IDSIZE, "%s", s.c_str());
  }
}

// "%.14g", with whole numbers of up to 14 digits (which it prints exactly,
// without exponent) written directly: they are the common case when numbers
// become strings, and the general formatter is slow.
void number2str(lua_Number n, char* buf) {
  if (n > -1e14 && n < 1e14) {
    int64_t i = (int64_t)n;
    if ((lua_Number)i == n && (i != 0 || !std::signbit(n))) {
      char tmp[16];
      int len = 0;
      uint64_t u = i < 0 ? 0 - (uint64_t)i : (uint64_t)i;
      do {
        tmp[len++] = (char)('0' + u % 10);
        u /= 10;
      } while (u);
      char* p = buf;
      if (i < 0) *p++ = '-';
      while (len) *p++ = tmp[--len];
      *p = '\0';
      return;
    }
  }
  std::snprintf(buf, 32, "%.14g", n);
}

const char* pushvfstring(lua_State* L, const char* fmt, va_list argp) {
  std::string out;
  for (;;) {
    const char* e = std::strchr(fmt, '%');
    if (e == nullptr) break;
    out.append(fmt, e - fmt);
    switch (*(e + 1)) {
      case 's': {
        const char* s = va_arg(argp, char*);
        out += s ? s : "(null)";
        break;
      }
      case 'c': {
        char c = (char)va_arg(argp, int);
        out.push_back(c);
        break;
      }
      case 'd': {
        out += std::to_string(va_arg(argp, int));
        break;
      }
      case 'f': {
        char buf[32];
        number2str((lua_Number)va_arg(argp, double), buf);
        out += buf;
        break;
      }
      case 'p': {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%p", va_arg(argp, void*));
        out += buf;
        break;
      }
      case '%':
        out.push_back('%');
        break;
      case '\0':
        out.push_back('%');
        fmt = e + 1;
        goto done;
      default:
        out.push_back('%');
        out.push_back(*(e + 1));
    }
    fmt = e + 2;
  }
done:
  out += fmt;
  TValue* o = L->top;
  setsvalue(o, str_new(L, out.data(), out.size()));
  incr_top(L);
  return getstr(tsvalue(L->top - 1));
}

const char* pushfstring(lua_State* L, const char* fmt, ...) {
  va_list argp;
  va_start(argp, fmt);
  const char* msg = pushvfstring(L, fmt, argp);
  va_end(argp);
  return msg;
}

}  // namespace lkl
