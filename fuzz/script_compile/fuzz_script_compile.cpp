// Run: mkdir -p /tmp/compile-corpus && build-fuzz/bin/fuzz_script_compile -max_total_time=600 /tmp/compile-corpus fuzz/script_compile/seeds
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/script_common/fuzz_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] == 0x1b) return 0;  // precompiled chunks: the other target
  lua_State* L = fuzz_script::OpenFuzzState();
  if (luaL_loadbuffer(L, reinterpret_cast<const char*>(data), size, "=fuzz") == 0) {
    // Whatever the compiler produces must pass the checks of the chunk loader.
    std::string chunk;
    if (!lua_dump(L, fuzz_script::AppendChunk, &chunk)) std::abort();
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=dumped") != 0) {
      std::fprintf(stderr, "compiled chunk refused: %s\n", lua_tostring(L, -1));
      std::abort();
    }
    lua_pcall(L, 0, 0, 0);
  }
  lua_close(L);
  return 0;
}
