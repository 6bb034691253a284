#pragma once
// Method dispatch from scripts into game objects.
//
// Every method is a script closure over one dispatcher. Upvalue 1 is a full
// userdata holding the member function; upvalue 2 is the method's name. A
// call reads `this` from the object table at position 1, accepts it only
// when it names a live object of the method's class (see LiveObject),
// converts the parameters from position 2 on, calls, and pushes at most one
// result. Without a usable `this` it reports "Missing base object in Lua
// function call" / "Called Function <name>" as a script error, logs
// "Called <dispatcher> without a 'this' object" and dumps the stack; the
// script goes on with no result.
//
// The dispatcher is chosen by the member's shape; each reports its own name:
//   void()                    dispatch_method_np
//   void(P1)                  dispatch_method_1p
//   void(P1, P2)              dispatch_method_P1P2
//   void(P1, P2, P3)          dispatch_method_P1P2P3
//   void(P1, P2, P3, P4)      dispatch_method_P1P2P3P4
//   R()                       dispatch_method_R1
//   R(P1)                     dispatch_method_R1P1
//   R(P1, P2)                 dispatch_method_R1P1P2
//   int(zvLua)                dispatch_method     (the member pushes; returns its count)
//   int(lua_State*)           dispatch_method_LS  (likewise, with the raw state)
//
// Parameter kinds: float/double (number), int32_t/uint32_t (integer rule of
// ToInteger), bool (truth value), std::string (copied; nil gives ""),
// const char* (the script's string, valid during the call), TColor, TVec2,
// TRect (table forms, with their log lines), and pointers to game-object
// classes (GetObjectArg). Results: numbers, bool, std::string, const char*,
// TVec2 (a new table {x, y}).
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "game/adventure/base_obj.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/zv_lua.h"
#include "gfx/geometry.h"
#include "script/lang/lua.h"

// The game object at `position`: a table's `this`, or (with a warning) a
// bare light userdata. Null, with a log line, unless it is a live object of
// class `cls`.
baseObj* GetObjectArg(lua_State* L, int position, const ClassRecord* cls);

// Reports a method call without a usable `this` (see above).
void ReportMissingThis(lua_State* L, const char* dispatcher);

namespace zvdispatch {

template <class T, class = void>
struct Param;

template <>
struct Param<float> {
  static float Get(lua_State* L, int i) { return static_cast<float>(lua_tonumber(L, i)); }
};
template <>
struct Param<double> {
  static double Get(lua_State* L, int i) { return lua_tonumber(L, i); }
};
template <>
struct Param<int32_t> {
  static int32_t Get(lua_State* L, int i) { return ToInteger(L, i); }
};
template <>
struct Param<uint32_t> {
  static uint32_t Get(lua_State* L, int i) { return static_cast<uint32_t>(ToInteger(L, i)); }
};
template <>
struct Param<bool> {
  static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
};
template <>
struct Param<std::string> {
  static std::string Get(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) return std::string();
    return std::string(lua_tostring(L, i), lua_strlen(L, i));
  }
};
template <>
struct Param<const char*> {
  static const char* Get(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) return "";
    return lua_tostring(L, i);
  }
};
template <>
struct Param<TColor> {
  static TColor Get(lua_State* L, int i);
};
template <>
struct Param<TVec2> {
  static TVec2 Get(lua_State* L, int i);
};
template <>
struct Param<TRect> {
  static TRect Get(lua_State* L, int i);
};
template <class T>
struct Param<T*, std::enable_if_t<std::is_base_of_v<baseObj, T>>> {
  static T* Get(lua_State* L, int i) { return static_cast<T*>(GetObjectArg(L, i, &T::kClassRecord)); }
};

inline void PushResult(lua_State* L, bool b) { lua_pushboolean(L, b); }
inline void PushResult(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }
inline void PushResult(lua_State* L, const char* s) { lua_pushstring(L, s); }
void PushResult(lua_State* L, TVec2 p);
void PushResult(lua_State* L, const TColor& c);
template <class T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, int> = 0>
void PushResult(lua_State* L, T n) {
  lua_pushnumber(L, static_cast<lua_Number>(n));
}

template <class R, class... Args>
constexpr const char* DispatcherName() {
  constexpr size_t n = sizeof...(Args);
  if constexpr (std::is_same_v<std::tuple<std::decay_t<Args>...>, std::tuple<zvLua>>) {
    static_assert(std::is_same_v<R, int>, "dispatch_method members return their result count");
    return "dispatch_method";
  } else if constexpr (std::is_same_v<std::tuple<std::decay_t<Args>...>, std::tuple<lua_State*>>) {
    static_assert(std::is_same_v<R, int>, "dispatch_method_LS members return their result count");
    return "dispatch_method_LS";
  } else if constexpr (std::is_void_v<R>) {
    static_assert(n <= 4, "no dispatcher takes more than four parameters");
    if constexpr (n == 0) return "dispatch_method_np";
    if constexpr (n == 1) return "dispatch_method_1p";
    if constexpr (n == 2) return "dispatch_method_P1P2";
    if constexpr (n == 3) return "dispatch_method_P1P2P3";
    return "dispatch_method_P1P2P3P4";
  } else {
    static_assert(n <= 2, "no dispatcher takes more than two parameters with a result");
    if constexpr (n == 0) return "dispatch_method_R1";
    if constexpr (n == 1) return "dispatch_method_R1P1";
    return "dispatch_method_R1P1P2";
  }
}

template <class C, class R, class... Args>
struct MethodTarget {
  R (C::*method)(Args...);
};

template <class R, class... Args, class Fn, size_t... I>
int CallWithParams(lua_State* L, int first, Fn&& fn, std::index_sequence<I...>) {
  if constexpr (std::is_same_v<std::tuple<std::decay_t<Args>...>, std::tuple<zvLua>>) {
    return fn(zvLua(L));
  } else if constexpr (std::is_same_v<std::tuple<std::decay_t<Args>...>, std::tuple<lua_State*>>) {
    return fn(L);
  } else {
    std::tuple<std::decay_t<Args>...> args{Param<std::decay_t<Args>>::Get(L, first + static_cast<int>(I))...};
    if constexpr (std::is_void_v<R>) {
      fn(std::get<I>(args)...);
      return 0;
    } else {
      PushResult(L, fn(std::get<I>(args)...));
      return 1;
    }
  }
}

// The dispatcher of members of shape R (C::*)(Args...).
template <class C, class R, class... Args>
int Dispatch(lua_State* L) {
  MethodTarget<C, R, Args...> target;
  std::memcpy(&target, lua_touserdata(L, lua_upvalueindex(1)), sizeof target);
  void* address = nullptr;
  if (lua_istable(L, 1)) {
    lua_pushstring(L, "this");
    lua_rawget(L, 1);
    if (lua_islightuserdata(L, -1)) address = lua_touserdata(L, -1);
    lua_pop(L, 1);
  }
  baseObj* object = address ? LiveObject(address, &C::kClassRecord) : nullptr;
  if (!object) {
    ReportMissingThis(L, DispatcherName<R, Args...>());
    return 0;
  }
  C* self = static_cast<C*>(object);
  return CallWithParams<R, Args...>(
      L, 2, [self, &target](auto&&... a) -> R { return (self->*target.method)(std::forward<decltype(a)>(a)...); },
      std::index_sequence_for<Args...>{});
}

template <class R, class... Args>
int DispatchFunction(lua_State* L) {
  using Fn = R (*)(Args...);
  Fn fn;
  std::memcpy(&fn, lua_touserdata(L, lua_upvalueindex(1)), sizeof fn);
  return CallWithParams<R, Args...>(L, 1, fn, std::index_sequence_for<Args...>{});
}

}  // namespace zvdispatch

// Adds method `name` to the method table on top of the stack.
template <class C, class R, class... Args>
void RegisterObjectMethod(lua_State* L, const char* name, R (C::*method)(Args...)) {
  zvdispatch::MethodTarget<C, R, Args...> target{method};
  lua_pushstring(L, name);
  void* block = lua_newuserdata(L, sizeof target);
  std::memcpy(block, &target, sizeof target);
  lua_pushstring(L, name);
  lua_pushcclosure(L, &zvdispatch::Dispatch<C, R, Args...>, 2);
  lua_settable(L, -3);
}

// Registers a game-wide global function whose parameters (from position 1)
// and result follow the method kinds.
template <class R, class... Args>
void RegisterGameFunction(lua_State* L, const char* name, R (*fn)(Args...)) {
  lua_pushstring(L, name);
  void* block = lua_newuserdata(L, sizeof fn);
  std::memcpy(block, &fn, sizeof fn);
  lua_pushcclosure(L, &zvdispatch::DispatchFunction<R, Args...>, 1);
  lua_settable(L, LUA_GLOBALSINDEX);
}
