#include "script/binding.h"

namespace binding {

int RawAdapter(lua_State* L) {
  int (*fn)(lua_State*);
  std::memcpy(&fn, lua_touserdata(L, lua_upvalueindex(1)), sizeof fn);
  return fn(L);
}

void StoreClosure(lua_State* L, const char* name, int tableIndex) {
  // Raw: a metatable on the table (content's strict globals) is not asked.
  lua_pushstring(L, name);
  lua_insert(L, -2);
  lua_rawset(L, tableIndex);
}

}  // namespace binding

void RegisterRaw(lua_State* L, const char* name, int (*fn)(lua_State*), int tableIndex) {
  if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX) tableIndex = lua_gettop(L) + tableIndex + 1;
  binding::PushTarget(L, fn, &binding::RawAdapter);
  binding::StoreClosure(L, name, tableIndex);
}
