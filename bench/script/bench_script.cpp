// Runs each benchmark program of bench/script in a fresh interpreter state
// with the libraries lkscript opens; print output is discarded.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"

namespace {

// The whole file is read in binary mode into one string. A file that does not open yields an empty
// string, which RunProgram reports as a missing program.
std::string ReadProgram(const std::string& name) {
  std::ifstream in(std::string(LK_BENCH_SCRIPTS) + "/" + name + ".lua", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each iteration times the whole life of an interpreter: creating the state, opening five
// libraries, compiling the source, running it and closing the state. Setup and compilation are
// therefore part of every program's time.
void RunProgram(benchmark::State& state, const char* name) {
  std::string source = ReadProgram(name);
  if (source.empty()) {
    state.SkipWithError("program not found");
    return;
  }
  for (auto _ : state) {
    lua_State* L = lua_open();
    luaopen_base(L);
    luaopen_table(L);
    luaopen_io(L);
    luaopen_string(L);
    luaopen_math(L);
    // Clears whatever the library open calls left on the stack, so the pushes below start from an
    // empty stack.
    lua_settop(L, 0);
    // A captureless lambda converts to a C function. It returns no results, so every print call is
    // discarded.
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    lua_setglobal(L, "print");
    // The "@" prefix makes Lua show the chunk as a file name in error messages, for example
    // "fib.lua:3: ...".
    std::string chunkname = std::string("@") + name + ".lua";
    if (luaL_loadbuffer(L, source.data(), source.size(), chunkname.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      // The error message at the top of the stack becomes the skip reason. The state is closed
      // before returning so it does not leak.
      state.SkipWithError(lua_tostring(L, -1));
      lua_close(L);
      return;
    }
    lua_close(L);
  }
}

// Each capture becomes a case such as "RunProgram/fib" and passes the file's base name.
BENCHMARK_CAPTURE(RunProgram, fib, "fib")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunProgram, loops, "loops")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunProgram, tables, "tables")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunProgram, strings, "strings")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunProgram, methods, "methods")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunProgram, closures, "closures")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunProgram, coroutines, "coroutines")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunProgram, hashtables, "hashtables")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunProgram, arrays, "arrays")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
