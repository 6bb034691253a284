// Tables: an array part for keys 1..n and a hash part with linear probing.
// Removing a value keeps its key in place (value nil) so that traversal with
// `next` stays valid while fields are cleared.
#include <cmath>

#include "script/lang/state.h"

namespace lkl {

static const Node g_dummynode = {{{nullptr}, LUA_TNIL}, {{nullptr}, LUA_TNIL}};

static inline uint32_t mix64(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return (uint32_t)x;
}

static inline uint32_t hashnum(lua_Number n) {
  if (n == 0) return 0;  // +0 and -0 are the same key
  uint64_t bits;
  std::memcpy(&bits, &n, sizeof bits);
  return mix64(bits);
}

static inline uint32_t hashkey(const TValue* key) {
  switch (key->tt) {
    case LUA_TNUMBER:
      return hashnum(key->v.n);
    case LUA_TSTRING:
    case LUA_TWSTRING:
      return tsvalue(key)->hash;
    case LUA_TBOOLEAN:
      return (uint32_t)key->v.b;
    default:
      return mix64((uint64_t)(uintptr_t)key->v.p);
  }
}

static inline bool samekey(const TValue* a, const TValue* b) {
  if (a->tt != b->tt) return false;
  switch (a->tt) {
    case LUA_TNUMBER:
      return a->v.n == b->v.n;
    case LUA_TBOOLEAN:
      return a->v.b == b->v.b;
    default:
      return a->v.p == b->v.p;
  }
}

// An integer key in 1..INT_MAX or 0 when `n` is not one.
static inline int arrayindex(lua_Number n) {
  if (n >= 1 && n <= 2147483647.0) {
    int k = (int)n;
    if ((lua_Number)k == n) return k;
  }
  return 0;
}

Table* tab_new(lua_State* L, int narray, int nhash) {
  Table* t = static_cast<Table*>(mem_alloc(L, sizeof(Table)));
  t->flags = 0;
  t->weakmode = 0;
  t->metatable = G(L)->defmeta[LUA_TTABLE];
  t->array = nullptr;
  t->sizearray = 0;
  t->node = const_cast<Node*>(&g_dummynode);
  t->nodecap = 0;
  t->nodeused = 0;
  t->gclist = nullptr;
  gc_link(L, t, LUA_TTABLE);
  if (narray > 0 || nhash > 0) tab_resize(L, t, narray, nhash);
  return t;
}

void tab_free(lua_State* L, Table* t) {
  if (t->nodecap) mem_free(L, t->node, sizeof(Node) * t->nodecap);
  if (t->array) mem_free(L, t->array, sizeof(TValue) * t->sizearray);
  mem_free(L, t, sizeof(Table));
}

static inline const TValue* hashget(Table* t, const TValue* key) {
  if (t->nodecap == 0) return &g_nilobject;
  uint32_t mask = (uint32_t)t->nodecap - 1;
  uint32_t i = hashkey(key) & mask;
  for (;;) {
    Node* n = &t->node[i];
    if (n->key.tt == LUA_TNIL) return &g_nilobject;
    if (samekey(&n->key, key)) return &n->val;
    i = (i + 1) & mask;
  }
}

static const TValue* hashnum_get(Table* t, int key) {
  TValue k;
  setnvalue(&k, key);
  return hashget(t, &k);
}

const TValue* tab_getnum(Table* t, int key) {
  if ((unsigned)(key - 1) < (unsigned)t->sizearray) return &t->array[key - 1];
  TValue k;
  setnvalue(&k, key);
  return hashget(t, &k);
}

const TValue* tab_get(Table* t, const TValue* key) {
  switch (key->tt) {
    case LUA_TSTRING:
    case LUA_TWSTRING:
      return tab_getstr(t, tsvalue(key));
    case LUA_TNUMBER: {
      int k = arrayindex(key->v.n);
      if (k && k <= t->sizearray) return &t->array[k - 1];
      return hashget(t, key);
    }
    case LUA_TNIL:
      return &g_nilobject;
    default:
      return hashget(t, key);
  }
}

// Puts a key known to be absent into a hash part with room for it.
static TValue* rawinsert(Table* t, const TValue* key) {
  uint32_t mask = (uint32_t)t->nodecap - 1;
  uint32_t i = hashkey(key) & mask;
  while (t->node[i].key.tt != LUA_TNIL) i = (i + 1) & mask;
  Node* n = &t->node[i];
  n->key = *key;
  setnilvalue(&n->val);
  t->nodeused++;
  return &n->val;
}

static int countint(const TValue* key, int* nums) {
  if (key->tt != LUA_TNUMBER) return 0;
  int k = arrayindex(key->v.n);
  if (k == 0 || k > (1 << 26)) return 0;
  nums[ceillog2((unsigned)k)]++;
  return 1;
}

static void computesizes(const int nums[], int ntotal, int* narray, int* nhash) {
  int a = 0, na = 0, n = 0;
  for (int i = 0, twotoi = 1; i <= 26 && twotoi / 2 < *narray; i++, twotoi *= 2) {
    if (nums[i] > 0) {
      a += nums[i];
      if (a > twotoi / 2) {
        n = twotoi;
        na = a;
      }
    }
  }
  *nhash = ntotal - na;
  *narray = n;
}

static void rehash(lua_State* L, Table* t, const TValue* extrakey) {
  int nums[27] = {};
  int nasize = 0, totaluse = 0;
  // Array part.
  for (int i = 0; i < t->sizearray; i++) {
    if (!ttisnil(&t->array[i])) {
      nums[ceillog2((unsigned)i + 1)]++;
      nasize++;
    }
  }
  totaluse = nasize;
  for (int i = 0; i < t->nodecap; i++) {
    Node* n = &t->node[i];
    if (n->key.tt != LUA_TNIL && n->key.tt != LUA_TDEADKEY && !ttisnil(&n->val)) {
      nasize += countint(&n->key, nums);
      totaluse++;
    }
  }
  nasize += countint(extrakey, nums);
  totaluse++;
  int na = nasize, nh;
  computesizes(nums, totaluse, &na, &nh);
  tab_resize(L, t, na, nh);
}

void tab_resize(lua_State* L, Table* t, int nasize, int nhsize) {
  if (nasize < 0) nasize = 0;
  if (nhsize < 0) nhsize = 0;
  // New hash part sized so that at most three quarters of it are used.
  int cap = 0;
  if (nhsize > 0) {
    cap = 4;
    while (cap * 3 / 4 < nhsize + 1) {
      if (cap >= (1 << 28)) mem_error(L);
      cap *= 2;
    }
  }
  // A growing array part is reallocated in place: large blocks then grow
  // without a copy or fresh pages. The table stays whole if a later
  // allocation fails.
  if (nasize > t->sizearray) {
    t->array = static_cast<TValue*>(mem_realloc(L, t->array, sizeof(TValue) * t->sizearray, sizeof(TValue) * nasize));
    for (int i = t->sizearray; i < nasize; i++) setnilvalue(&t->array[i]);
    t->sizearray = nasize;
  }
  int oldasize = t->sizearray;
  TValue* oldarray = t->array;
  Node* oldnode = t->node;
  int oldcap = t->nodecap;
  TValue* newarray = oldarray;
  if (nasize < oldasize) newarray = nasize ? static_cast<TValue*>(mem_alloc(L, sizeof(TValue) * nasize)) : nullptr;
  Node* newnode = const_cast<Node*>(&g_dummynode);
  if (cap) {
    try {
      newnode = static_cast<Node*>(mem_alloc(L, sizeof(Node) * cap));
    } catch (...) {
      if (newarray != oldarray && newarray) mem_free(L, newarray, sizeof(TValue) * nasize);
      throw;
    }
    for (int i = 0; i < cap; i++) {
      setnilvalue(&newnode[i].key);
      setnilvalue(&newnode[i].val);
    }
  }
  if (newarray != oldarray)
    for (int i = 0; i < nasize; i++) newarray[i] = oldarray[i];
  t->array = newarray;
  t->sizearray = nasize;
  t->node = newnode;
  t->nodecap = cap;
  t->nodeused = 0;
  // Array entries that no longer fit move to the hash part.
  for (int i = nasize; i < oldasize; i++) {
    if (!ttisnil(&oldarray[i])) *tab_setnum(L, t, i + 1) = oldarray[i];
  }
  for (int i = 0; i < oldcap; i++) {
    Node* old = &oldnode[i];
    if (old->key.tt != LUA_TNIL && old->key.tt != LUA_TDEADKEY && !ttisnil(&old->val)) *tab_set(L, t, &old->key) = old->val;
  }
  if (newarray != oldarray && oldarray) mem_free(L, oldarray, sizeof(TValue) * oldasize);
  if (oldcap) mem_free(L, oldnode, sizeof(Node) * oldcap);
  // A large table traversed a part at a time is traversed again from its
  // start: entries may have moved behind the collector's position.
  if (G(L)->travtable == t) G(L)->travpos = 0;
}

static TValue* newkey(lua_State* L, Table* t, const TValue* key) {
  if (t->nodecap == 0 || (t->nodeused + 1) * 4 > t->nodecap * 3) {
    rehash(L, t, key);
    return tab_set(L, t, key);
  }
  return rawinsert(t, key);
}

// Every slot handed out for a store clears the table's record of absent
// metamethods: a field set again after being cleared keeps its key, so the
// record cannot be kept by watching for new keys. Stores that overwrite a
// non-nil value in place need not clear it (the record only covers absent
// fields).
//
// The key may be new, so it passes the write barrier here; callers pass the
// value they store through gc_tabstore.
TValue* tab_set(lua_State* L, Table* t, const TValue* key) {
  t->flags = 0;
  gc_tabstore(L, t, key);
  if (key->tt == LUA_TNUMBER) {
    int k = arrayindex(key->v.n);
    if (k && k <= t->sizearray) return &t->array[k - 1];
  } else if (key->tt == LUA_TSTRING || key->tt == LUA_TWSTRING) {
    return tab_setstr(L, t, tsvalue(key));
  }
  if (t->nodecap) {
    uint32_t mask = (uint32_t)t->nodecap - 1;
    uint32_t i = hashkey(key) & mask;
    Node* tomb = nullptr;
    for (;;) {
      Node* n = &t->node[i];
      if (n->key.tt == LUA_TNIL) break;
      if (samekey(&n->key, key)) return &n->val;
      if (n->key.tt == LUA_TDEADKEY && !tomb) tomb = n;
      i = (i + 1) & mask;
    }
    if (tomb) {
      tomb->key = *key;
      setnilvalue(&tomb->val);
      return &tomb->val;
    }
  }
  return newkey(L, t, key);
}

TValue* tab_setstr(lua_State* L, Table* t, TString* key) {
  t->flags = 0;
  if (isblack(t) && iswhite(key)) {
    TValue k;
    setsvalue(&k, key);
    gc_barriertab(L, t, &k);
  }
  if (t->nodecap) {
    uint32_t mask = (uint32_t)t->nodecap - 1;
    uint32_t i = key->hash & mask;
    Node* tomb = nullptr;
    for (;;) {
      Node* n = &t->node[i];
      if (n->key.v.gc == key && n->key.tt == key->tt) return &n->val;
      if (n->key.tt == LUA_TNIL) break;
      if (n->key.tt == LUA_TDEADKEY && !tomb) tomb = n;
      i = (i + 1) & mask;
    }
    if (tomb) {
      setsvalue(&tomb->key, key);
      setnilvalue(&tomb->val);
      return &tomb->val;
    }
  }
  TValue k;
  setsvalue(&k, key);
  return newkey(L, t, &k);
}

TValue* tab_setnum(lua_State* L, Table* t, int key) {
  if ((unsigned)(key - 1) < (unsigned)t->sizearray) return &t->array[key - 1];
  TValue k;
  setnvalue(&k, key);
  return tab_set(L, t, &k);
}

// Position of a key for traversal: -1 for nil (start), array index, or
// sizearray + node slot.
static int findindex(lua_State* L, Table* t, TValue* key) {
  if (ttisnil(key)) return -1;
  if (key->tt == LUA_TNUMBER) {
    int k = arrayindex(key->v.n);
    if (k && k <= t->sizearray) return k - 1;
  }
  if (t->nodecap) {
    uint32_t mask = (uint32_t)t->nodecap - 1;
    uint32_t i = hashkey(key) & mask;
    for (;;) {
      Node* n = &t->node[i];
      if (n->key.tt == LUA_TNIL) break;
      if (samekey(&n->key, key) ||
          (n->key.tt == LUA_TDEADKEY && iscollectable(key->tt) && n->key.v.gc == key->v.gc))
        return (int)i + t->sizearray;
      i = (i + 1) & mask;
    }
  }
  g_runerror(L, "invalid key to `next'");
}

int tab_next(lua_State* L, Table* t, TValue* key) {
  int i = findindex(L, t, key);
  for (i++; i < t->sizearray; i++) {
    if (!ttisnil(&t->array[i])) {
      setnvalue(key, i + 1);
      key[1] = t->array[i];
      return 1;
    }
  }
  for (i -= t->sizearray; i < t->nodecap; i++) {
    Node* n = &t->node[i];
    if (n->key.tt != LUA_TNIL && n->key.tt != LUA_TDEADKEY && !ttisnil(&n->val)) {
      key[0] = n->key;
      key[1] = n->val;
      return 1;
    }
  }
  return 0;
}

// The count of non-nil elements from 1 up to the first nil: the array part is
// scanned directly, then the hash part key by key.
int tab_getn(Table* t) {
  int n = 0;
  const TValue* a = t->array;
  while (n < t->sizearray && !ttisnil(&a[n])) n++;
  if (n < t->sizearray || t->nodecap == 0) return n;
  while (n < 2147483647 && !ttisnil(hashnum_get(t, n + 1))) n++;
  return n;
}

}  // namespace lkl
