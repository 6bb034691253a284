/*
 * Checks the glue that exposes native C++ functions, object methods and raw stack functions to
 * scripts, and the handles that hold script tables and functions from native code. Each test
 * registers bindings on the fixture's TScript state, calls them through one-line script
 * expressions and reads the results back as text. Argument conversion is pinned down case by case,
 * including clamping, NaN and wrong types. Most tests end by checking that the stack top is back
 * to zero, because bindings and handles must leave nothing pushed.
 */
#include "script/binding.h"

#include "app/game_state.h"
#include "script/game_state_functions.h"
#include "script/lua_handles.h"
#include "script/script.h"
#include "script_fixture.h"

namespace {

// Gives each test a fresh TScript; both helpers pop what they push, so the stack-top checks at the
// end of each test see only what the bindings left.
class BindingTest : public ScriptTestBase {
 protected:
  // Reads a global directly (a call while the coroutine waits is deferred).
  std::string Global(const char* name) {
    lua_getglobal(script_.GetState(), name);
    return script_.PopString();
  }
  // Wraps the expression in a return statement and asks DoString for one result, which PopString
  // takes off the stack as text, so Half(3) reads as "1.5".
  std::string Eval(const char* expr) {
    script_.DoString((std::string("return ") + expr).c_str(), -1, 1);
    return script_.PopString();
  }
  TScript script_;
};

// Set only by Remember, so the test can see that a call with no result still ran.
std::string gLast;
std::string Concat(std::string a, std::string b) { return a + "|" + b; }
int AddInts(int a, int b) { return a + b; }
unsigned Twice(unsigned a) { return a * 2; }
double Half(double x) { return x / 2; }
float Third(float x) { return x / 3; }
bool Not(bool b) { return !b; }
void Remember(std::string s) { gLast = s; }
// Receives a null pointer when the argument is not a table, as the 'text' case shows, and falls
// back to "none" when the field is absent.
std::string TableField(std::unique_ptr<TLuaTable> t) { return t ? t->GetString("name", "none") : "no table"; }

TEST_F(BindingTest, EachAdapterTypeConvertsArgumentsAndResults) {
  lua_State* L = script_.GetState();
  RegisterFunction(L, "Concat", &Concat);
  RegisterFunction(L, "AddInts", &AddInts);
  RegisterFunction(L, "Twice", &Twice);
  RegisterFunction(L, "Half", &Half);
  RegisterFunction(L, "Third", &Third);
  RegisterFunction(L, "Not", &Not);
  RegisterFunction(L, "Remember", &Remember);
  RegisterFunction(L, "TableField", &TableField);
  struct Case {
    const char* expr;
    const char* result;
  } cases[] = {
      {"Concat('a', 'b')", "a|b"},
      {"Concat(12, nil)", "12|"},         // numbers convert, nil is empty
      {"Concat({}, print)", "|"},         // other types are empty too
      {"AddInts(2.9, -1.9)", "1"},        // integers truncate
      {"AddInts('5', 'x')", "5"},         // numeric strings convert, others are 0
      {"AddInts(0/0, 1)", "1"},           // NaN is 0
      {"AddInts(1/0, -1)", "2147483646"}, // out of range clamps to the int range
      {"AddInts(-1e300, 1)", "-2147483647"},
      {"Twice(-5)", "0"},
      {"Twice(1e10)", "4294967294"},
      {"Twice(21)", "42"},
      {"Half(3)", "1.5"},
      {"Third(3)", "1"},
      {"tostring(Not(nil))", "true"},
      {"tostring(Not(0))", "false"},      // 0 is true in scripts
      {"(function(...) return arg.n end)(Remember('kept'))", "0"},  // void gives no result
      {"TableField({name = 'n1'})", "n1"},
      {"TableField({})", "none"},
      {"TableField('text')", "no table"},
  };
  // Worked values: 1/0 clamps to 2147483647, and adding -1 gives 2147483646; -1e300 clamps to
  // -2147483648, and adding 1 gives -2147483647; for unsigned, -5 clamps to 0, and 1e10 clamps to
  // 4294967295, whose doubling wraps to 4294967294.
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.result) << c.expr;
  EXPECT_EQ(gLast, "kept");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BindingTest, FunctionsOfOneSignatureShareTheirAdapter) {
  lua_State* L = script_.GetState();
  RegisterFunction(L, "Half", &Half);
  RegisterFunction(L, "Half2", &Half);
  lua_getglobal(L, "Half");
  lua_getglobal(L, "Half2");
  // lua_tocfunction returns the native entry point itself, so both registrations report one shared
  // adapter.
  EXPECT_EQ(lua_tocfunction(L, -1), lua_tocfunction(L, -2));
  lua_settop(L, 0);
}

// Keeps a running total and returns it, so a script call shows which instance a bound method
// reached.
struct Counter {
  int value = 0;
  int Add(int n) {
    value += n;
    return value;
  }
  void Reset() { value = 0; }
};

TEST_F(BindingTest, MemberFunctionsCallTheirObjectAndCanGoIntoClassTables) {
  lua_State* L = script_.GetState();
  Counter a, b;
  RegisterMethod(L, "AddA", &a, &Counter::Add);
  // With the trailing -1, the methods go into the table on top of the stack instead of becoming
  // globals; lua_setglobal then pops that table as counterB.
  lua_newtable(L);
  RegisterMethod(L, "Add", &b, &Counter::Add, -1);
  RegisterMethod(L, "Reset", &b, &Counter::Reset, -1);
  lua_setglobal(L, "counterB");
  // Both calls reach a: 3, then 3 + 4 = 7, so the sum is 10 and a.value ends at 7 while b is
  // untouched.
  EXPECT_EQ(Eval("AddA(3) + AddA(4)"), "10");
  EXPECT_EQ(Eval("counterB.Add(5)"), "5");
  script_.DoString("counterB.Reset()");
  EXPECT_EQ(a.value, 7);
  EXPECT_EQ(b.value, 0);
}

// A raw function sees the whole stack: it adds every argument and reports the count as a second
// result. After the total is pushed, the top is one past the arguments, so Sum(1, 1) has top 3 and
// reports 2.
int Sum(lua_State* L) {
  double total = 0;
  for (int i = 1; i <= lua_gettop(L); ++i) total += lua_tonumber(L, i);
  lua_pushnumber(L, total);
  lua_pushnumber(L, lua_gettop(L) - 1);
  return 2;
}

int Pause(lua_State* L) { return lua_yield(L, 0); }

TEST_F(BindingTest, RawFunctionsAreVariadicAndMayYield) {
  lua_State* L = script_.GetState();
  RegisterRaw(L, "Sum", &Sum);
  RegisterRaw(L, "Pause", &Pause);
  EXPECT_EQ(Eval("(Sum(1, 2, 3, 4))"), "10");
  script_.DoString("local s, n = Sum(1, 1); got = n");
  EXPECT_EQ(Eval("got"), "2");
  // The chunk returns a function, so RunFile runs it as a coroutine, which stops at Pause with
  // phase already 1.
  AddFile("scripts/pausing.lua", "return function() phase = 1; Pause(); phase = 2 end\n");
  ASSERT_TRUE(script_.RunFile("scripts/pausing.lua"));
  EXPECT_EQ(Global("phase"), "1");
  EXPECT_EQ(script_.Resume(0), 0);
  EXPECT_EQ(Global("phase"), "2");
  EXPECT_FALSE(script_.IsSuspended());
}

TEST_F(BindingTest, HandlesKeepValuesAliveAndReadTables) {
  lua_State* L = script_.GetState();
  script_.DoString("t = {name = 'box', size = 3, [1] = 'first', rect = {1, 2}, sub = {x = 1}}", -1, 0);
  lua_getglobal(L, "t");
  // The handle takes the table from the top of the stack and pops it, as the next check shows.
  TLuaTable t(L);
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_TRUE(t.Has("name"));
  EXPECT_FALSE(t.Has("absent"));
  EXPECT_TRUE(t.Has(1.0));
  EXPECT_EQ(t.GetString("name"), "box");
  EXPECT_EQ(t.GetString(1.0), "first");
  EXPECT_EQ(t.GetString("absent", "dflt"), "dflt");
  EXPECT_EQ(t.GetNumber("size"), 3);
  EXPECT_EQ(t.GetNumber("name", -1), -1);
  EXPECT_TRUE(t.GetTable("sub"));
  EXPECT_FALSE(t.GetTable("name"));
  // The default fills the slots the table lacks: rect has only 1 and 2, so the result is {1, 2, 9,
  // 9}.
  auto r = t.GetFloat4("rect", {9, 9, 9, 9});
  EXPECT_EQ(r, (std::array<float, 4>{1, 2, 9, 9}));
  EXPECT_EQ(t.GetFloat4("absent", {5, 6, 7, 8}), (std::array<float, 4>{5, 6, 7, 8}));
  EXPECT_EQ(lua_gettop(L), 0);

  // The handle keeps the table after the global is gone.
  script_.DoString("t = nil; collectgarbage()");
  // The handle's own reference keeps the table from being collected after the global is cleared.
  EXPECT_EQ(t.GetString("name"), "box");

  script_.DoString("function f() called = (called or 0) + 1 end");
  lua_getglobal(L, "f");
  auto fn = std::make_unique<TLuaFunction>(L);
  EXPECT_EQ(fn->Call(), 0);
  EXPECT_EQ(Eval("called"), "1");
  lua_pushnumber(L, 3);
  TLuaFunction notAFunction(L);
  EXPECT_EQ(notAFunction.Call(), 0);

  script_.DoString("function g() error('inside') end");
  lua_getglobal(L, "g");
  TLuaFunction failing(L);
  // A script error gives a nonzero status and a log line instead of propagating.
  EXPECT_NE(failing.Call(), 0);
  EXPECT_TRUE(Logged("Lua error: ")) << AllLog();
  EXPECT_EQ(lua_gettop(L), 0);

  // Dropping a handle clears its registry slot.
  const void* key = fn.get();
  fn.reset();
  // The handle's address, as light userdata, is its registry key; after the reset, that key maps
  // to nil.
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_settop(L, 0);
}

// A table argument read by a function that a coroutine called: the handle
// outlives the coroutine and works on the main thread.
std::unique_ptr<TLuaTable> gKeptTable;
void KeepTable(std::unique_ptr<TLuaTable> t) { gKeptTable = std::move(t); }

TEST_F(BindingTest, HandleMadeOnACoroutineOutlivesIt) {
  lua_State* L = script_.GetState();
  RegisterFunction(L, "KeepTable", &KeepTable);
  // KeepTable runs on the coroutine's thread, so the table handle is built there.
  script_.DoString("local co = coroutine.create(function() KeepTable{ name = 'kept' } end) coroutine.resume(co)");
  script_.DoString("collectgarbage()");
  ASSERT_NE(gKeptTable, nullptr);
  // The handle records the main state, not the coroutine thread, which is why it still reads the
  // table after the coroutine is gone.
  EXPECT_EQ(gKeptTable->State(), L);
  EXPECT_EQ(gKeptTable->GetString("name"), "kept");
  EXPECT_EQ(lua_gettop(L), 0);
  // Released while the state still exists, since the global would otherwise outlive this test's
  // TScript.
  gKeptTable.reset();
}

TEST_F(BindingTest, GameStateFunctions) {
  TGameState::Destroy();
  RegisterGameStateFunctions(script_.GetState());
  script_.DoString("_SetState('++level', '') _SetState('++level', '') _SetState('mute', 1)");
  // Each '++level' adds one to the unset level, so two of them give 2; setting mute to 1 makes
  // QueryMuteGame true.
  EXPECT_EQ(Eval("GetState('level')"), "2");
  EXPECT_EQ(Eval("tostring(QueryMuteGame())"), "true");
  EXPECT_EQ(Eval("tostring(QueryRestartMode())"), "false");
  EXPECT_EQ(Eval("tostring(QueryJumpToMenu())"), "false");
  TGameState::Destroy();
}

}  // namespace
