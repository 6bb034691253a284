// Math library of Lua 5.0.2 (radians), with "__pow" for the "^" operator on
// numbers written as strings.
#include <cmath>
#include <cstdint>

#include "script/lang/lauxlib.h"
#include "script/lang/lualib.h"

namespace {

// RADIANS_PER_DEGREE is the factor math.rad multiplies by and math.deg divides by, so rad(180)
// gives PI; luaopen_math also stores PI as math.pi.
constexpr double PI = 3.14159265358979323846;
constexpr double RADIANS_PER_DEGREE = PI / 180.0;

// Each of these raises a Lua argument error when argument 1 is not a number, then pushes one
// result; angles are in radians.
int math_abs(lua_State* L) { lua_pushnumber(L, std::fabs(luaL_checknumber(L, 1))); return 1; }
int math_sin(lua_State* L) { lua_pushnumber(L, std::sin(luaL_checknumber(L, 1))); return 1; }
int math_cos(lua_State* L) { lua_pushnumber(L, std::cos(luaL_checknumber(L, 1))); return 1; }
int math_tan(lua_State* L) { lua_pushnumber(L, std::tan(luaL_checknumber(L, 1))); return 1; }
int math_asin(lua_State* L) { lua_pushnumber(L, std::asin(luaL_checknumber(L, 1))); return 1; }
int math_acos(lua_State* L) { lua_pushnumber(L, std::acos(luaL_checknumber(L, 1))); return 1; }
int math_atan(lua_State* L) { lua_pushnumber(L, std::atan(luaL_checknumber(L, 1))); return 1; }
int math_atan2(lua_State* L) {
  lua_pushnumber(L, std::atan2(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
  return 1;
}
int math_ceil(lua_State* L) { lua_pushnumber(L, std::ceil(luaL_checknumber(L, 1))); return 1; }
int math_floor(lua_State* L) { lua_pushnumber(L, std::floor(luaL_checknumber(L, 1))); return 1; }
int math_mod(lua_State* L) {
  lua_Number a = luaL_checknumber(L, 1), b = luaL_checknumber(L, 2);
  // Whole operands: the integer remainder is fmod's result (same sign as the
  // dividend, -0 kept) and much faster.
  if (a > -9e15 && a < 9e15 && b > -9e15 && b < 9e15) {
    // The range test above keeps this conversion defined, and the casts back tell whole values
    // from fractional ones, so 5.5 falls through to fmod.
    int64_t ia = (int64_t)a, ib = (int64_t)b;
    if ((lua_Number)ia == a && (lua_Number)ib == b && ib != 0) {
      // Example: a = -7, b = 3 gives -7 % 3 = -1, the sign of the dividend, as fmod gives; b = 0
      // never reaches here.
      lua_pushnumber(L, std::copysign((lua_Number)(ia % ib), a));
      return 1;
    }
  }
  lua_pushnumber(L, std::fmod(a, b));
  return 1;
}
int math_sqrt(lua_State* L) { lua_pushnumber(L, std::sqrt(luaL_checknumber(L, 1))); return 1; }
int math_pow(lua_State* L) {
  lua_pushnumber(L, std::pow(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
  return 1;
}
int math_log(lua_State* L) { lua_pushnumber(L, std::log(luaL_checknumber(L, 1))); return 1; }
int math_log10(lua_State* L) { lua_pushnumber(L, std::log10(luaL_checknumber(L, 1))); return 1; }
int math_exp(lua_State* L) { lua_pushnumber(L, std::exp(luaL_checknumber(L, 1))); return 1; }
int math_deg(lua_State* L) { lua_pushnumber(L, luaL_checknumber(L, 1) / RADIANS_PER_DEGREE); return 1; }
int math_rad(lua_State* L) { lua_pushnumber(L, luaL_checknumber(L, 1) * RADIANS_PER_DEGREE); return 1; }
int math_frexp(lua_State* L) {
  int e;
  // The mantissa lies in [0.5, 1) and comes back with the power of two as a second result: 8 gives
  // 0.5 and 4.
  lua_pushnumber(L, std::frexp(luaL_checknumber(L, 1), &e));
  lua_pushnumber(L, e);
  return 2;
}
int math_ldexp(lua_State* L) {
  lua_Number e = luaL_checknumber(L, 2);
  // The exponent is clamped before the int conversion so the cast cannot overflow; e = 1e10
  // becomes 100000, which already sends any nonzero finite x to infinity.
  int ie = e > 100000 ? 100000 : e < -100000 ? -100000 : (int)e;
  lua_pushnumber(L, std::ldexp(luaL_checknumber(L, 1), ie));
  return 1;
}

int math_min(lua_State* L) {
  int n = lua_gettop(L);
  // Argument 1 is required, so min() with no arguments raises an error; later values replace the
  // minimum only when strictly smaller, so a NaN after the first is skipped.
  lua_Number dmin = luaL_checknumber(L, 1);
  for (int i = 2; i <= n; i++) {
    lua_Number d = luaL_checknumber(L, i);
    if (d < dmin) dmin = d;
  }
  lua_pushnumber(L, dmin);
  return 1;
}

int math_max(lua_State* L) {
  int n = lua_gettop(L);
  lua_Number dmax = luaL_checknumber(L, 1);
  for (int i = 2; i <= n; i++) {
    lua_Number d = luaL_checknumber(L, i);
    if (d > dmax) dmax = d;
  }
  lua_pushnumber(L, dmax);
  return 1;
}

// A small generator with process-wide state, like the C library's rand().
uint64_t g_seed = 0x2545F4914F6CDD1DULL;

double nextrandom() {
  // Three shift-xor steps advance the state and a multiply scrambles it; the top 53 bits then
  // become a fraction in [0, 1). The state is shared by every Lua state in the process.
  g_seed ^= g_seed >> 12;
  g_seed ^= g_seed << 25;
  g_seed ^= g_seed >> 27;
  uint64_t r = g_seed * 2685821657736338717ULL;
  return (double)(r >> 11) * (1.0 / 9007199254740992.0);
}

int math_random(lua_State* L) {
  lua_Number r = nextrandom();
  switch (lua_gettop(L)) {
    case 0:
      lua_pushnumber(L, r);
      break;
    case 1: {
      int u = luaL_checkint(L, 1);
      luaL_argcheck(L, 1 <= u, 1, "interval is empty");
      // With r in [0, 1), floor(r * u) + 1 lies in 1..u: u = 6, r = 0.5 gives 4.
      lua_pushnumber(L, std::floor(r * u) + 1);
      break;
    }
    case 2: {
      int l = luaL_checkint(L, 1);
      int u = luaL_checkint(L, 2);
      luaL_argcheck(L, l <= u, 2, "interval is empty");
      // The width is computed in lua_Number so u - l + 1 cannot overflow int; l = 3, u = 5, r =
      // 0.9 gives floor(2.7) + 3 = 5.
      lua_pushnumber(L, std::floor(r * ((lua_Number)u - l + 1)) + l);
      break;
    }
    default:
      return luaL_error(L, "wrong number of arguments");
  }
  return 1;
}

int math_randomseed(lua_State* L) {
  // The integer seed is mixed into the whole 64-bit state, so equal seeds replay equal sequences.
  g_seed = (uint64_t)(int64_t)luaL_checkint(L, 1) * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL;
  // A zero state would stay zero under the shift-xor steps and every later draw would be 0, so it
  // is replaced with 1.
  if (g_seed == 0) g_seed = 1;
  return 0;
}

const luaL_reg mathlib[] = {{"abs", math_abs},     {"sin", math_sin},     {"cos", math_cos},
                            {"tan", math_tan},     {"asin", math_asin},   {"acos", math_acos},
                            {"atan", math_atan},   {"atan2", math_atan2}, {"ceil", math_ceil},
                            {"floor", math_floor}, {"mod", math_mod},     {"frexp", math_frexp},
                            {"ldexp", math_ldexp}, {"sqrt", math_sqrt},   {"min", math_min},
                            {"max", math_max},     {"log", math_log},     {"log10", math_log10},
                            {"exp", math_exp},     {"deg", math_deg},     {"pow", math_pow},
                            {"rad", math_rad},     {"random", math_random}, {"randomseed", math_randomseed},
                            {nullptr, nullptr}};

}  // namespace

int luaopen_math(lua_State* L) {
  // luaL_openlib leaves the math table on top, which the pi store at index -3 and the final return
  // rely on.
  luaL_openlib(L, LUA_MATHLIBNAME, mathlib, 0);
  lua_pushliteral(L, "pi");
  lua_pushnumber(L, PI);
  lua_settable(L, -3);
  lua_pushliteral(L, "__pow");
  lua_pushcfunction(L, math_pow);
  lua_settable(L, LUA_GLOBALSINDEX);
  return 1;
}
