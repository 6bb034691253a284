// String library: Lua 5.0.2's functions plus pack, unpack and lualex.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "script/lang/lauxlib.h"
#include "script/lang/lualib.h"
#include "script/lang/state.h"

namespace {

// Turns a Lua position into a 1-based one from the start: with len 5, -1 gives 5 and -2 gives 4,
// and one before the first byte, such as -9, gives 0. Non-negative positions come back unchanged,
// so callers clamp them.
ptrdiff_t posrelat(ptrdiff_t pos, size_t len) {
  if (pos >= 0) return pos;
  if ((size_t)(-pos) > len) return 0;
  return (ptrdiff_t)len + pos + 1;
}

int str_len(lua_State* L) {
  size_t l;
  luaL_checklstring(L, 1, &l);
  lua_pushnumber(L, (lua_Number)l);
  return 1;
}

int str_sub(lua_State* L) {
  size_t l;
  const char* s = luaL_checklstring(L, 1, &l);
  ptrdiff_t start = posrelat((ptrdiff_t)luaL_checknumber(L, 2), l);
  ptrdiff_t end = posrelat((ptrdiff_t)luaL_optnumber(L, 3, -1), l);
  // Out-of-range bounds are clamped, not errors: sub("hello", 2, -2) gives start 2, end 4 and so
  // "ell"; a start past the end gives the empty string.
  if (start < 1) start = 1;
  if (end > (ptrdiff_t)l) end = (ptrdiff_t)l;
  if (start <= end)
    lua_pushlstring(L, s + start - 1, end - start + 1);
  else
    lua_pushliteral(L, "");
  return 1;
}

// Pushes the first argument with every byte mapped through `map`.
int MapBytes(lua_State* L, int (*map)(int)) {
  size_t l;
  const char* s = luaL_checklstring(L, 1, &l);
  std::string r(s, l);
  // Bytes go through unsigned char because the ctype functions are defined only for that range or
  // EOF; the copy keeps the length, so zero bytes survive.
  for (char& c : r) c = (char)map((unsigned char)c);
  lua_pushlstring(L, r.data(), l);
  return 1;
}

int str_lower(lua_State* L) { return MapBytes(L, [](int c) { return std::tolower(c); }); }

int str_upper(lua_State* L) { return MapBytes(L, [](int c) { return std::toupper(c); }); }

int str_rep(lua_State* L) {
  size_t l;
  const char* s = luaL_checklstring(L, 1, &l);
  lua_Number nn = luaL_checknumber(L, 2);
  if (nn <= 0 || l == 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  // The size is checked in lua_Number before the int conversion below, so a huge count is refused
  // rather than wrapped.
  if (nn * (lua_Number)l > 0x7fffffff) return luaL_error(L, "resulting string too large");
  size_t limit = lkl::G(L)->memlimit;
  // A nonzero memlimit in the global state also bounds the result; a zero limit skips this test.
  if (limit && nn * (lua_Number)l > (lua_Number)limit) lkl::mem_error(L);
  // A fractional count is truncated: rep("ab", 2.7) gives "abab".
  int n = (int)nn;
  std::string r;
  r.reserve(l * n);
  while (n-- > 0) r.append(s, l);
  lua_pushlstring(L, r.data(), r.size());
  return 1;
}

int str_byte(lua_State* L) {
  size_t l;
  const char* s = luaL_checklstring(L, 1, &l);
  ptrdiff_t pos = posrelat((ptrdiff_t)luaL_optnumber(L, 2, 1), l);
  // A position outside the string returns no values at all, not nil.
  if (pos <= 0 || (size_t)pos > l) return 0;
  lua_pushnumber(L, (unsigned char)s[pos - 1]);
  return 1;
}

int str_char(lua_State* L) {
  int n = lua_gettop(L);
  std::string r;
  for (int i = 1; i <= n; i++) {
    int c = luaL_checkint(L, i);
    // The round trip through unsigned char accepts only 0..255: 256 becomes 0 and -1 becomes 255,
    // both unequal to c.
    luaL_argcheck(L, (unsigned char)c == c, i, "invalid value");
    r.push_back((char)c);
  }
  lua_pushlstring(L, r.data(), r.size());
  return 1;
}

int writer(lua_State*, const void* b, size_t size, void* B) {
  // lua_dump callback: each chunk is appended to the std::string passed as user data.
  static_cast<std::string*>(B)->append(static_cast<const char*>(b), size);
  return 0;
}

int str_dump(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  // lua_dump works on the value at the stack top, so everything above the function is dropped
  // first.
  lua_settop(L, 1);
  std::string out;
  if (!lua_dump(L, writer, &out)) luaL_error(L, "unable to dump given function");
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

// Pattern matching.

constexpr int MAXCAPTURES = 32;
// Marker values kept in a capture's len; real lengths are never negative, so these tell an open
// capture and a position capture () from finished ones.
constexpr int CAP_UNFINISHED = -1;
constexpr int CAP_POSITION = -2;
constexpr char L_ESC = '%';
constexpr int MAXMATCHDEPTH = 200;

// State of one match call: subject bounds, captures opened so far with level counting them,
// recursion depth and a step counter read by DepthGuard.
struct MatchState {
  const char* src_init;
  const char* src_end;
  lua_State* L;
  int level;
  int depth;
  unsigned steps;
  struct {
    const char* init;
    ptrdiff_t len;
  } capture[MAXCAPTURES];
};

int check_capture(MatchState* ms, int l) {
  // l arrives as the digit character after %, so '1' maps to index 0; it must name a capture that
  // is both opened and closed.
  l -= '1';
  if (l < 0 || l >= ms->level || ms->capture[l].len == CAP_UNFINISHED)
    return luaL_error(ms->L, "invalid capture index");
  return l;
}

int capture_to_close(MatchState* ms) {
  int level = ms->level;
  // Scans from the innermost capture outward for the latest still-open one; a ')' with nothing
  // open raises an error.
  for (level--; level >= 0; level--)
    if (ms->capture[level].len == CAP_UNFINISHED) return level;
  return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the end of the one-character class at p: two bytes for %x, past the closing ']' for a
// set, one byte otherwise.
const char* classEnd(MatchState* ms, const char* p, const char* pend) {
  switch (*p++) {
    case L_ESC:
      if (p >= pend) luaL_error(ms->L, "malformed pattern (ends with `%%')");
      return p + 1;
    case '[':
      if (p < pend && *p == '^') p++;
      // The byte after '[' or '[^' is consumed before testing for ']', so "[]]" is a set holding
      // ']'; an escaped byte is skipped so "%]" does not close the set.
      do {
        if (p >= pend) luaL_error(ms->L, "malformed pattern (missing `]')");
        if (*(p++) == L_ESC && p < pend) p++;
      } while (p >= pend || *p != ']');
      return p + 1;
    default:
      return p;
  }
}

bool match_class(int c, int cl) {
  bool res;
  switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    case 'z': res = (c == 0); break;
    // Any other byte after % matches itself, so %. matches only '.'.
    default: return cl == c;
  }
  // An uppercase class letter is the complement: %D matches every non-digit.
  if (std::isupper(cl)) res = !res;
  return res;
}

// p points at '[' and ec at the closing ']'. A range needs a byte after '-' before ec, so in
// "[a-]" the '-' is literal. When nothing in the set matches, the inverse of sig is returned, so
// "[^...]" accepts bytes outside the set.
bool matchbracketclass(int c, const char* p, const char* ec) {
  bool sig = true;
  if (*(p + 1) == '^') {
    sig = false;
    p++;
  }
  while (++p < ec) {
    if (*p == L_ESC) {
      p++;
      if (match_class(c, (unsigned char)*p)) return sig;
    } else if (*(p + 1) == '-' && (p + 2 < ec)) {
      p += 2;
      if ((unsigned char)*(p - 2) <= c && c <= (unsigned char)*p) return sig;
    } else if ((unsigned char)*p == c) {
      return sig;
    }
  }
  return !sig;
}

bool singlematch(int c, const char* p, const char* ep) {
  switch (*p) {
    case '.': return true;
    case L_ESC: return match_class(c, (unsigned char)*(p + 1));
    // ep is just past ']', so ep - 1 is the closing bracket matchbracketclass expects.
    case '[': return matchbracketclass(c, p, ep - 1);
    default: return (unsigned char)*p == c;
  }
}

const char* match(MatchState* ms, const char* s, const char* p, const char* pend);

// Handles %bxy with p at x: the subject must start with x and the nesting count must return to
// zero at a y; "%b()" on "(a(b))c" consumes "(a(b))". The close byte is tested first, so when x
// equals y the next such byte ends the match.
const char* matchbalance(MatchState* ms, const char* s, const char* p, const char* pend) {
  if (p + 1 >= pend) luaL_error(ms->L, "unbalanced pattern");
  if (s >= ms->src_end || *s != *p) return nullptr;
  int b = *p, e = *(p + 1), cont = 1;
  while (++s < ms->src_end) {
    if (*s == e) {
      if (--cont == 0) return s + 1;
    } else if (*s == b) {
      cont++;
    }
  }
  return nullptr;
}

const char* max_expand(MatchState* ms, const char* s, const char* p, const char* ep, const char* pend) {
  // Greedy: counts the longest run of bytes matching the item, then tries the rest of the pattern
  // from that length down to zero.
  ptrdiff_t i = 0;
  while ((s + i) < ms->src_end && singlematch((unsigned char)*(s + i), p, ep)) i++;
  while (i >= 0) {
    const char* res = match(ms, (s + i), ep + 1, pend);
    if (res) return res;
    i--;
  }
  return nullptr;
}

const char* min_expand(MatchState* ms, const char* s, const char* p, const char* ep, const char* pend) {
  for (;;) {
    // Lazy: tries the rest of the pattern first and takes one more matching byte only when that
    // fails.
    const char* res = match(ms, s, ep + 1, pend);
    if (res != nullptr) return res;
    if (s < ms->src_end && singlematch((unsigned char)*s, p, ep))
      s++;
    else
      return nullptr;
  }
}

const char* start_capture(MatchState* ms, const char* s, const char* p, const char* pend, int what) {
  int level = ms->level;
  if (level >= MAXCAPTURES) luaL_error(ms->L, "too many captures");
  ms->capture[level].init = s;
  ms->capture[level].len = what;
  ms->level = level + 1;
  const char* res = match(ms, s, p, pend);
  // The level is rolled back on failure so later alternatives do not see a capture from a dead
  // branch.
  if (res == nullptr) ms->level--;
  return res;
}

const char* end_capture(MatchState* ms, const char* s, const char* p, const char* pend) {
  int l = capture_to_close(ms);
  ms->capture[l].len = s - ms->capture[l].init;
  const char* res = match(ms, s, p, pend);
  // On failure the capture is reopened so an outer backtrack can close it elsewhere.
  if (res == nullptr) ms->capture[l].len = CAP_UNFINISHED;
  return res;
}

const char* match_capture(MatchState* ms, const char* s, int l) {
  l = check_capture(ms, l);
  size_t len = (size_t)ms->capture[l].len;
  // A back-reference matches the same bytes again: "(%a)%1" matches "xx" but not "xy".
  if ((size_t)(ms->src_end - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0) return s + len;
  return nullptr;
}

// Limits the recursion of the matcher; under a step limit, every 256 match
// attempts also use one step, so that backtracking patterns cannot run away.
struct DepthGuard {
  MatchState* ms;
  explicit DepthGuard(MatchState* m) : ms(m) {
    if (++ms->depth > MAXMATCHDEPTH) luaL_error(ms->L, "pattern too complex");
    if ((++ms->steps & 255) == 0) {
      lkl::global_State* g = lkl::G(ms->L);
      // A negative steplimit disables counting. At zero the post-decrement leaves -1, which would
      // read as disabled, so it is reset to 0 and every later check fails too.
      if (g->steplimit >= 0 && g->steplimit-- == 0) {
        g->steplimit = 0;
        luaL_error(ms->L, "step limit exceeded");
      }
    }
  }
  ~DepthGuard() { ms->depth--; }
};

const char* match(MatchState* ms, const char* s, const char* p, const char* pend) {
  DepthGuard guard(ms);
init:
  // Tail positions jump back to init instead of recursing, so only branches that may backtrack use
  // depth.
  if (p >= pend) return s;
  switch (*p) {
    case '(':
      // () records a position, not text, and matching continues after both parentheses.
      if (p + 1 < pend && *(p + 1) == ')') return start_capture(ms, s, p + 2, pend, CAP_POSITION);
      return start_capture(ms, s, p + 1, pend, CAP_UNFINISHED);
    case ')':
      return end_capture(ms, s, p + 1, pend);
    case L_ESC:
      if (p + 1 < pend) {
        switch (*(p + 1)) {
          case 'b':
            s = matchbalance(ms, s, p + 2, pend);
            if (s == nullptr) return nullptr;
            p += 4;
            goto init;
          case 'f': {
            p += 2;
            if (p >= pend || *p != '[') luaL_error(ms->L, "missing `[' after `%%f' in pattern");
            const char* ep = classEnd(ms, p, pend);
            // Frontier %f[set]: succeeds where the previous byte is outside the set and the
            // current one inside, both subject ends counting as byte 0; %f[%a] at the start of
            // "hi" matches because 0 is not a letter and 'h' is.
            int previous = (s == ms->src_init) ? 0 : (unsigned char)*(s - 1);
            int current = (s < ms->src_end) ? (unsigned char)*s : 0;
            if (matchbracketclass(previous, p, ep - 1) || !matchbracketclass(current, p, ep - 1)) return nullptr;
            p = ep;
            goto init;
          }
          default:
            if (std::isdigit((unsigned char)*(p + 1))) {
              s = match_capture(ms, s, (unsigned char)*(p + 1));
              if (s == nullptr) return nullptr;
              p += 2;
              goto init;
            }
            break;
        }
      }
      break;
    case '$':
      // '$' anchors only as the last pattern byte; anywhere else it falls through as a literal.
      if (p + 1 == pend) return (s == ms->src_end) ? s : nullptr;
      break;
    default:
      break;
  }
  const char* ep = classEnd(ms, p, pend);
  bool m = s < ms->src_end && singlematch((unsigned char)*s, p, ep);
  if (ep < pend) {
    switch (*ep) {
      case '?': {
        if (m) {
          // '?' first tries consuming the byte, then retries the rest of the pattern without it.
          const char* res = match(ms, s + 1, ep + 1, pend);
          if (res != nullptr) return res;
        }
        p = ep + 1;
        goto init;
      }
      case '*':
        return max_expand(ms, s, p, ep, pend);
      case '+':
        // '+' needs one matching byte, then acts like '*' on the rest.
        return m ? max_expand(ms, s + 1, p, ep, pend) : nullptr;
      case '-':
        return min_expand(ms, s, p, ep, pend);
      default:
        break;
    }
  }
  if (!m) return nullptr;
  s++;
  p = ep;
  goto init;
}

void push_onecapture(MatchState* ms, int i, const char* s, const char* e) {
  // With no explicit captures, index 0 stands for the whole match s..e; any other missing index is
  // an error.
  if (i >= ms->level) {
    if (i == 0)
      lua_pushlstring(ms->L, s, e - s);
    else
      luaL_error(ms->L, "invalid capture index");
    return;
  }
  ptrdiff_t l = ms->capture[i].len;
  if (l == CAP_UNFINISHED) luaL_error(ms->L, "unfinished capture");
  if (l == CAP_POSITION)
    lua_pushnumber(ms->L, (lua_Number)(ms->capture[i].init - ms->src_init + 1));
  else
    lua_pushlstring(ms->L, ms->capture[i].init, l);
}

int push_captures(MatchState* ms, const char* s, const char* e) {
  // When s is null, as from find, a pattern without captures pushes nothing, so find returns only
  // its two positions.
  int nlevels = (ms->level == 0 && s) ? 1 : ms->level;
  luaL_checkstack(ms->L, nlevels, "too many captures");
  for (int i = 0; i < nlevels; i++) push_onecapture(ms, i, s, e);
  return nlevels;
}

const char* lmemfind(const char* s1, size_t l1, const char* s2, size_t l2) {
  // An empty needle matches at once. After l2-- the needle's tail length is l2 and l1 counts
  // candidate starts: for "abcabd" and "abd", 4 starts; memchr finds 'a' at 0 and the tail "bc"
  // fails, then 'a' at 3 where "bd" matches.
  if (l2 == 0) return s1;
  if (l2 > l1) return nullptr;
  const char* init;
  l2--;
  l1 = l1 - l2;
  while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr) {
    init++;
    if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
    l1 -= init - s1;
    s1 = init;
  }
  return nullptr;
}

void initms(MatchState* ms, lua_State* L, const char* s, size_t l) {
  ms->L = L;
  ms->src_init = s;
  ms->src_end = s + l;
  ms->level = 0;
  ms->depth = 0;
  ms->steps = 0;
}

int str_find(lua_State* L) {
  size_t l1, l2;
  const char* s = luaL_checklstring(L, 1, &l1);
  const char* p = luaL_checklstring(L, 2, &l2);
  // init becomes a 0-based offset clamped to 0..l1, so a start past the end can still match the
  // empty string at the end.
  ptrdiff_t init = posrelat((ptrdiff_t)luaL_optnumber(L, 3, 1), l1) - 1;
  if (init < 0)
    init = 0;
  else if (init > (ptrdiff_t)l1)
    init = (ptrdiff_t)l1;
  // A true fourth argument, or a pattern with none of these bytes before its first zero byte,
  // takes the plain byte search.
  if (lua_toboolean(L, 4) || std::strpbrk(p, "^$*+?.([%-") == nullptr) {
    const char* s2 = lmemfind(s + init, l1 - init, p, l2);
    if (s2) {
      lua_pushnumber(L, (lua_Number)(s2 - s + 1));
      // find("hello", "ll") returns 3 and 4, 1-based and inclusive.
      lua_pushnumber(L, (lua_Number)(s2 - s + l2));
      return 2;
    }
    lua_pushnil(L);
    return 1;
  }
  MatchState ms;
  bool anchor = (*p == '^');
  if (anchor) p++, l2--;
  const char* s1 = s + init;
  initms(&ms, L, s, l1);
  // An attempt is also made at src_end, so an empty match at the end is found; an anchored pattern
  // gets only one attempt.
  do {
    ms.level = 0;
    const char* e = match(&ms, s1, p, p + l2);
    if (e) {
      lua_pushnumber(L, (lua_Number)(s1 - s + 1));
      lua_pushnumber(L, (lua_Number)(e - s));
      return push_captures(&ms, nullptr, nullptr) + 2;
    }
  } while (s1++ < ms.src_end && !anchor);
  lua_pushnil(L);
  return 1;
}

int gfind_aux(lua_State* L) {
  size_t ls, lp;
  // Upvalues are the subject, the pattern and the 0-based offset where the next search starts,
  // advanced after each match.
  const char* s = lua_tostring(L, lua_upvalueindex(1));
  ls = lua_strlen(L, lua_upvalueindex(1));
  const char* p = lua_tostring(L, lua_upvalueindex(2));
  lp = lua_strlen(L, lua_upvalueindex(2));
  MatchState ms;
  initms(&ms, L, s, ls);
  for (const char* src = s + (size_t)lua_tonumber(L, lua_upvalueindex(3)); src <= ms.src_end; src++) {
    ms.level = 0;
    const char* e = match(&ms, src, p, p + lp);
    if (e != nullptr) {
      lua_Number newstart = (lua_Number)(e - s);
      if (e == src) newstart++;  // empty match: go at least one position
      lua_pushnumber(L, newstart);
      lua_replace(L, lua_upvalueindex(3));
      return push_captures(&ms, src, e);
    }
  }
  // No more matches: returning no values ends a generic for loop.
  return 0;
}

int str_gfind(lua_State* L) {
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  // Extra arguments are dropped so the closure captures exactly subject, pattern and start offset
  // 0.
  lua_settop(L, 2);
  lua_pushnumber(L, 0);
  lua_pushcclosure(L, gfind_aux, 3);
  return 1;
}

void add_s(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
  lua_State* L = ms->L;
  // A string or number replacement is copied with %0 for the whole match and %1..%9 for captures;
  // % before a non-digit emits that byte, so %% gives %, and a trailing lone % is dropped.
  if (lua_isstring(L, 3)) {
    size_t l = lua_strlen(L, 3);
    const char* news = lua_tostring(L, 3);
    for (size_t i = 0; i < l; i++) {
      if (news[i] != L_ESC) {
        luaL_putchar(b, news[i]);
      } else {
        i++;
        if (i >= l || !std::isdigit((unsigned char)news[i])) {
          if (i < l) luaL_putchar(b, news[i]);
        } else {
          int level = news[i] - '1';
          if (level == -1) {
            luaL_addlstring(b, s, e - s);
          } else {
            // With no captures, %1 is allowed and push_onecapture yields the whole match for index
            // 0.
            if (ms->level > 0) check_capture(ms, news[i]);
            push_onecapture(ms, level, s, e);
            luaL_addvalue(b);
          }
        }
      }
    }
  } else {
    lua_pushvalue(L, 3);
    int n = push_captures(ms, s, e);
    lua_call(L, n, 1);
    // A function gets the captures as arguments; a result that is not a string or number adds
    // nothing, so the matched text is removed.
    if (lua_isstring(L, -1))
      luaL_addvalue(b);
    else
      lua_pop(L, 1);
  }
}

int str_gsub(lua_State* L) {
  size_t srcl, lp;
  const char* src = luaL_checklstring(L, 1, &srcl);
  const char* p = luaL_checklstring(L, 2, &lp);
  // The default cap of srcl + 1 allows a match at every position including the end.
  int max_s = luaL_optint(L, 4, (int)srcl + 1);
  bool anchor = (*p == '^');
  if (anchor) p++, lp--;
  luaL_argcheck(L, lua_gettop(L) >= 3 && (lua_isstring(L, 3) || lua_isfunction(L, 3)), 3,
                "string or function expected");
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  MatchState ms;
  initms(&ms, L, src, srcl);
  int n = 0;
  while (n < max_s) {
    ms.level = 0;
    const char* e = match(&ms, src, p, p + lp);
    if (e) {
      n++;
      add_s(&ms, &b, src, e);
    }
    // After a non-empty match the scan jumps past it; otherwise one byte is copied and the scan
    // moves on, so an empty match cannot repeat in place. Example: gsub("abc", "%w", "%0%0") gives
    // "aabbcc" and 3.
    if (e && e > src)
      src = e;
    else if (src < ms.src_end)
      luaL_putchar(&b, *src++);
    else
      break;
    if (anchor) break;
  }
  // The unscanned tail, nonempty when max_s or the anchor stopped the loop, is copied unchanged.
  luaL_addlstring(&b, src, ms.src_end - src);
  luaL_pushresult(&b);
  lua_pushnumber(L, (lua_Number)n);
  return 2;
}

// format

void addquoted(lua_State* L, luaL_Buffer* b, int arg) {
  // Writes one unit as Lua source text: common control bytes, quote and backslash get backslash
  // escapes, printable bytes go as is, and the rest become \x with two hex digits, four for wide
  // units, so byte 1 gives \x01.
  auto esc = [&](unsigned c, bool wide) {
    switch (c) {
      case 7: luaL_addstring(b, "\\a"); return;
      case 8: luaL_addstring(b, "\\b"); return;
      case 9: luaL_addstring(b, "\\t"); return;
      case 10: luaL_addstring(b, "\\n"); return;
      case 11: luaL_addstring(b, "\\v"); return;
      case 12: luaL_addstring(b, "\\f"); return;
      case 13: luaL_addstring(b, "\\r"); return;
      case '"': luaL_addstring(b, "\\\""); return;
      case '\\': luaL_addstring(b, "\\\\"); return;
      default: break;
    }
    if (c < 256 && std::isprint((int)c)) {
      luaL_putchar(b, (char)c);
      return;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, wide ? "\\x%04x" : "\\x%02x", c);
    luaL_addstring(b, buf);
  };
  if (lua_type(L, arg) == LUA_TWSTRING) {
    size_t l = lua_strlen(L, arg);
    const lua_WChar* w = lua_towstring(L, arg);
    luaL_addstring(b, "L\"");
    for (size_t i = 0; i < l; i++) esc(w[i], true);
  } else {
    size_t l;
    const char* s = luaL_checklstring(L, arg, &l);
    luaL_putchar(b, '"');
    for (size_t i = 0; i < l; i++) esc((unsigned char)s[i], false);
  }
  luaL_putchar(b, '"');
}

constexpr const char* FMT_FLAGS = "-+ #0";

const char* scanformat(lua_State* L, const char* strfrmt, char* form, int* hasprecision) {
  const char* p = strfrmt;
  while (*p && std::strchr(FMT_FLAGS, *p)) p++;
  // At most five flag bytes pass, then up to two width digits and an optional '.' with up to two
  // precision digits; a third digit is an error. So form holds at most 13 bytes with '%', the
  // conversion byte and the terminator.
  if ((size_t)(p - strfrmt) >= std::strlen(FMT_FLAGS) + 1) luaL_error(L, "invalid format (repeated flags)");
  if (std::isdigit((unsigned char)*p)) p++;
  if (std::isdigit((unsigned char)*p)) p++;
  if (*p == '.') {
    p++;
    *hasprecision = 1;
    if (std::isdigit((unsigned char)*p)) p++;
    if (std::isdigit((unsigned char)*p)) p++;
  }
  if (std::isdigit((unsigned char)*p)) luaL_error(L, "invalid format (width or precision too long)");
  form[0] = '%';
  // Copies the spec through the conversion byte at p, so "5.2f" becomes "%5.2f".
  std::memcpy(form + 1, strfrmt, p - strfrmt + 1);
  form[p - strfrmt + 2] = 0;
  return p;
}

int str_format(lua_State* L) {
  int arg = 1;
  size_t sfl;
  const char* strfrmt = luaL_checklstring(L, arg, &sfl);
  const char* strfrmt_end = strfrmt + sfl;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  while (strfrmt < strfrmt_end) {
    if (*strfrmt != '%') {
      luaL_putchar(&b, *strfrmt++);
    } else if (*++strfrmt == '%') {
      luaL_putchar(&b, *strfrmt++);
    } else {
      char form[32];
      char buff[512];
      int hasprecision = 0;
      if (std::isdigit((unsigned char)*strfrmt) && *(strfrmt + 1) == '$')
        return luaL_error(L, "obsolete option (d$) to `format'");
      arg++;
      strfrmt = scanformat(L, strfrmt, form, &hasprecision);
      switch (*strfrmt++) {
        case 'c':
          std::snprintf(buff, sizeof buff, form, luaL_checkint(L, arg));
          break;
        case 'd':
        case 'i': {
          // Integer conversions print through a long.
          std::string f(form);
          // The length modifier l goes before the conversion byte, "%5d" becoming "%5ld"; numbers
          // outside about plus or minus 9.2e18 print as 0 so the cast stays in range.
          f.insert(f.size() - 1, "l");
          lua_Number n = luaL_checknumber(L, arg);
          long v = (n >= -9.2e18 && n <= 9.2e18) ? (long)n : 0;
          std::snprintf(buff, sizeof buff, f.c_str(), v);
          break;
        }
        case 'o':
        case 'u':
        case 'x':
        case 'X': {
          std::string f(form);
          f.insert(f.size() - 1, "l");
          lua_Number n = luaL_checknumber(L, arg);
          // Negative values go through long, so the unsigned conversion wraps them: -1 prints as
          // the largest unsigned long.
          unsigned long v = (n >= -9.2e18 && n <= 1.8e19) ? (n < 0 ? (unsigned long)(long)n : (unsigned long)n) : 0;
          std::snprintf(buff, sizeof buff, f.c_str(), v);
          break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G':
          std::snprintf(buff, sizeof buff, form, (double)luaL_checknumber(L, arg));
          break;
        case 'q':
          // addquoted writes straight into the buffer, so continue skips the copy from buff.
          addquoted(L, &b, arg);
          continue;
        case 's': {
          size_t l;
          const char* s = luaL_checklstring(L, arg, &l);
          // Strings of 100 or more bytes without precision are added whole, bypassing the 512-byte
          // buff and keeping zero bytes; shorter ones go through snprintf for width and flags.
          if (!hasprecision && l >= 100) {
            lua_pushvalue(L, arg);
            luaL_addvalue(&b);
            continue;
          }
          std::snprintf(buff, sizeof buff, form, s);
          break;
        }
        default:
          return luaL_error(L, "invalid option to `format'");
      }
      luaL_addlstring(&b, buff, std::strlen(buff));
    }
  }
  luaL_pushresult(&b);
  return 1;
}

// lualex(s, wide): resolves the escapes of a string literal.
int str_lualex(lua_State* L) {
  size_t l;
  const char* s = luaL_checklstring(L, 1, &l);
  bool wide = luaL_checknumber(L, 2) != 0;
  std::string out;
  // Emits one unit: a byte, or in wide mode two bytes low byte first, the same layout as the
  // input.
  auto put = [&](unsigned v) {
    if (wide) {
      out.push_back((char)(v & 0xff));
      out.push_back((char)((v >> 8) & 0xff));
    } else {
      out.push_back((char)v);
    }
  };
  auto hexv = [](unsigned c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // In wide mode the text is wide-string bytes: two bytes per unit, low
  // byte first (a last odd byte is a unit by itself).
  std::vector<unsigned> units;
  if (wide) {
    units.reserve(l / 2 + 1);
    for (size_t i = 0; i < l; i += 2)
      units.push_back((unsigned char)s[i] | (i + 1 < l ? (unsigned)(unsigned char)s[i + 1] << 8 : 0u));
  } else {
    units.assign((const unsigned char*)s, (const unsigned char*)s + l);
  }
  const size_t n = units.size();
  auto isdigit = [](unsigned c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < n; i++) {
    unsigned c = units[i];
    // A backslash as the last unit is copied as is.
    if (c != '\\' || i + 1 >= n) {
      put(c);
      continue;
    }
    c = units[++i];
    switch (c) {
      case 'a': put('\a'); break;
      case 'b': put('\b'); break;
      case 'f': put('\f'); break;
      case 'n': put('\n'); break;
      case 'r': put('\r'); break;
      case 't': put('\t'); break;
      case 'v': put('\v'); break;
      case 'x': {
        int maxd = wide ? 4 : 2, nd = 0;
        unsigned v = 0;
        // \x takes up to two hex digits, four in wide mode; with none, the x itself is emitted.
        while (nd < maxd && i + 1 < n && hexv(units[i + 1]) >= 0) {
          v = v * 16 + (unsigned)hexv(units[++i]);
          nd++;
        }
        put(nd ? v : 'x');
        break;
      }
      default:
        if (isdigit(c)) {
          unsigned v = c - '0';
          // Up to three decimal digits are read and only the low byte kept: \300 gives 300 & 0xff
          // = 44.
          for (int nd = 1; nd < 3 && i + 1 < n && isdigit(units[i + 1]); nd++) v = v * 10 + (units[++i] - '0');
          put(v & 0xff);
        } else {
          put(c);
        }
    }
  }
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

// pack / unpack

struct PackState {
  bool little = true;
};

void putint(std::string& out, uint64_t v, int size, bool little) {
  for (int i = 0; i < size; i++) {
    // Writes the low size bytes of v in the chosen order: 0x1234 with size 2 gives 34 12
    // little-endian, 12 34 big-endian.
    int shift = little ? i : size - 1 - i;
    out.push_back((char)((v >> (8 * shift)) & 0xff));
  }
}

uint64_t getint(const unsigned char* p, int size, bool little) {
  uint64_t v = 0;
  for (int i = 0; i < size; i++) {
    int shift = little ? i : size - 1 - i;
    v |= (uint64_t)p[i] << (8 * shift);
  }
  return v;
}

int64_t toint64(lua_Number n) {
  // NaN becomes 0 and values beyond about plus or minus 9.2e18 saturate, so the cast below stays
  // in range.
  if (n != n) return 0;
  if (n >= 9.2e18) return INT64_MAX;
  if (n <= -9.2e18) return INT64_MIN;
  return (int64_t)n;
}

int readcount(const char*& f) {
  int n = 0;
  bool any = false;
  while (std::isdigit((unsigned char)*f)) {
    if (n < 1000000) n = n * 10 + (*f - '0');
    f++;
    any = true;
  }
  // A missing or zero count means 1; digits stop adding once n reaches 1000000.
  if (!any || n == 0) return 1;
  return n;
}

[[noreturn]] void badcode(lua_State* L, int arg, char c) {
  char msg[32];
  std::snprintf(msg, sizeof msg, "bad code `%c'", c);
  luaL_argerror(L, arg, msg);
  throw 0;  // not reached
}

int str_pack(lua_State* L) {
  const char* f = luaL_checkstring(L, 1);
  int arg = 2;
  bool little = true;
  std::string out;
  size_t fieldstart = 0;
  int fieldsize = -1;
  char filler = 0;
  while (*f) {
    char c = *f++;
    if (c == ' ' || c == ',') continue;
    if (c == '<' || c == '=') {
      little = true;
      continue;
    }
    if (c == '>') {
      little = false;
      continue;
    }
    if (c == '@') {
      // @n[:c] opens a field of n bytes padded with c, 0 by default; the previous field is padded
      // here and the last after the loop, and longer content is left as is. Example: "@4:x b" with
      // 1 packs 01 then three 'x' bytes.
      if (fieldsize >= 0) {
        while (out.size() - fieldstart < (size_t)fieldsize) out.push_back(filler);
      }
      int n = 0;
      while (std::isdigit((unsigned char)*f)) n = n * 10 + (*f++ - '0');
      filler = 0;
      if (*f == ':') {
        f++;
        filler = *f ? *f++ : 0;
      }
      fieldstart = out.size();
      fieldsize = n;
      continue;
    }
    bool wide = false;
    if (c == 'w') {
      wide = true;
      // w marks a string code whose value is a wstring, stored as two bytes per unit.
      c = *f ? *f++ : 0;
      if (!std::strchr("Azp Pa", c) || c == ' ') badcode(L, 1, c ? c : 'w');
    }
    int count = readcount(f);
    for (int k = 0; k < count; k++) {
      switch (c) {
        case 'b':
        case 'c':
          putint(out, (uint64_t)toint64(luaL_checknumber(L, arg++)), 1, little);
          break;
        case 'h':
        case 'H':
          putint(out, (uint64_t)toint64(luaL_checknumber(L, arg++)), 2, little);
          break;
        case 'i':
        case 'l':
        case 'I':
        case 'L':
          putint(out, (uint64_t)toint64(luaL_checknumber(L, arg++)) & 0xffffffffu, 4, little);
          break;
        case 'f': {
          float v = (float)luaL_checknumber(L, arg++);
          uint32_t u;
          std::memcpy(&u, &v, 4);
          putint(out, u, 4, little);
          break;
        }
        case 'd':
        case 'n': {
          double v = luaL_checknumber(L, arg++);
          uint64_t u;
          std::memcpy(&u, &v, 8);
          putint(out, u, 8, little);
          break;
        }
        case 'B':
          if (lua_type(L, arg) != LUA_TBOOLEAN) luaL_argerror(L, arg, "expected a boolean");
          out.push_back(lua_toboolean(L, arg++) ? 1 : 0);
          break;
        case 'A':
        case 'z':
        case 'p':
        case 'P':
        case 'a': {
          size_t len;
          std::string bytes;
          if (wide) {
            const lua_WChar* w = lua_type(L, arg) == LUA_TWSTRING ? lua_towstring(L, arg) : nullptr;
            if (!w) luaL_typerror(L, arg, "wstring");
            len = lua_strlen(L, arg);
            for (size_t j = 0; j < len; j++) putint(bytes, w[j], 2, little);
          } else {
            const char* s = luaL_checklstring(L, arg, &len);
            bytes.assign(s, len);
          }
          // The length must fit its prefix, or the record could not be read back.
          if ((c == 'p' && len > 0xff) || (c == 'P' && len > 0xffff) || (c == 'a' && len > 0xffffffffu))
            luaL_argerror(L, arg, "string too long for its length prefix");
          arg++;
          // p, P and a put a 1-, 2- or 4-byte length, in units for wide strings, before the bytes;
          // z adds a zero unit after them and A adds nothing.
          if (c == 'p') putint(out, len, 1, little);
          if (c == 'P') putint(out, len, 2, little);
          if (c == 'a') putint(out, len, 4, little);
          out += bytes;
          if (c == 'z') putint(out, 0, wide ? 2 : 1, little);
          break;
        }
        default:
          badcode(L, 1, c);
      }
    }
  }
  if (fieldsize >= 0) {
    while (out.size() - fieldstart < (size_t)fieldsize) out.push_back(filler);
  }
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

int str_unpack(lua_State* L) {
  size_t len;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &len));
  const char* f = luaL_checkstring(L, 2);
  // The start position as the other string functions read positions: a
  // negative one counts from the end, and positions before the first byte
  // mean the first.
  ptrdiff_t init = posrelat((ptrdiff_t)luaL_optnumber(L, 3, 1), len);
  if (init < 1) init = 1;
  size_t pos = (size_t)init - 1;
  bool little = true;
  int nres = 0;
  lua_pushnil(L);  // position, filled in at the end
  int posindex = lua_gettop(L);
  // Tests that n bytes remain; the pos <= len part keeps len - pos from wrapping.
  auto need = [&](size_t n) { return pos <= len && len - pos >= n; };
  while (*f) {
    char c = *f++;
    if (c == ' ' || c == ',') continue;
    if (c == '<' || c == '=') {
      little = true;
      continue;
    }
    if (c == '>') {
      little = false;
      continue;
    }
    bool wide = false;
    if (c == 'w') {
      wide = true;
      c = *f ? *f++ : 0;
      if (!c || !std::strchr("AzpPa", c)) badcode(L, 2, c ? c : 'w');
    }
    int count = readcount(f);
    if (c == 'A') {
      // For A the count is a length in bytes, or units when wide, not a repeat: "A3" reads three
      // bytes as one string.
      size_t n = (size_t)count * (wide ? 2 : 1);
      if (!need(n)) goto done;
      luaL_checkstack(L, 1, "too many results");
      if (wide) {
        std::u16string w(count, 0);
        for (int j = 0; j < count; j++) w[j] = (char16_t)getint(s + pos + 2 * j, 2, little);
        lua_pushwstring(L, reinterpret_cast<const lua_WChar*>(w.data()), count);
      } else {
        lua_pushlstring(L, reinterpret_cast<const char*>(s + pos), n);
      }
      pos += n;
      nres++;
      continue;
    }
    for (int k = 0; k < count; k++) {
      luaL_checkstack(L, 1, "too many results");
      switch (c) {
        case 'b':
          // Running out of data is not an error: done returns what was read so far.
          if (!need(1)) goto done;
          lua_pushnumber(L, (int8_t)s[pos]);
          pos += 1;
          break;
        case 'c':
          if (!need(1)) goto done;
          lua_pushnumber(L, (int8_t)s[pos]);
          pos += 1;
          break;
        case 'h':
          if (!need(2)) goto done;
          lua_pushnumber(L, (int16_t)getint(s + pos, 2, little));
          pos += 2;
          break;
        case 'H':
          if (!need(2)) goto done;
          lua_pushnumber(L, (uint16_t)getint(s + pos, 2, little));
          pos += 2;
          break;
        case 'i':
        case 'l':
          if (!need(4)) goto done;
          lua_pushnumber(L, (int32_t)getint(s + pos, 4, little));
          pos += 4;
          break;
        case 'I':
        case 'L':
          if (!need(4)) goto done;
          lua_pushnumber(L, (uint32_t)getint(s + pos, 4, little));
          pos += 4;
          break;
        case 'f': {
          if (!need(4)) goto done;
          uint32_t u = (uint32_t)getint(s + pos, 4, little);
          float v;
          std::memcpy(&v, &u, 4);
          lua_pushnumber(L, v);
          pos += 4;
          break;
        }
        case 'd':
        case 'n': {
          if (!need(8)) goto done;
          uint64_t u = getint(s + pos, 8, little);
          double v;
          std::memcpy(&v, &u, 8);
          lua_pushnumber(L, v);
          pos += 8;
          break;
        }
        case 'B':
          if (!need(1)) goto done;
          lua_pushboolean(L, s[pos] != 0);
          pos += 1;
          break;
        case 'z':
        case 'p':
        case 'P':
        case 'a': {
          size_t n = 0, unit = wide ? 2 : 1;
          if (c == 'z') {
            // z scans unit by unit for a zero terminator, which is consumed but not returned; with
            // none before the end, reading stops.
            size_t q = pos;
            while (need(q - pos + unit) && getint(s + q, (int)unit, little) != 0) q += unit;
            if (!need(q - pos + unit)) goto done;
            n = (q - pos) / unit;
          } else {
            int lsize = c == 'p' ? 1 : c == 'P' ? 2 : 4;
            if (!need(lsize)) goto done;
            n = (size_t)getint(s + pos, lsize, little);
            pos += lsize;
          }
          // n > len rejects lengths that cannot fit before n * unit is formed, so the product
          // cannot wrap.
          if (n > len || !need(n * unit)) goto done;
          if (wide) {
            std::u16string w(n, 0);
            for (size_t j = 0; j < n; j++) w[j] = (char16_t)getint(s + pos + 2 * j, 2, little);
            lua_pushwstring(L, reinterpret_cast<const lua_WChar*>(w.data()), n);
          } else {
            lua_pushlstring(L, reinterpret_cast<const char*>(s + pos), n);
          }
          pos += n * unit;
          if (c == 'z') pos += unit;
          break;
        }
        default:
          badcode(L, 2, c);
      }
      nres++;
    }
  }
done:
  // The first result is the 1-based position of the first unread byte: unpack("<H", "\1\2")
  // returns 3 and 513.
  lua_pushnumber(L, (lua_Number)(pos + 1));
  lua_replace(L, posindex);
  return nres + 1;
}

const luaL_reg strlib[] = {{"len", str_len},       {"sub", str_sub},         {"lower", str_lower},
                           {"upper", str_upper},   {"char", str_char},       {"rep", str_rep},
                           {"byte", str_byte},     {"format", str_format},   {"dump", str_dump},
                           {"find", str_find},     {"gfind", str_gfind},     {"gsub", str_gsub},
                           {"lualex", str_lualex}, {"pack", str_pack},       {"unpack", str_unpack},
                           {nullptr, nullptr}};

}  // namespace

int luaopen_string(lua_State* L) {
  luaL_openlib(L, LUA_STRLIBNAME, strlib, 0);
  // Strings find their methods in the string table: s:upper().
  lua_pushvalue(L, -1);
  lua_setdefaultmetatable(L, LUA_TSTRING);
  // The string table is also kept in the registry under "_string" and left on the stack as the
  // single result.
  lua_pushliteral(L, "_string");
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return 1;
}
