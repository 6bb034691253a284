// Precompiled chunks: dumping, loading without parsing, and refusing damaged
// or hostile chunks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "script/lang/lauxlib.h"
#include "script_env.h"

namespace {

// Chunk writer for lua_dump: appends every block to the string passed as data and returns 0 to
// keep going.
int Append(lua_State*, const void* p, size_t size, void* data) {
  static_cast<std::string*>(data)->append(static_cast<const char*>(p), size);
  return 0;
}

// Compiles the source under the name chunk.lua and returns its dump; lua_dump gives 1 for a script
// function, and the function is popped so the stack is unchanged.
std::string Compile(lua_State* L, const std::string& source) {
  EXPECT_EQ(0, luaL_loadbuffer(L, source.data(), source.size(), "@chunk.lua"));
  std::string out;
  EXPECT_EQ(1, lua_dump(L, Append, &out));
  lua_pop(L, 1);
  return out;
}

// Uses closures made in a loop, a wide literal, string.gfind, and the & and << operators, so a
// dump must carry all of them. Its first line prints 3628800, 6, the wide text, abc, 2 and 16.
const char* kProgram = R"(
local function fact(n) if n <= 1 then return 1 end return n * fact(n - 1) end
local t = {}
for i = 1, 5 do t[i] = function() return i * 2 end end
local s = L"wide" .. 1
local parts = {}
for w in string.gfind("a b c", "%a") do table.insert(parts, w) end
print(fact(10), t[3](), tostring(s), table.concat(parts), 6 & 3, 1 << 4)
print(pcall(function() error("where") end))
)";

TEST(Chunks, RoundTripGivesTheSameOutput) {
  ScriptEnv fromSource, fromChunk;
  ASSERT_TRUE(fromSource.Run(kProgram, "@chunk.lua")) << fromSource.error();
  std::string chunk = Compile(fromChunk.L(), kProgram);
  ASSERT_EQ(0, std::memcmp(chunk.data(), "\033Lua\x50", 5));
  ASSERT_TRUE(fromChunk.Run(chunk, "=ignored")) << fromChunk.error();
  EXPECT_EQ(fromSource.output(), fromChunk.output());
  EXPECT_NE(std::string::npos, fromChunk.output().find("chunk.lua:9: where"));
  // Dumping the loaded chunk again gives the same bytes.
  lua_State* L = fromChunk.L();
  // Reloading and dumping again must reproduce the chunk byte for byte.
  ASSERT_EQ(0, luaL_loadbuffer(L, chunk.data(), chunk.size(), "=again"));
  std::string again;
  ASSERT_EQ(1, lua_dump(L, Append, &again));
  EXPECT_EQ(chunk, again);
  lua_pop(L, 1);
}

TEST(Chunks, StringDumpLoadsWithoutParsing) {
  ScriptEnv env;
  ASSERT_TRUE(env.Run(R"(
    local f = function(a, b) return a .. "+" .. b end
    local bytes = string.dump(f)
    print(string.sub(bytes, 2, 4), string.byte(bytes, 5))
    local g = loadstring(bytes)
    print(g("x", "y"))
    print(pcall(string.dump, print))
    local up = 1
    local h = loadstring(string.dump(function() up = (up or 0) + 1; return up end))
    print(h(), h(), up)
    local e = loadstring(string.dump(function() return L"", "" end))
    local w, s = e()
    print(type(w), string.len(tostring(w)), s == "")
  )")) << env.error();
  // The reloaded copy of the closure does not share the local up, so h() gives 1, then 2, while up
  // stays 1; dumping a native function such as print fails inside pcall.
  EXPECT_EQ("Lua\t80\nx+y\nfalse\tunable to dump given function\n1\t2\t1\nwstring\t0\ttrue\n", env.output());
}

// A chunk for "return 42, 'ok'" with `int` and `size_t` of the given sizes.
std::string HandMadeChunk(int intsize, int sizetsize) {
  // Bytes 6 and 7 of the header are the sizes of int and size_t, which every later count and
  // string length follows.
  std::string c = "\033Lua\x50\x01";
  c += (char)intsize;
  c += (char)sizetsize;
  c += "\x04\x06\x08\x09\x09\x08";
  // Writes v in n bytes, low byte first.
  auto num = [&](uint64_t v, int n) {
    for (int i = 0; i < n; i++) c += (char)(v >> (8 * i));
  };
  auto dbl = [&](double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    num(bits, 8);
  };
  auto str = [&](const char* s) {
    // String lengths include the terminating zero, and the zero itself is written too.
    num(std::strlen(s) + 1, sizetsize);
    c.append(s, std::strlen(s) + 1);
  };
  dbl(3.14159265358979323846E7);
  str("=hand");
  num(0, intsize);        // line defined
  c += std::string("\0\0\0\2", 4);  // upvalues, parameters, vararg, registers
  num(3, intsize);        // line info
  for (int i = 0; i < 3; i++) num(1, intsize);
  num(0, intsize);        // local variables
  num(0, intsize);        // upvalue names
  num(2, intsize);        // constants
  c += (char)LUA_TNUMBER;
  dbl(42);
  c += (char)LUA_TSTRING;
  str("ok");
  num(0, intsize);  // functions
  num(3, intsize);  // code: LOADK 0 0; LOADK 1 1; RETURN 0 3
  num(1, 4);
  // Opcode in the low six bits, A from bit 24, Bx from bit 6, so LOADK 1 1 is 1 | 1 << 24 | 1 <<
  // 6; RETURN puts its B of 3 at bit 15.
  num(1 | (1u << 24) | (1u << 6), 4);
  num(31 | (3u << 15), 4);
  return c;
}

TEST(Chunks, LoadsFourAndEightByteIntAndSize) {
  ScriptEnv env;
  lua_State* L = env.L();
  // All four pairings of 4- and 8-byte int and size_t must load and return 42 and "ok".
  for (int intsize : {4, 8}) {
    for (int sizetsize : {4, 8}) {
      std::string chunk = HandMadeChunk(intsize, sizetsize);
      ASSERT_EQ(0, luaL_loadbuffer(L, chunk.data(), chunk.size(), "=hand")) << lua_tostring(L, -1);
      ASSERT_EQ(0, lua_pcall(L, 0, 2, 0)) << lua_tostring(L, -1);
      EXPECT_EQ(42, lua_tonumber(L, -2)) << intsize << " " << sizetsize;
      EXPECT_STREQ("ok", lua_tostring(L, -1));
      lua_settop(L, 0);
    }
  }
  std::string odd = HandMadeChunk(4, 4);
  // An int size of 2 is refused at the header.
  odd[6] = 2;
  ASSERT_EQ(LUA_ERRSYNTAX, luaL_loadbuffer(L, odd.data(), odd.size(), "=odd"));
  EXPECT_STREQ("odd: bad size of int in precompiled chunk", lua_tostring(L, -1));
  lua_settop(L, 0);
  // What we write is the 32-bit layout.
  std::string ours = Compile(L, "return 1");
  EXPECT_EQ(4, ours[6]);
  EXPECT_EQ(4, ours[7]);
}

TEST(Chunks, NonLuaFunctionsDoNotDump) {
  ScriptEnv env;
  lua_State* L = env.L();
  lua_getglobal(L, "print");
  std::string out;
  // print is native, so lua_dump returns 0 and writes nothing.
  EXPECT_EQ(0, lua_dump(L, Append, &out));
  EXPECT_TRUE(out.empty());
  lua_settop(L, 0);
}

TEST(Chunks, EveryTruncationIsRefused) {
  ScriptEnv env;
  lua_State* L = env.L();
  std::string chunk = Compile(L, kProgram);
  for (size_t len = 0; len < chunk.size(); len++) {
    int status = luaL_loadbuffer(L, chunk.data(), len, "=cut");
    // A zero-length text has no signature, so it loads as empty source; every longer prefix must
    // be refused.
    if (len == 0) {
      // An empty text is an empty (source) chunk.
      EXPECT_EQ(0, status);
    } else {
      EXPECT_EQ(LUA_ERRSYNTAX, status) << "length " << len;
      if (status == LUA_ERRSYNTAX && len > 4) {
        EXPECT_NE(nullptr, std::strstr(lua_tostring(L, -1), "precompiled chunk")) << lua_tostring(L, -1);
      }
    }
    lua_settop(L, 0);
  }
}

TEST(Chunks, DamagedBytesNeverCrash) {
  ScriptEnv env;
  lua_State* L = env.L();
  // Caps memory at 16 MB and steps at 5000, so a damaged chunk that still loads cannot loop or
  // allocate without end.
  lua_setlimits(L, 16u << 20, 5000);
  std::string chunk = Compile(L, kProgram);
  int loaded = 0, refused = 0;
  // Starts after the signature and the version byte at index 4, and flips the low bit, the top
  // bit, or all eight bits of each later byte.
  for (size_t pos = 5; pos < chunk.size(); pos++) {
    for (unsigned char delta : {0x01, 0x80, 0xFF}) {
      std::string bad = chunk;
      bad[pos] = (char)(bad[pos] ^ delta);
      if (luaL_loadbuffer(L, bad.data(), bad.size(), "=bad") == 0) {
        loaded++;
        lua_pcall(L, 0, 0, 0);  // whatever it does, it stays inside the state
      } else {
        refused++;
      }
      lua_settop(L, 0);
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(loaded, 0);  // e.g. changed constants or line numbers still load
}

TEST(Chunks, HostileCodeIsRefused) {
  ScriptEnv env;
  lua_State* L = env.L();
  std::string chunk = Compile(L, "local a = 1 return a");
  // The main function's code ends the chunk: a count, then the instructions.
  size_t ncode = 0;
  // Finds the instruction count: the main function's code comes last, so for n instructions the
  // four bytes just before the final 4n hold n. With three instructions, the int 16 bytes from the
  // end reads 3.
  for (size_t n = 1; n < 64 && ncode == 0; n++) {
    int32_t count = 0;
    std::memcpy(&count, chunk.data() + chunk.size() - 4 * n - 4, 4);
    if (count == (int32_t)n) ncode = n;
  }
  ASSERT_GE(ncode, 2u);
  struct Patch {
    uint32_t instruction;
    const char* why;
  };
  // Each patch replaces the first instruction with one whose operand points outside what the
  // function has, or whose opcode does not exist; the loader must refuse every one of them.
  const Patch patches[] = {
      {0x00000000u | (200u << 24), "register beyond the frame"},  // MOVE 200, 0
      {1u | (0u << 24) | (9999u << 6), "constant beyond the table"},  // LOADK 0, 9999
      {24u | ((131071u + 5000u) << 6), "jump beyond the code"},       // JMP +5000
      {63u, "unknown opcode"},
      {4u | (0u << 24) | (3u << 15), "upvalue beyond the function"},  // GETUPVAL 0, 3
  };
  for (const Patch& p : patches) {
    std::string bad = chunk;
    size_t first = chunk.size() - ncode * 4;
    std::memcpy(&bad[first], &p.instruction, 4);
    EXPECT_EQ(LUA_ERRSYNTAX, luaL_loadbuffer(L, bad.data(), bad.size(), "=hostile")) << p.why;
    EXPECT_STREQ("hostile: bad code in precompiled chunk", lua_tostring(L, -1)) << p.why;
    lua_settop(L, 0);
  }
  std::string badversion = chunk;
  // Byte 4 is the version byte; any other value is refused, with the chunk's name in the message.
  badversion[4] = 0x51;
  EXPECT_EQ(LUA_ERRSYNTAX, luaL_loadbuffer(L, badversion.data(), badversion.size(), "@x.luc"));
  EXPECT_STREQ("x.luc: version mismatch in precompiled chunk", lua_tostring(L, -1));
  lua_settop(L, 0);
}

// Calls and returns that take "everything up to the top" keep working when a
// hostile chunk leaves the top below the function.
TEST(Chunks, TopBelowTheCallIsHarmless) {
  ScriptEnv env;
  lua_State* L = env.L();
  std::string chunk = Compile(L, "local z = function() end local p = function(a) return a end z() p()");
  size_t ncode = 0;
  for (size_t n = 1; n < 64 && ncode == 0; n++) {
    int32_t count = 0;
    std::memcpy(&count, chunk.data() + chunk.size() - 4 * n - 4, 4);
    if (count == (int32_t)n) ncode = n;
  }
  ASSERT_GT(ncode, 0u);
  size_t first = chunk.size() - ncode * 4;
  int calls = 0;
  for (size_t k = 0; k < ncode; k++) {
    uint32_t ins;
    std::memcpy(&ins, &chunk[first + 4 * k], 4);
    // The low six bits hold the opcode.
    if ((ins & 0x3f) != 29) continue;  // OP_CALL
    // Clearing C (bits 6 to 14) asks for results up to the top; clearing B (bits 15 to 23) passes
    // arguments up to the top, which in this patched code may lie below the called function.
    if (calls == 0) ins &= ~(0x1ffu << 6);   // z(): any number of results (none)
    if (calls == 1) ins &= ~(0x1ffu << 15);  // p(): arguments up to the top
    std::memcpy(&chunk[first + 4 * k], &ins, 4);
    calls++;
  }
  ASSERT_EQ(2, calls);
  EXPECT_TRUE(env.Run(chunk, "=patched")) << env.error();
}

// Every backward jump of a chunk counts against the step limit, also one
// written into an instruction the compiler only uses forwards.
TEST(Chunks, BackwardJumpsOfAnyKindAreCounted) {
  ScriptEnv env;
  lua_State* L = env.L();
  std::string chunk = Compile(L, "for k in next, {} do end");
  size_t ncode = 0;
  for (size_t n = 1; n < 64 && ncode == 0; n++) {
    int32_t count = 0;
    std::memcpy(&count, chunk.data() + chunk.size() - 4 * n - 4, 4);
    if (count == (int32_t)n) ncode = n;
  }
  ASSERT_GT(ncode, 0u);
  size_t first = chunk.size() - ncode * 4;
  bool patched = false;
  for (size_t k = 0; k < ncode && !patched; k++) {
    uint32_t ins;
    std::memcpy(&ins, &chunk[first + 4 * k], 4);
    if ((ins & 0x3f) != 34) continue;  // OP_TFORPREP: make it jump to itself
    // The 18-bit sBx field holds the offset plus 131071, so 131070 is a jump of -1, which lands
    // back on this instruction once the program counter has moved past it.
    ins = (ins & ~(0x3ffffu << 6)) | ((uint32_t)(131071 - 1) << 6);
    std::memcpy(&chunk[first + 4 * k], &ins, 4);
    patched = true;
  }
  ASSERT_TRUE(patched);
  lua_setlimits(L, 0, 1000);
  EXPECT_FALSE(env.Run(chunk, "=patched"));
  // The step limit is what ends the endless self-jump, and the error carries the chunk's own
  // source name.
  EXPECT_EQ("chunk.lua:1: step limit exceeded", env.error());
}

TEST(Chunks, LimitsStopRunawayCode) {
  ScriptEnv env;
  lua_State* L = env.L();
  // The step budget is used up by loops (including those whose backward jump
  // is taken by a test) and by calls of script functions.
  static const char* const runaway[] = {"while true do end", "repeat local a = 1 until a == 2",
                                        "local x repeat until x",
                                        "local function f(n) return f(n + 1) + 1 end f(1)",
                                        "string.find(string.rep('a', 30), string.rep('a*', 20) .. 'b')"};
  // The last case shows that pattern matching is charged too: backtracking twenty a* items against
  // thirty a's runs past 1000 steps.
  for (const char* src : runaway) {
    lua_setlimits(L, 0, 1000);
    EXPECT_FALSE(env.Run(src)) << src;
    EXPECT_EQ("test:1: step limit exceeded", env.error()) << src;
  }
  // 4 MB of memory and no step limit: the doubling string soon needs more than the cap allows.
  lua_setlimits(L, 4u << 20, -1);
  EXPECT_FALSE(env.Run("local s = 'x' while true do s = s .. s end"));
  EXPECT_EQ("not enough memory", env.error());
  lua_setlimits(L, 0, -1);
  // With these limits, a loop of 100000 iterations completes.
  EXPECT_TRUE(env.Run("local n = 0 for i = 1, 100000 do n = n + 1 end"));
}

}  // namespace
