// Run: mkdir -p /tmp/chunk-corpus && build-fuzz/bin/fuzz_script_chunk -max_total_time=600 /tmp/chunk-corpus fuzz/script_chunk/seeds
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/script_common/fuzz_state.h"

namespace {

// The fixed header of this build's chunks (signature, version, sizes and the
// test number), taken from a real dump.
const std::string& Header() {
  static const std::string header = [] {
    lua_State* L = lua_open();
    std::string out;
    luaL_loadbuffer(L, "return 1", 8, "=h");
    lua_dump(L, fuzz_script::AppendChunk, &out);
    lua_close(L);
    return out.substr(0, 22);
  }();
  return header;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string chunk(reinterpret_cast<const char*>(data), size);
  if (size < 4 || std::memcmp(data, LUA_SIGNATURE, 4) != 0) chunk = Header() + chunk;
  lua_State* L = fuzz_script::OpenFuzzState();
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=fuzz") == 0) {
    lua_pcall(L, 0, 0, 0);
  }
  lua_close(L);
  return 0;
}
