// The native interface the script host uses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/lang/lauxlib.h"
#include "script/lang/lualib.h"
#include "script_env.h"

namespace {

// Positive indices count from the bottom and negative ones from the top; past the top, lua_type
// reports LUA_TNONE instead of failing.
TEST(Api, StackIndices) {
  ScriptEnv env;
  lua_State* L = env.L();
  lua_pushnumber(L, 1);
  lua_pushstring(L, "two");
  lua_pushboolean(L, 1);
  EXPECT_EQ(3, lua_gettop(L));
  EXPECT_EQ(LUA_TNUMBER, lua_type(L, 1));
  EXPECT_EQ(LUA_TBOOLEAN, lua_type(L, -1));
  EXPECT_STREQ("two", lua_tostring(L, -2));
  EXPECT_EQ(LUA_TNONE, lua_type(L, 4));
  lua_insert(L, 1);  // true, 1, "two"
  EXPECT_EQ(LUA_TBOOLEAN, lua_type(L, 1));
  lua_remove(L, 2);  // true, "two"
  EXPECT_STREQ("two", lua_tostring(L, 2));
  lua_pushnumber(L, 9);
  lua_replace(L, 1);  // 9, "two"
  EXPECT_EQ(9, lua_tonumber(L, 1));
  lua_settop(L, 4);
  EXPECT_TRUE(lua_isnil(L, 4));
  // A negative top counts back from the current one: with top 4, -3 keeps indices 1 and 2.
  lua_settop(L, -3);
  EXPECT_EQ(2, lua_gettop(L));
  // Numbers convert to strings in place; strings convert to numbers.
  EXPECT_STREQ("9", lua_tostring(L, 1));
  // lua_tostring rewrote the slot, so the number is now a string.
  EXPECT_EQ(LUA_TSTRING, lua_type(L, 1));
  lua_pushstring(L, " 12 ");
  // Surrounding spaces are allowed, so " 12 " reads as 12.
  EXPECT_TRUE(lua_isnumber(L, -1));
  EXPECT_EQ(12, lua_tonumber(L, -1));
  lua_settop(L, 0);
}

TEST(Api, RegistryGlobalsAndTables) {
  ScriptEnv env;
  lua_State* L = env.L();
  int key = 0;
  // A variable's address, pushed as light userdata, keys the registry by pointer identity.
  lua_pushlightuserdata(L, &key);
  lua_pushstring(L, "kept");
  lua_settable(L, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L, &key);
  lua_gettable(L, LUA_REGISTRYINDEX);
  EXPECT_STREQ("kept", lua_tostring(L, -1));
  lua_pop(L, 1);

  lua_pushnumber(L, 5);
  lua_setglobal(L, "five");
  ASSERT_TRUE(env.Run("print(five * 2)"));
  // env collects print output, so the global set from native code is visible to the script.
  EXPECT_EQ("10\n", env.output());

  lua_newtable(L);
  lua_pushnumber(L, 7);
  lua_rawseti(L, -2, 1);
  lua_pushliteral(L, "k");
  lua_pushliteral(L, "v");
  lua_rawset(L, -3);
  lua_rawgeti(L, -1, 1);
  EXPECT_EQ(7, lua_tonumber(L, -1));
  lua_pop(L, 1);
  int count = 0;
  lua_pushnil(L);
  // lua_next takes the previous key from the top and pushes the next key and value; popping only
  // the value keeps the key for the next step, and starting from nil visits both the array slot
  // and "k".
  while (lua_next(L, -2)) {
    count++;
    lua_pop(L, 1);
  }
  EXPECT_EQ(2, count);
  lua_settop(L, 0);
}

TEST(Api, WideStrings) {
  ScriptEnv env;
  lua_State* L = env.L();
  const lua_WChar units[] = {0x48, 0x263A, 0};
  lua_pushwstring(L, units, 2);
  EXPECT_EQ(LUA_TWSTRING, lua_type(L, -1));
  // The length counts units, not bytes.
  EXPECT_EQ(2u, lua_strlen(L, -1));
  // Wide strings do not convert to byte strings, so lua_tostring gives null.
  EXPECT_EQ(nullptr, lua_tostring(L, -1));
  const lua_WChar* w = lua_towstring(L, -1);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0x263A, w[1]);
  EXPECT_EQ(0, w[2]);
  lua_pushwstringz(L, units);
  // Equal wide contents are one interned string, so raw equality holds.
  EXPECT_TRUE(lua_rawequal(L, -1, -2));  // interned
  lua_pushwstringz(L, nullptr);
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pushnumber(L, 2.5);
  // As with lua_tostring on a number, the slot is converted in place, here to the wide text "2.5"
  // of three units.
  w = lua_towstring(L, -1);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(LUA_TWSTRING, lua_type(L, -1));
  EXPECT_EQ('2', w[0]);
  EXPECT_EQ(3u, lua_strlen(L, -1));
  lua_pushstring(L, "ab");
  EXPECT_EQ(nullptr, lua_towstring(L, -1));
  lua_pushstring(L, "\x48");
  lua_pushwstring(L, units, 1);
  EXPECT_FALSE(lua_rawequal(L, -1, -2));  // wide and byte never equal
  lua_settop(L, 0);
}

int Adder(lua_State* L) {
  // Upvalue 1 counts calls; returns the sum of the arguments and the count.
  double sum = 0;
  for (int i = 1; i <= lua_gettop(L); i++) sum += luaL_checknumber(L, i);
  // Upvalue 1 starts at the 0 pushed before lua_pushcclosure, so add(1, 2, 3) prints 6 and 1, then
  // add(4) prints 4 and 2; lua_replace stores the new count for the next call.
  double calls = lua_tonumber(L, lua_upvalueindex(1)) + 1;
  lua_pushnumber(L, calls);
  lua_replace(L, lua_upvalueindex(1));
  lua_pushnumber(L, sum);
  lua_pushnumber(L, calls);
  return 2;
}

TEST(Api, NativeClosuresWithUpvalues) {
  ScriptEnv env;
  lua_State* L = env.L();
  lua_pushnumber(L, 0);
  lua_pushcclosure(L, Adder, 1);
  lua_setglobal(L, "add");
  ASSERT_TRUE(env.Run("print(add(1, 2, 3)); print(add(4))")) << env.error();
  EXPECT_EQ("6\t1\n4\t2\n", env.output());
  // luaL_checknumber raises a script error naming the argument and the function's global name.
  EXPECT_FALSE(env.Run("add('x')"));
  EXPECT_EQ("test:1: bad argument #1 to `add' (number expected, got string)", env.error());
}

struct Counted {
  int* collected;
};

int CountedGc(lua_State* L) {
  auto* c = static_cast<Counted*>(lua_touserdata(L, 1));
  (*c->collected)++;
  return 0;
}

TEST(Api, FullUserdataFinalizersRun) {
  int collected = 0;
  {
    ScriptEnv env;
    lua_State* L = env.L();
    // One shared metatable whose __gc counts finalized objects through the pointer stored in each
    // userdata.
    luaL_newmetatable(L, "Counted");
    lua_pushliteral(L, "__gc");
    lua_pushcfunction(L, CountedGc);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    for (int i = 0; i < 3; i++) {
      auto* c = static_cast<Counted*>(lua_newuserdata(L, sizeof(Counted)));
      c->collected = &collected;
      luaL_getmetatable(L, "Counted");
      lua_setmetatable(L, -2);
    }
    // lua_setglobal pops the top value, the third userdata, so only the first two lose their last
    // reference.
    lua_setglobal(L, "keep");  // the last one stays reachable
    lua_settop(L, 0);
    // A zero threshold makes the collector run now, finalizing the two unreachable objects.
    lua_setgcthreshold(L, 0);
    EXPECT_EQ(2, collected);
    // A userdata without its own metatable has the "_userdata" default.
    lua_newuserdata(L, 4);
    ASSERT_TRUE(lua_getmetatable(L, -1));
    lua_pushliteral(L, "_userdata");
    lua_rawget(L, LUA_REGISTRYINDEX);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
  }
  EXPECT_EQ(3, collected);  // closing the state finalizes the rest
}

TEST(Api, ProtectedCallsAndErrors) {
  ScriptEnv env;
  lua_State* L = env.L();
  ASSERT_TRUE(env.Run("function boom(x) error({code = x}) end function handler(e) return 'handled' end"));
  lua_getglobal(L, "boom");
  lua_pushnumber(L, 3);
  // The error value is the table passed to error, left unchanged on top, so its code field is
  // still 3.
  EXPECT_EQ(LUA_ERRRUN, lua_pcall(L, 1, 0, 0));
  ASSERT_TRUE(lua_istable(L, -1));
  lua_pushliteral(L, "code");
  lua_gettable(L, -2);
  EXPECT_EQ(3, lua_tonumber(L, -1));
  lua_settop(L, 0);
  // With an error handler.
  lua_getglobal(L, "handler");
  lua_getglobal(L, "boom");
  // Handler index 1 is the function pushed first; its result replaces the error value.
  EXPECT_EQ(LUA_ERRRUN, lua_pcall(L, 0, 0, 1));
  EXPECT_STREQ("handled", lua_tostring(L, -1));
  lua_settop(L, 0);
  // A native function raising an error with lua_error.
  lua_pushcfunction(L, [](lua_State* L1) -> int {
    lua_pushliteral(L1, "native failure");
    return lua_error(L1);
  });
  EXPECT_EQ(LUA_ERRRUN, lua_pcall(L, 0, 0, 0));
  EXPECT_STREQ("native failure", lua_tostring(L, -1));
  lua_settop(L, 0);
  // lua_cpcall passes its light userdata.
  int seen = 0;
  // lua_cpcall runs the function in protected mode with the pointer as its only argument, a light
  // userdata at index 1.
  EXPECT_EQ(0, lua_cpcall(
                   L,
                   [](lua_State* L1) -> int {
                     *static_cast<int*>(lua_touserdata(L1, 1)) = 7;
                     return 0;
                   },
                   &seen));
  EXPECT_EQ(7, seen);
}

TEST(Api, NativeRecursionIsLimited) {
  ScriptEnv env;
  lua_State* L = env.L();
  // A metamethod that indexes itself recurses through native calls.
  EXPECT_FALSE(env.Run("local t = setmetatable({}, {__index = function(t, k) return t[k] end}) return t.x"));
  EXPECT_NE(std::string::npos, env.error().find("stack overflow")) << env.error();
  // Script-level recursion has its own limit.
  EXPECT_FALSE(env.Run("local function f() return 1 + f() end f()"));
  EXPECT_NE(std::string::npos, env.error().find("stack overflow")) << env.error();
  // The state still works afterwards.
  EXPECT_TRUE(env.Run("print(1)"));
  EXPECT_EQ(0, lua_gettop(L));
}

// Yields one value, twice the first argument, to whoever resumed the coroutine.
int NativeYield(lua_State* L) {
  lua_pushnumber(L, lua_tonumber(L, 1) * 2);
  return lua_yield(L, 1);
}

TEST(Api, CoroutinesFromNativeCode) {
  ScriptEnv env;
  lua_State* L = env.L();
  lua_pushcfunction(L, NativeYield);
  lua_setglobal(L, "nyield");
  ASSERT_TRUE(env.Run("function body(a) local b = nyield(a) local c = coroutine.yield(b + 1) return 'end', c end"));
  lua_State* co = lua_newthread(L);
  lua_getglobal(co, "body");
  lua_pushnumber(co, 5);
  // body(5) calls nyield(5), which suspends with 10 as its only value.
  ASSERT_EQ(0, lua_resume(co, 1));
  EXPECT_TRUE(lua_isyielded(co));
  ASSERT_EQ(1, lua_gettop(co));
  EXPECT_EQ(10, lua_tonumber(co, 1));
  lua_pop(co, 1);
  lua_pushnumber(co, 20);  // the result of nyield
  // 20 becomes nyield's result, so b is 20 and coroutine.yield hands back 21.
  ASSERT_EQ(0, lua_resume(co, 1));
  EXPECT_EQ(21, lua_tonumber(co, -1));
  lua_pop(co, 1);
  lua_pushstring(co, "last");
  // "last" becomes the result of coroutine.yield, so body returns 'end' and 'last' and finishes.
  ASSERT_EQ(0, lua_resume(co, 1));
  EXPECT_FALSE(lua_isyielded(co));
  ASSERT_EQ(2, lua_gettop(co));
  EXPECT_STREQ("end", lua_tostring(co, 1));
  EXPECT_STREQ("last", lua_tostring(co, 2));
  lua_settop(co, 0);
  // A finished coroutine refuses to resume and leaves the message on its own stack.
  EXPECT_EQ(LUA_ERRRUN, lua_resume(co, 0));
  EXPECT_STREQ("cannot resume dead coroutine", lua_tostring(co, -1));
  lua_settop(L, 0);
  // Yielding outside a coroutine is an error, not a crash.
  EXPECT_FALSE(env.Run("nyield(1)"));
  // This chunk runs outside any coroutine, so the native yield fails with this message.
  EXPECT_EQ("attempt to yield across metamethod/C-call boundary", env.error());
}

// Reader for lua_load: each call hands out the next piece, or null once none are left. The piece
// is copied into a static string because the returned pointer must stay valid after this function
// returns, until the next read.
const char* ReadPieces(lua_State*, void* data, size_t* size) {
  auto* pieces = static_cast<std::vector<std::string>*>(data);
  if (pieces->empty()) return nullptr;
  static std::string current;
  current = pieces->front();
  pieces->erase(pieces->begin());
  *size = current.size();
  return current.data();
}

TEST(Api, LoadFromReaderInPieces) {
  ScriptEnv env;
  lua_State* L = env.L();
  // Tokens may be split across pieces.
  std::vector<std::string> pieces = {"x = ", "1", "0 + 5 pri", "nt(x", ")"};
  ASSERT_EQ(0, lua_load(L, ReadPieces, &pieces, "=pieces"));
  ASSERT_EQ(0, lua_pcall(L, 0, 0, 0));
  EXPECT_EQ("15\n", env.output());
  // An empty piece ends the chunk.
  pieces = {"y = 1", "", "y = 2"};
  ASSERT_EQ(0, lua_load(L, ReadPieces, &pieces, "=pieces"));
  ASSERT_EQ(0, lua_pcall(L, 0, 0, 0));
  ASSERT_TRUE(env.Run("print(y)"));
  // Output accumulates; y is 1 because the empty piece ended the chunk before "y = 2".
  EXPECT_EQ("15\n1\n", env.output());
}

TEST(Api, FileLoaderHook) {
  ScriptEnv env;
  lua_State* L = env.L();
  std::string log;
  // The hook receives each file name the path expands to and appends it to log; on failure, it
  // pushes a message and returns LUA_ERRFILE.
  luaL_setfileloader(
      L,
      [](lua_State* L1, const char* name, void* data) -> int {
        *static_cast<std::string*>(data) += name;
        if (std::string(name) == "mod.lua") {
          const char* src = "return 'module ' .. _REQUIREDNAME";
          return luaL_loadbuffer(L1, src, std::strlen(src), "@mod.lua");
        }
        lua_pushfstring(L1, "cannot read %s: %s", name, "No such file");
        return LUA_ERRFILE;
      },
      &log);
  // require tries lib/mod.lua, which fails, then mod.lua; the second require finds the module
  // already loaded and does not call the hook.
  ASSERT_TRUE(env.Run("LUA_PATH = 'lib/?.lua;?.lua' print(require('mod'), require('mod'))")) << env.error();
  EXPECT_EQ("module mod\tmodule mod\n", env.output());
  EXPECT_EQ("lib/mod.luamod.lua", log);  // loaded once
  EXPECT_FALSE(env.Run("require('none')"));
  EXPECT_EQ("test:1: could not load package `none' from path `lib/?.lua;?.lua'", env.error());
}

}  // namespace
