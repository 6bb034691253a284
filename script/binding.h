#pragma once
// Exposing native functions to scripts. Each function becomes a native
// closure with one upvalue, a full userdata holding what to call (a function
// pointer, or an object pointer with a member-function pointer). The closure's
// code is an adapter chosen by the target's signature: one adapter per
// signature, shared by every function of that signature. Adapters read script
// arguments from stack index 1 on and push the result.
//
//   string        <- the argument as a string (numbers convert, others "")
//   int, unsigned, float, double <- the argument as a number (integers truncate;
//                   NaN is 0 and values beyond the type's range clamp to it)
//   bool          <- the argument's truth value
//   std::unique_ptr<TLuaTable> <- a new handle to a table argument (null otherwise)
//   void result   -> nothing
//
// The raw form passes the state to a `int fn(lua_State*)` target, which reads
// and pushes values itself and returns the number of results; it is for
// variadic functions and functions that yield.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "script/lang/lua.h"
#include "script/lua_handles.h"
#include "script/script_number.h"

namespace binding {

template <class T, class = void>
struct Arg;

template <>
struct Arg<std::string> {
  static std::string Get(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) return std::string();
    return std::string(lua_tostring(L, i), lua_strlen(L, i));
  }
};
template <>
struct Arg<const std::string&> : Arg<std::string> {};
template <>
struct Arg<bool> {
  static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
};
template <class T>
struct Arg<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static T Get(lua_State* L, int i) { return ScriptNumberTo<T>(lua_tonumber(L, i)); }
};
template <>
struct Arg<std::unique_ptr<TLuaTable>> {
  static std::unique_ptr<TLuaTable> Get(lua_State* L, int i) {
    if (!lua_istable(L, i)) return nullptr;
    lua_pushvalue(L, i);
    return std::make_unique<TLuaTable>(L);
  }
};

inline void PushResult(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }
inline void PushResult(lua_State* L, const char* s) { lua_pushstring(L, s); }
inline void PushResult(lua_State* L, bool b) { lua_pushboolean(L, b); }
template <class T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, int> = 0>
void PushResult(lua_State* L, T n) {
  lua_pushnumber(L, static_cast<lua_Number>(n));
}

template <class R, class... Args>
struct Invoker {
  template <class Fn, size_t... I>
  static int Call(lua_State* L, Fn& fn, std::index_sequence<I...>) {
    std::tuple<std::decay_t<Args>...> args{Arg<std::decay_t<Args>>::Get(L, static_cast<int>(I) + 1)...};
    if constexpr (std::is_void_v<R>) {
      fn(std::move(std::get<I>(args))...);
      return 0;
    } else {
      PushResult(L, fn(std::move(std::get<I>(args))...));
      return 1;
    }
  }
};

// Adapter for plain functions of one signature.
template <class R, class... Args>
int FunctionAdapter(lua_State* L) {
  using Fn = R (*)(Args...);
  Fn fn;
  std::memcpy(&fn, lua_touserdata(L, lua_upvalueindex(1)), sizeof fn);
  return Invoker<R, Args...>::Call(L, fn, std::index_sequence_for<Args...>{});
}

template <class C, class R, class... Args>
struct MemberTarget {
  C* object;
  R (C::*method)(Args...);
};

// Adapter for member functions of one signature.
template <class C, class R, class... Args>
int MemberAdapter(lua_State* L) {
  MemberTarget<C, R, Args...> target;
  std::memcpy(&target, lua_touserdata(L, lua_upvalueindex(1)), sizeof target);
  auto call = [&target](auto&&... a) -> R { return (target.object->*target.method)(std::forward<decltype(a)>(a)...); };
  return Invoker<R, Args...>::Call(L, call, std::index_sequence_for<Args...>{});
}

int RawAdapter(lua_State* L);

// Stores the closure under `name` in the table at `tableIndex` (the globals
// by default). The closure is on top of the stack.
void StoreClosure(lua_State* L, const char* name, int tableIndex);

template <class T>
void PushTarget(lua_State* L, const T& target, lua_CFunction adapter) {
  void* block = lua_newuserdata(L, sizeof(T));
  std::memcpy(block, &target, sizeof(T));
  lua_pushcclosure(L, adapter, 1);
}

}  // namespace binding

template <class R, class... Args>
void RegisterFunction(lua_State* L, const char* name, R (*fn)(Args...), int tableIndex = LUA_GLOBALSINDEX) {
  if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX) tableIndex = lua_gettop(L) + tableIndex + 1;
  binding::PushTarget(L, fn, &binding::FunctionAdapter<R, Args...>);
  binding::StoreClosure(L, name, tableIndex);
}

template <class C, class R, class... Args>
void RegisterMethod(lua_State* L, const char* name, C* object, R (C::*method)(Args...),
                    int tableIndex = LUA_GLOBALSINDEX) {
  if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX) tableIndex = lua_gettop(L) + tableIndex + 1;
  binding::MemberTarget<C, R, Args...> target{object, method};
  binding::PushTarget(L, target, &binding::MemberAdapter<C, R, Args...>);
  binding::StoreClosure(L, name, tableIndex);
}

// The raw form: `fn` reads its arguments and pushes its results itself.
void RegisterRaw(lua_State* L, const char* name, int (*fn)(lua_State*), int tableIndex = LUA_GLOBALSINDEX);
