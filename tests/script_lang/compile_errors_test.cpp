// Compile-time errors carry the chunk name, the line, the message and the
// token near which they were found.
#include <gtest/gtest.h>

#include "script_env.h"

namespace {

// Pairs a source that must fail to compile with the complete error text it must produce.
struct Case {
  const char* source;
  const char* message;
};

TEST(CompileErrors, Messages) {
  static const Case cases[] = {
      {"local function f()\n  x = 1\n", "test:3: `end' expected (to close `function' at line 1) near `<eof>'"},
      {"if x then", "test:1: `end' expected near `<eof>'"},
      {"x = = 1", "test:1: unexpected symbol near `='"},
      {"x = 'abc", "test:1: unfinished string near `<eof>'"},
      {"x = 'abc\ny'", "test:1: unfinished string near `'abc'"},
      {"x = L\"abc\ny\"", "test:1: unfinished string near `\"abc'"},
      {"x = [[abc", "test:1: unfinished long string near `<eof>'"},
      {"--[[ abc", "test:1: unfinished long comment near `<eof>'"},
      {"x = '\\300'", "test:1: escape sequence too large near `''"},
      {"x = 3..4", "test:1: ambiguous syntax (decimal point x string concatenation) near `3..'"},
      {"x = 1e", "test:1: malformed number near `1e'"},
      {"f(", "test:1: unexpected symbol near `<eof>'"},
      {"return 1 2", "test:1: `<eof>' expected near `2'"},
      {"x = function(1) end", "test:1: <name> or `...' expected near `1'"},
      {"for i do end", "test:1: `=' or `in' expected near `do'"},
      {"a.b:c = 1", "test:1: function arguments expected near `='"},
      {"f\n(g)", "test:2: ambiguous syntax (function call x new statement) near `('"},
      {"while true do break 2 end", "test:1: no loop to break near `end'"},
      {"break", "test:1: no loop to break near `<eof>'"},
      {"while 1 do break 0 end", "test:1: loop block number out of range near `0'"},
      {"while 1 do break 101 end", "test:1: loop block number out of range near `101'"},
      {"while 1 do break 1.5 end", "test:1: loop block number must be integer near `1.5'"},
      {"continue", "test:1: no loop to continue near `<eof>'"},
      {"for i = 1, 2 do continue 3 end", "test:1: no loop to continue near `end'"},
      {"x = {a b}", "test:1: `}' expected near `b'"},
      {"x = {a = 1 b = 2}", "test:1: `}' expected near `b'"},
      {"t = {& x}", "test:1: size expected following & (line 1) near `x'"},
      {"t = {&1 & }", "test:1: size expected following & (line 1) near `}'"},
      {"x = 1 y = 2 return 1 2", "test:1: `<eof>' expected near `2'"},
      {"local x <", "test:1: unexpected symbol near `<'"},
  };
  for (const Case& c : cases) {
    // A fresh environment for each case, so the error left by one case cannot satisfy the next
    // case's check.
    ScriptEnv env;
    // Streaming the source names the failing case in the test output.
    EXPECT_FALSE(env.Run(c.source)) << c.source;
    EXPECT_EQ(c.message, env.error()) << c.source;
  }
}

TEST(CompileErrors, ChunkNames) {
  ScriptEnv env;
  // A chunk name beginning with @ is shown as a file name, without the @.
  EXPECT_FALSE(env.Run("x = = 1", "@scripts/menu.lua"));
  EXPECT_EQ("scripts/menu.lua:1: unexpected symbol near `='", env.error());
  // Any other chunk name is shown quoted inside [string "..."].
  EXPECT_FALSE(env.Run("x = = 1", "x = = 1"));
  EXPECT_EQ("[string \"x = = 1\"]:1: unexpected symbol near `='", env.error());
  EXPECT_FALSE(env.Run("\nx = = 1", "first line\nsecond"));
  EXPECT_EQ("[string \"first line...\"]:2: unexpected symbol near `='", env.error());
}

// Going past the parser's nesting and count limits must end in a compile error rather than a
// crash.
TEST(CompileErrors, LimitsAreErrorsNotCrashes) {
  ScriptEnv env;
  // 300 unclosed parentheses go past the syntax-level limit.
  std::string deep(300, '(');
  EXPECT_FALSE(env.Run("x = " + deep));
  EXPECT_NE(std::string::npos, env.error().find("chunk has too many syntax levels")) << env.error();
  std::string locals = "local a0";
  // Builds `local a0, a1, ..., a209`, 210 names, which is past the local variable limit.
  for (int i = 1; i < 210; i++) locals += ", a" + std::to_string(i);
  EXPECT_FALSE(env.Run(locals));
  EXPECT_NE(std::string::npos, env.error().find("too many local variables")) << env.error();
  std::string wide = "x = {";
  for (int i = 0; i < 300; i++) wide += "{";
  // 301 nested open braces; only the failure is checked, not which message it gives.
  EXPECT_FALSE(env.Run(wide));
}

}  // namespace
