// Behaviours of Lua 5.0 that programs written for it rely on: each program
// runs in a fresh state and prints what 5.0 prints.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "script_env.h"

namespace {

struct Case {
  const char* name;
  const char* source;
  const char* output;
};

const Case kCases[] = {
    // Table sizes: the "n" field, else the size set by setn, else the count
    // up to the first nil; insert and remove record their new size.
    {"getn after insert", "t = {} table.insert(t, 'a') t[2] = 'b' print(table.getn(t)) table.insert(t, 'c') "
                          "print(t[2], t[3], table.getn(t))",
     "1\nc\tnil\t2\n"},
    {"getn counts to the first nil", "print(table.getn({1, 2, nil, 4}), table.getn({nil, 2}), table.getn({}))",
     "2\t0\t0\n"},
    {"getn reads n", "print(table.getn({n = 3}), table.getn({1, 2, n = 1}))", "3\t1\n"},
    {"setn sets n when there is one", "t = {n = 1} table.setn(t, 5) print(t.n, table.getn(t))", "5\t5\n"},
    {"setn kept aside", "t = {1, 2, 3} table.setn(t, 1) print(table.getn(t), rawget(t, 'n'), next(t, 3))",
     "1\tnil\tnil\n"},
    {"remove records the size", "t = {1, 2, 3} print(table.remove(t)) t[3] = 3 print(table.getn(t), table.remove(t))",
     "3\n2\t2\n"},
    {"count continues into the hash part", "t = {} for i = 1, 40 do t[41 - i] = i end t[20] = nil print(table.getn(t))",
     "19\n"},
    {"concat stops at the first nil", "print(table.concat({'a', 'b', nil, 'd'}, ','))", "a,b\n"},
    {"unpack uses getn", "print(unpack({1, nil, 3})) print(unpack({1, 2, 3, n = 2}))", "1\n1\t2\n"},
    {"foreachi uses getn", "table.foreachi({1, 2, nil, 4}, print)", "1\t1\n2\t2\n"},
    {"sort uses getn", "t = {3, 1, 2, n = 2} table.sort(t) print(t[1], t[2], t[3])", "1\t3\t2\n"},
    // Comparison metamethods: their result is a boolean; "not (b < a)" only
    // stands in for a missing __le.
    {"__le result is a boolean",
     "mt = {__le = function() return nil end, __lt = function() return true end} "
     "a, b = setmetatable({}, mt), setmetatable({}, mt) print(a <= b, a >= b, a < b)",
     "false\tfalse\ttrue\n"},
    {"__le falls back to __lt", "mt = {__lt = function(x, y) return x.v < y.v end} "
                                "a, b = setmetatable({v = 1}, mt), setmetatable({v = 2}, mt) print(a <= b, b <= a)",
     "true\tfalse\n"},
    {"extra arguments do not show", "f = function() return nil end print(f(1, 2)) g = function(a) local x return x end "
                                    "print(g(1, 2))",
     "nil\nnil\n"},
    // A metamethod set again after being cleared takes effect.
    {"__newindex set again", "mt = {} setmetatable(_G, mt) mt.__newindex = function() end mt.__newindex = nil "
                             "x = 1 mt.__newindex = function(t, k, v) rawset(t, k, v * 2) end y = 5 print(x, y)",
     "1\t10\n"},
    {"__index set again", "mt = {__index = function() return 1 end} t = setmetatable({}, mt) mt.__index = nil "
                          "print(t.x) mt.__index = function() return 2 end print(t.x)",
     "nil\n2\n"},
    {"__eq set again", "mt = {__eq = function() return true end} a, b = setmetatable({}, mt), setmetatable({}, mt) "
                       "mt.__eq = nil print(a == b) mt.__eq = function() return true end print(a == b)",
     "false\ntrue\n"},
    // break N and continue N close the variables of every block they leave,
    // also when the closure that captures one comes later in the loop.
    {"break 2 closes", "local f while true do local x = 1 for i = 1, 2 do if f then break 2 end "
                       "f = function() return x end end end local y = 99 print(f())",
     "1\n"},
    {"continue 2 closes", "local fs = {} for i = 1, 3 do local v = i * 10 for j = 1, 2 do "
                          "if j == 2 then continue 2 end fs[i] = function() return v end end end "
                          "print(fs[1](), fs[2](), fs[3]())",
     "10\t20\t30\n"},
    // Numeric for converts numeric strings; the three messages stay for
    // values that do not convert.
    {"for converts strings", "s = '' for i = '1', ' 3 ' do s = s .. i .. ' ' end for i = 10, '1', '-4' do s = s .. i .. ' ' end "
                             "print(s, type(i))",
     "1 2 3 10 6 2 \tnil\n"},
    {"for errors", "print(pcall(function() for i = 'x', 2 do end end)) print(pcall(function() for i = 1, {} do end end)) "
                   "print(pcall(function() for i = 1, 2, 'y' do end end))",
     "false\ttest:1: `for' initial value must be a number\nfalse\ttest:1: `for' limit must be a number\n"
     "false\ttest:1: `for' step must be a number\n"},
    // The loop variables are the loop's own registers: closures made in the
    // body share them, while body locals are fresh per iteration.
    {"numeric loop variable shared", "local fs = {} for i = 1, 3 do local b = i fs[i] = function() return i, b end end "
                                     "print(fs[1]()) print(fs[3]())",
     "4\t1\n4\t3\n"},
    {"generic loop variables shared", "local fs = {} for k, v in ipairs({'a', 'b'}) do local c = v "
                                      "fs[k] = function() return k, v, c end end print(fs[1]()) print(fs[2]())",
     "nil\tnil\ta\nnil\tnil\tb\n"},
    {"generic loop with many variables", "local function gen(s, c) if c < 2 then return c + 1, 'a', 'b', 'c', 'd' end end "
                                         "for i, a, b, c, d in gen, nil, 0 do print(i, a, b, c, d) end",
     "1\ta\tb\tc\td\n2\ta\tb\tc\td\n"},
    {"generic loop over a table", "for k, v in {10} do print(k, v) end", "1\t10\n"},
    // pack refuses strings longer than their length prefix; unpack reads its
    // start position as the other string functions do; lualex in wide mode
    // reads two-byte units.
    {"pack length prefixes", "print(string.len(string.pack('p', string.rep('x', 255)))) "
                             "print(pcall(string.pack, 'p', string.rep('x', 256))) "
                             "print(pcall(string.pack, 'P', string.rep('x', 65536)))",
     "256\nfalse\tbad argument #2 to `?' (string too long for its length prefix)\n"
     "false\tbad argument #2 to `?' (string too long for its length prefix)\n"},
    {"unpack start positions", "s = string.pack('bbb', 1, 2, 3) print(string.unpack(s, 'b', 0)) "
                               "print(string.unpack(s, 'b', -5)) print(string.unpack(s, 'b', -1)) "
                               "print(string.unpack(s, 'b', 4))",
     "2\t1\n2\t1\n4\t3\n4\n"},
    {"lualex wide units", "w = string.lualex(string.pack('wA', L\"a\\\\x263A\\\\n\"), 1) "
                          "print(string.len(w), string.unpack(w, '<HHH'))",
     "6\t7\t97\t9786\t10\n"},
    // Text is a number only when it is a decimal numeral.
    {"tonumber decimal only", "r = '' for _, s in ipairs({'nan', 'Nan', 'inf', '-infinity', '0x10', '1e', '.', '', "
                              "' 12 ', '-.5e1', '5.', '+3', '1E+2'}) do r = r .. tostring(tonumber(s)) .. ' ' end print(r)",
     "nil nil nil nil nil nil nil nil 12 -5 5 3 100 \n"},
    {"explicit bases", "print(tonumber('10', 16), tonumber('0x10', 16), tonumber('z', 36), tonumber('8', 8))",
     "16\t16\t35\tnil\n"},
    {"arithmetic on text", "print(' 2 ' * '3', pcall(function() return '0x10' + 1 end))",
     "6\tfalse\ttest:1: attempt to perform arithmetic on a string value\n"},
    // Results and argument errors of the base library as in 5.0.
    {"base results", "print(assert(1, 2, 3)) print(rawset({}, 1, 2) ~= nil, select) print(ipairs({}) == ipairs({1})) "
                     "local a, b = gcinfo() print(type(a), type(b)) print(collectgarbage()) "
                     "print(loadlib('x', 'y'))",
     "1\n"
     "true\tnil\n"
     "true\n"
     "number\tnumber\n"
     "\n"
     "nil\tdynamic libraries not enabled; check your Lua installation\tabsent\n"},
    {"base errors", "print(pcall(error)) print(pcall(error, 'm', 2)) print(pcall(setmetatable, {}, 1)) "
                    "print(pcall(getfenv, 99)) print(pcall(coroutine.create, print)) print(pcall(table.insert, {}))",
     "false\tbad argument #1 to `?' (value expected)\n"
     "false\ttest:1: m\n"
     "false\tbad argument #2 to `?' (nil or table expected)\n"
     "false\tbad argument #1 to `?' (invalid level)\n"
     "false\tbad argument #1 to `?' (Lua function expected)\n"
     "false\tbad argument #2 to `?' (number expected, got no value)\n"},
    // Numbers as text ("%.14g") and math.mod (fmod), including the whole
    // numbers that take shorter paths.
    {"number text", "print(0, -0, 7, -123, 99999999999999, -99999999999999, 1e14, 123456789012345, 0.5, 1/3, 2^0)",
     "0\t-0\t7\t-123\t99999999999999\t-99999999999999\t1e+14\t1.2345678901234e+14\t0.5\t0.33333333333333\t2\n"},
    {"math.mod", "print(math.mod(7, 3), math.mod(-7, 3), math.mod(7, -3), math.mod(-6, 3), math.mod(5.5, 2), "
                 "math.mod(1e300, 7) == math.mod(1e300, 7))",
     "1\t-1\t1\t-0\t1.5\ttrue\n"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Lua50Test : public ::testing::TestWithParam<Case> {};

TEST_P(Lua50Test, PrintsWhatLua50Prints) {
  const Case& c = GetParam();
  ScriptEnv env;
  ASSERT_TRUE(env.Run(c.source)) << env.error();
  EXPECT_EQ(c.output, env.output());
}

INSTANTIATE_TEST_SUITE_P(Cases, Lua50Test, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (const char* p = info.param.name; *p; p++) n += std::isalnum((unsigned char)*p) ? *p : '_';
  return n;
});

}  // namespace
