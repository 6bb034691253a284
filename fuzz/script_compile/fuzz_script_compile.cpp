// Run: mkdir -p /tmp/compile-corpus && build-fuzz/bin/fuzz_script_compile -max_total_time=600 /tmp/compile-corpus fuzz/script_compile/seeds
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"

namespace {

int append(lua_State*, const void* p, size_t size, void* data) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(p), size);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] == 0x1b) return 0;  // precompiled chunks: the other target
  lua_State* L = lua_open();
  lua_setlimits(L, 32u << 20, 20000);
  luaopen_base(L);
  luaopen_table(L);
  luaopen_string(L);
  luaopen_math(L);
  lua_settop(L, 0);
  lua_pushcfunction(L, [](lua_State*) { return 0; });  // keep the output quiet
  lua_setglobal(L, "print");
  if (luaL_loadbuffer(L, reinterpret_cast<const char*>(data), size, "=fuzz") == 0) {
    // Whatever the compiler produces must pass the checks of the chunk loader.
    std::string chunk;
    if (!lua_dump(L, append, &chunk)) std::abort();
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=dumped") != 0) {
      std::fprintf(stderr, "compiled chunk refused: %s\n", lua_tostring(L, -1));
      std::abort();
    }
    lua_pcall(L, 0, 0, 0);
  }
  lua_close(L);
  return 0;
}
