// Expressions and statements of the dialect, checked one by one.
#include <gtest/gtest.h>

#include <string>

#include "script/lang/lauxlib.h"
#include "script_env.h"

namespace {

// An expression to evaluate and the text Eval must return for it.
struct Case {
  const char* expr;
  const char* expected;
};

// Bitwise operators act on 32-bit unsigned integers after truncating toward zero, so -2.9 | 0
// becomes -2, which wraps to 4294967294. `>>` shifts in zeros, so -1 >> 31 is 1. `^` is exclusive
// or on numbers (5 ^ 3 is 6), but a power when an operand is a string ("5" ^ 2 is 25). `<<` binds
// tighter than `+`, so 2 << 1 + 1 is 4 + 1. `^` binds tighter than unary minus, so -2 ^ 1 is -(3).
TEST(Dialect, Expressions) {
  static const Case cases[] = {
      {"240 & 60", "48"},
      {"-1 & 255", "255"},
      {"-1 | 0", "4294967295"},
      {"1 << 31", "2147483648"},
      {"1 << 32", "1"},
      {"4294967295 >> 28", "15"},
      {"-1 >> 31", "1"},
      {"5 ^ 3", "6"},
      {"2.9 & 7", "2"},
      {"-2.9 | 0", "4294967294"},
      {"1e20 & 1", "0"},
      {"2 << 1 + 1", "5"},
      {"1 + 2 & 3", "3"},
      {"2 ^ 3 ^ 1", "0"},
      {"-2 ^ 1", "-3"},
      {"\"5\" ^ 2", "25"},
      {"\"2\" ^ \"3\"", "8"},
      {"type(L\"ab\")", "wstring"},
      {"tostring(L\"ab\")", "ab"},
      {"L\"ab\" .. 1 == L\"ab1\"", "true"},
      {"1 .. L\"x\" .. 2 == L\"1x2\"", "true"},
      {"L\"a\" < L\"b\"", "true"},
      {"L\"\\x263A\" == towstring(\"\\226\")", "false"},
      {"tostring(L\"\\x263A\")", ":"},
      {"tostring(towstring(12.5))", "12.5"},
      {"towstring(nil)", "nil"},
      {"type(towstring(\"\\200\"))", "wstring"},
      {"(5).x", "nil"},
      {"(\"abc\"):upper()", "ABC"},
      {"string.len(string.format(\"%q\", L\"a\\1\"))", "10"},
      {"string.format(\"%q\", L\"a\\1\")", "L\"a\\x0001\""},
      {"string.lualex(\"a\\\\tb\\\\x41\\\\x\\\\065\\\\q\", 0)", "a\tbAxAq"},
      {"string.len(string.lualex(string.pack(\"wA\", L\"\\\\x4142\"), 1))", "2"},
      {"string.byte(string.lualex(string.pack(\"wA\", L\"\\\\x4142\"), 1), 2)", "65"},
      {"string.unpack(string.pack(\">H\", 258), \"<H\")", "3"},
      {"select2(string.unpack(string.pack(\">H\", 258), \"<H\"))", "513"},
      {"select2(string.unpack(string.pack(\"wz\", L\"hi\"), \"wz\")) == L\"hi\"", "true"},
      {"select2(string.unpack(string.pack(\"d\", 1.5), \"d\"))", "1.5"},
      {"string.len(string.pack(\"@8:x b\", 1))", "8"},
      {"string.pack(\"@4:x A\", \"ab\")", "abxx"},
      {"select2(string.unpack(string.pack(\"a\", \"xyz\"), \"a\"))", "xyz"},
      {"select2(string.unpack(string.pack(\"B\", true), \"B\"))", "true"},
      {"select2(pcall(string.pack, \"q\", 1))", "bad argument #1 to `?' (bad code `q')"},
      {"select2(pcall(string.pack, \"B\", 1))", "bad argument #2 to `?' (expected a boolean)"},
  };
  // select2 keeps only the second result: pcall's message, or the value string.unpack gives after
  // the position it returns first. For 258 packed as `>H` and read back as `<H`, the position is 3
  // and the byte-swapped value is 513.
  ScriptEnv env;
  ASSERT_TRUE(env.Run("function select2(a, b) return b end"));
  for (const Case& c : cases) EXPECT_EQ(c.expected, env.Eval(c.expr)) << c.expr;
}

// A failing expression does not stop the test. Eval returns the error text prefixed with `error:
// `, under the chunk name `eval`.
TEST(Dialect, RunTimeErrors) {
  static const Case cases[] = {
      {"\"5\" & 1", "error: eval:1: attempt to perform arithmetic on a string value"},
      {"nil | 1", "error: eval:1: attempt to perform arithmetic on a nil value"},
      {"\"ab\" .. L\"cd\"", "error: eval:1: attempt to concatenate a wstring value"},
      {"L\"ab\" .. \"cd\"", "error: eval:1: attempt to concatenate a string value"},
      {"nosuch.field", "error: eval:1: attempt to index global `nosuch' (a nil value)"},
      {"nosuch()", "error: eval:1: attempt to call global `nosuch' (a nil value)"},
      {"(nil)()", "error: eval:1: attempt to call a nil value"},
      {"{} + 1", "error: eval:1: attempt to perform arithmetic on a table value"},
      {"true < false", "error: eval:1: attempt to compare two boolean values"},
      {"towstring()", "error: eval:1: bad argument #1 to `towstring' (value expected)"},
  };
  ScriptEnv env;
  for (const Case& c : cases) EXPECT_EQ(c.expected, env.Eval(c.expr)) << c.expr;
}

TEST(Dialect, ContinueAndBreakLevels) {
  ScriptEnv env;
  ASSERT_TRUE(env.Run(R"(
    for i = 1, 3 do
      for j = 1, 3 do
        if j == 2 then continue 2 end
        print(i, j)
      end
    end
    local t = {}
    for k, v in pairs({1, 2, 3}) do
      if v == 2 then continue end
      t[k] = v
    end
    print(t[1], t[2], t[3])
    local i = 0
    repeat
      i = i + 1
      if i < 3 then continue end
      print("r", i)
    until i >= 3
    while true do
      while true do break 2 end
      print("not reached")
    end
    print("out")
  )")) << env.error();
  // `continue 2` jumps to the outer loop, so only j = 1 prints for each i. The plain continue
  // leaves t[2] unset. `break 2` leaves both while loops, so "not reached" never prints.
  EXPECT_EQ("1\t1\n2\t1\n3\t1\n1\tnil\t3\nr\t3\nout\n", env.output());
}

TEST(Dialect, ContinueClosesCapturedVariables) {
  ScriptEnv env;
  ASSERT_TRUE(env.Run(R"(
    local fs = {}
    for i = 1, 3 do
      local v = i
      fs[i] = function() v = v + 10; return v end
      continue
    end
    print(fs[1](), fs[2](), fs[3](), fs[1]())
  )")) << env.error();
  // Each iteration has its own v, and continue must close that upvalue first: fs[1] gives 11 and
  // then 21, while fs[2] and fs[3] keep their own values.
  EXPECT_EQ("11\t12\t13\t21\n", env.output());
}

TEST(Dialect, SizeHintsAndConstructors) {
  ScriptEnv env;
  ASSERT_TRUE(env.Run(R"(
    local t = {&100 &50}
    local u = {&4, "a", "b", k = 1}
    print(next(t), u[2], u.k)
  )")) << env.error();
  // {&100 &50} holds only size hints, so t is empty and next(t) is nil. The hint in u takes no
  // array slot, so u[2] is "b".
  EXPECT_EQ("nil\tb\t1\n", env.output());
}

TEST(Dialect, DefaultMetatables) {
  ScriptEnv env;
  lua_State* L = env.L();
  // getmetatable({}) is the table the registry keeps under "_table".
  ASSERT_TRUE(env.Run("mt = getmetatable({})"));
  lua_getglobal(L, "mt");
  lua_pushliteral(L, "_table");
  lua_rawget(L, LUA_REGISTRYINDEX);
  EXPECT_TRUE(lua_istable(L, -1));
  // Compares the global mt (at -2) with the registry entry (at -1), without metamethods.
  EXPECT_TRUE(lua_rawequal(L, -1, -2));
  lua_pop(L, 2);
  // A field set on a number goes to the "_number" table.
  ASSERT_TRUE(env.Run("local n = 5; n.answer = 42; print((7).answer)")) << env.error();
  EXPECT_EQ("42\n", env.output());
  lua_pushliteral(L, "_number");
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushliteral(L, "answer");
  lua_rawget(L, -2);
  EXPECT_EQ(42, lua_tonumber(L, -1));
  lua_pop(L, 2);
  // The host may replace a type's default metatable.
  lua_newtable(L);
  lua_pushliteral(L, "__index");
  lua_newtable(L);
  lua_pushliteral(L, "flag");
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_rawset(L, -3);
  lua_setdefaultmetatable(L, LUA_TTABLE);
  // Drops the earlier "42" so the next comparison sees only the new print.
  env.ClearOutput();
  ASSERT_TRUE(env.Run("print(({}).flag)")) << env.error();
  EXPECT_EQ("true\n", env.output());
  lua_pushnumber(L, 1);
  lua_setdefaultmetatable(L, LUA_TTABLE);  // not a table: popped, no effect
  EXPECT_EQ(0, lua_gettop(L));
}

// A source beginning with the bytes FF FE is read as UTF-16 little-endian units.
TEST(Dialect, Utf16Source) {
  // Widens ASCII text: the byte-order mark first, then each byte followed by a zero high byte.
  auto widen = [](const std::string& s) {
    std::string out = "\xFF\xFE";
    for (unsigned char c : s) {
      out.push_back((char)c);
      out.push_back('\0');
    }
    return out;
  };
  ScriptEnv env;
  std::string src = widen("x = L\"\\x263A\" print(type(x), 1 + 2)");
  ASSERT_TRUE(env.Run(src)) << env.error();
  EXPECT_EQ("wstring\t3\n", env.output());
  // A unit above 254 is allowed inside a literal, not in a name.
  std::string inlit = widen("y = L\"");
  // Unit 0x263A in little-endian byte order; substr(2) drops the mark the second widen call adds.
  inlit += "\x3A\x26";
  inlit += widen("\"").substr(2);
  ASSERT_TRUE(env.Run(inlit)) << env.error();
  std::string badname = widen("local a");
  badname += "\x3A\x26";
  badname += widen(" = 1").substr(2);
  EXPECT_FALSE(env.Run(badname));
  EXPECT_EQ("test:1: invalid wide char near `char(9786)'", env.error());
  // Without the mark, the single byte 0xFF is rejected the same way, as char(255).
  EXPECT_FALSE(env.Run("x = 1 \xFF"));
  EXPECT_EQ("test:1: invalid wide char near `char(255)'", env.error());
}

}  // namespace
