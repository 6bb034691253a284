#pragma once
// What the script fuzzers share: a state with the standard libraries, a
// quiet "print" and limits on memory and steps, and a chunk writer that
// appends to a std::string.
#include <string>

#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"

namespace fuzz_script {

inline lua_State* OpenFuzzState() {
  lua_State* L = lua_open();
  lua_setlimits(L, 32u << 20, 20000);
  luaopen_base(L);
  luaopen_table(L);
  luaopen_string(L);
  luaopen_math(L);
  lua_settop(L, 0);
  lua_pushcfunction(L, [](lua_State*) { return 0; });  // keep the output quiet
  lua_setglobal(L, "print");
  return L;
}

// A lua_dump writer into the std::string passed as `data`.
inline int AppendChunk(lua_State*, const void* p, size_t size, void* data) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(p), size);
  return 0;
}

}  // namespace fuzz_script
