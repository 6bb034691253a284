/*
 * Exercises the script host. It covers running files through a compile cache that all TScript
 * instances share, preloading chunks through asset maps, and logging failures. It also runs a
 * chunk's returned function as a coroutine task that native code suspends with Schedule and a
 * yield. The fixture swaps the clock for virtual time starting at 1000, so a test advances time
 * and then asks ShouldRun and DoTask to resume the task. While the coroutine waits, calls into the
 * script go through DeferCall, which a subclass may take over. Other tests cover the Pop readers,
 * SetGlobal under a strict globals metatable, error reports to the script, and pending deletes.
 */
#include "script/script.h"

#include "app/platform_time.h"
#include "platform/time.h"
#include "res/asset_loader.h"
#include "res/asset_map.h"
#include "script/binding.h"
#include "script/lang/lua.h"
#include "script/lua_handles.h"
#include "script/script_code.h"
#include "script_fixture.h"

namespace {

class ScriptTest : public ScriptTestBase {
 protected:
  void SetUp() override {
    ScriptTestBase::SetUp();
    platform::UseVirtualTime(true);
    platform::SetVirtualTime(1000);
    SetPlatformTimeBase(1000);
  }
  void TearDown() override {
    platform::UseVirtualTime(false);
    ScriptTestBase::TearDown();
  }
  // Static so one test can read globals from several TScript instances.
  static std::string Global(TScript& s, const char* name) {
    lua_getglobal(s.GetState(), name);
    return s.PopString();
  }
};

TEST_F(ScriptTest, FileRunTwiceIsCompiledOnceAndPrecompiledFilesSkipTheCompiler) {
  AddFile("scripts/count.lua", "counter = (counter or 0) + 1\n");
  TScript a, b;
  int before = ScriptCompileCount();
  EXPECT_TRUE(a.RunFile("scripts/count.lua"));
  EXPECT_TRUE(b.RunFile("scripts/count.lua"));
  EXPECT_TRUE(a.RunFile("scripts/count.lua"));
  // Three runs over two states compile once; counter is 2 because a ran the chunk twice in its own
  // state, while b keeps a separate one.
  EXPECT_EQ(ScriptCompileCount() - before, 1);
  EXPECT_EQ(Global(a, "counter"), "2");

  // A precompiled copy of a chunk runs without the compiler.
  auto code = GetScriptCode("scripts/count.lua");
  ASSERT_TRUE(code);
  AddFile("scripts/count.luc", code->Bytes());
  assets_.Remove("scripts/count.luc");
  before = ScriptCompileCount();
  TScript c;
  EXPECT_TRUE(c.RunFile("scripts/count.luc"));
  EXPECT_EQ(ScriptCompileCount(), before);
  // A new state starts without counter, so its single run gives 1.
  EXPECT_EQ(Global(c, "counter"), "1");
}

TEST_F(ScriptTest, AssetMapsPreloadScriptChunksForLaterRuns) {
  AddFile("scripts/preloaded.lua", "loaded = (loaded or 0) + 1\n");
  AddFile("scripts/broken.lua", "x = = 1\n");
  RegisterScriptCodeLoader();
  int before = ScriptCompileCount();
  TAssetMap map;
  // The name has no extension, yet the loader registered above compiles scripts/preloaded.lua for
  // it.
  map.AddAsset("scripts/preloaded");
  EXPECT_TRUE(map.HasAsset("scripts/preloaded"));
  EXPECT_EQ(ScriptCompileCount() - before, 1);
  TScript s;
  EXPECT_TRUE(s.RunFile("scripts/preloaded.lua"));
  EXPECT_EQ(ScriptCompileCount() - before, 1);  // the map's chunk was used
  EXPECT_EQ(Global(s, "loaded"), "1");
  map.AddAsset("scripts/broken.lua");
  EXPECT_FALSE(map.HasAsset("scripts/broken.lua"));
  EXPECT_TRUE(Logged("Lua error: scripts/broken.lua:1:")) << AllLog();
  EXPECT_TRUE(Logged("TAssetMap::AddAsset: Error loading scripts/broken.lua")) << AllLog();
  // Removes the loader for the lua extension so later tests compile on demand again.
  UnregisterAssetLoader("lua");
}

TEST_F(ScriptTest, FailuresLogTheirLinesAndKeepTheStack) {
  AddFile("scripts/bad_syntax.lua", "x = = 1\n");
  AddFile("scripts/bad_run.lua", "local t = nil\nreturn t.field\n");
  TScript s;
  // Recorded so the last check proves that none of the three failures leaves values on the stack.
  int top = lua_gettop(s.GetState());
  EXPECT_FALSE(s.RunFile("scripts/missing.lua"));
  EXPECT_TRUE(Logged("Lua error: cannot read scripts/missing.lua")) << AllLog();
  EXPECT_FALSE(s.RunFile("scripts/bad_syntax.lua"));
  EXPECT_TRUE(Logged("Lua error: scripts/bad_syntax.lua:1:")) << AllLog();
  EXPECT_FALSE(s.RunFile("scripts/bad_run.lua"));
  EXPECT_TRUE(Logged("Failed to run script scripts/bad_run.lua: 1")) << AllLog();
  EXPECT_TRUE(Logged("attempt to index local `t' (a nil value)")) << AllLog();
  EXPECT_EQ(lua_gettop(s.GetState()), top);
}

// A native function that waits: schedules the script and yields.
int WaitMs(lua_State* L) {
  // FromState maps the raw state back to its TScript; when none is found, the function still
  // yields, just without a wake-up time.
  TScript* script = TScript::FromState(L);
  int ms = static_cast<int>(lua_tonumber(L, 1));
  if (script) script->Schedule(ms, true, true, false);
  return lua_yield(L, 0);
}

TEST_F(ScriptTest, ChunkReturningAFunctionRunsAsACoroutineTask) {
  AddFile("scripts/body.lua",
          "steps = 0\n"
          "return function()\n"
          "  steps = 1\n"
          "  WaitMs(100)\n"
          "  steps = 2\n"
          "  WaitMs(100)\n"
          "  steps = 3\n"
          "end\n");
  TScript s;
  RegisterRaw(s.GetState(), "WaitMs", &WaitMs);
  ASSERT_TRUE(s.RunFile("scripts/body.lua"));
  EXPECT_EQ(Global(s, "steps"), "1");  // ran up to its first wait
  EXPECT_TRUE(s.IsSuspended());
  // Time is still 1000, before the 100 ms wait has passed, so the task is not yet due.
  EXPECT_FALSE(s.ShouldRun(0));
  platform::AdvanceVirtualTime(100);
  ASSERT_TRUE(s.ShouldRun(0));
  s.DoTask();
  EXPECT_EQ(Global(s, "steps"), "2");
  platform::AdvanceVirtualTime(100);
  s.DoTask();
  EXPECT_EQ(Global(s, "steps"), "3");
  EXPECT_FALSE(s.IsSuspended());
  EXPECT_EQ(s.due, -1);  // the task stops when the body returns
}

// Takes every deferred call by keeping its closure and returning true, so RunFunction leaves the
// call for the test to run later; the base TScript declines and runs the call at once, as a later
// test shows.
class DeferringScript : public TScript {
 public:
  std::vector<std::unique_ptr<TLuaFunction>> queued;

 protected:
  bool DeferCall(std::unique_ptr<TLuaFunction>& closure) override {
    queued.push_back(std::move(closure));
    return true;
  }
};

// A body that returns or fails before its first wait leaves nothing to
// resume: the task is not left scheduled.
TEST_F(ScriptTest, BodyThatEndsBeforeItsFirstWaitIsNotScheduled) {
  struct Case {
    const char* what;
    const char* body;
  } cases[] = {
      {"returns", "return function() done = 1 end\n"},
      {"fails", "return function() error('early') end\n"},
  };
  for (const Case& c : cases) {
    AddFile("scripts/quick.lua", c.body);
    TScript s;
    s.RunFile("scripts/quick.lua");
    EXPECT_FALSE(s.IsSuspended()) << c.what;
    EXPECT_FALSE(s.ShouldRun(0)) << c.what;
    // The guard means a task wrongly left scheduled would be resumed, and that would show up as a
    // "cannot resume" log line.
    if (s.ShouldRun(0)) s.DoTask();
    EXPECT_FALSE(Logged("cannot resume")) << c.what << AllLog();
  }
}

TEST_F(ScriptTest, CallWhileWaitingIsDeferredWithItsArguments) {
  AddFile("scripts/wait.lua", "return function() WaitMs(1000) end\n");
  AddFile("scripts/record.lua", "function Record(a, b) recorded = a .. '+' .. b end\n");
  DeferringScript s;
  RegisterRaw(s.GetState(), "WaitMs", &WaitMs);
  ASSERT_TRUE(s.RunFile("scripts/record.lua"));
  ASSERT_TRUE(s.RunFile("scripts/wait.lua"));
  ASSERT_TRUE(s.IsSuspended());
  lua_State* L = s.GetState();
  int top = lua_gettop(L);
  lua_getglobal(L, "Record");
  lua_pushstring(L, "one");
  lua_pushnumber(L, 2);
  // The function and its two arguments leave the stack bound into one closure, so the top is back
  // where it was and Record has not run yet.
  EXPECT_EQ(s.RunFunction(2, 0), 0);
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_EQ(Global(s, "recorded"), "");  // not yet
  ASSERT_EQ(s.queued.size(), 1u);
  // Running the queued closure applies the saved arguments, giving "one+2".
  s.queued[0]->Call();
  EXPECT_EQ(Global(s, "recorded"), "one+2");
}

TEST_F(ScriptTest, PlainScriptRunsADeclinedDeferredCallAtOnce) {
  AddFile("scripts/wait.lua", "return function() WaitMs(1000) end\n");
  TScript s;
  RegisterRaw(s.GetState(), "WaitMs", &WaitMs);
  s.DoString("function Mark(x) marked = x end");
  ASSERT_TRUE(s.RunFile("scripts/wait.lua"));
  lua_getglobal(s.GetState(), "Mark");
  lua_pushstring(s.GetState(), "now");
  // DeferCall declines here, so Mark runs inside RunFunction even though the coroutine is still
  // waiting.
  EXPECT_EQ(s.RunFunction(1, 0), 0);
  EXPECT_EQ(Global(s, "marked"), "now");
}

TEST_F(ScriptTest, PopBoolFollowsTheValueType) {
  TScript s;
  lua_State* L = s.GetState();
  struct Case {
    const char* expr;
    bool value;
    const char* logged;
  } cases[] = {{"nil", false, nullptr},
               {"true", true, nullptr},
               {"false", false, nullptr},
               {"3", true, nullptr},
               {"0", false, nullptr},
               {"'1'", false, "PopBool used on lua string 1"},
               {"{}", false, "PopBool used on a type that isn't a number, a boolean, or nil. (type: 5)"}};
  for (const Case& c : cases) {
    // Cleared for each case so that each Logged check sees only that case's messages.
    log_.clear();
    s.DoString((std::string("return ") + c.expr).c_str(), -1, 1);
    // Numbers read as true unless they are zero, unlike script truth where 0 is true; strings and
    // tables read as false and are logged, with the type number in the table's message.
    EXPECT_EQ(s.PopBool(), c.value) << c.expr;
    if (c.logged) EXPECT_TRUE(Logged(c.logged)) << c.expr << AllLog();
    else EXPECT_TRUE(log_.empty()) << c.expr << AllLog();
  }
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptTest, ResultReadersAndGlobals) {
  TScript s;
  s.SetGlobal("name", std::string("Brambly"));
  s.SetGlobal("count", 4.5);
  s.DoString("return name .. count", -1, 1);
  EXPECT_EQ(s.PopString(), "Brambly4.5");
  s.DoString("return {1, 2.5, 3}", -1, 1);
  // PopQuad reads up to four array entries and fills the rest with 0, so {1, 2.5, 3} gives 2.5 at
  // index 1 and 0 at index 3.
  auto q = s.PopQuad();
  EXPECT_FLOAT_EQ(q[1], 2.5f);
  EXPECT_FLOAT_EQ(q[3], 0.0f);
  s.DoString("return 7", -1, 1);
  EXPECT_EQ(s.PopNumber(), 7);
  EXPECT_EQ(lua_gettop(s.GetState()), 0);
}

// Content may guard its globals with a metatable that raises an error for
// every unknown name. The engine's own reads and writes of its globals must
// not run into it: outside a protected call that error ends the process.
const char kStrictGlobals[] =
    "setmetatable(_G, { __index = function(t, k) error('undeclared global ' .. tostring(k), 2) end,"
    "  __newindex = function(t, k, v) error('undeclared global ' .. tostring(k), 2) end })";

TEST_F(ScriptTest, EngineGlobalsIgnoreAStrictGlobalsMetatable) {
  AddFile("scripts/wait.lua", "return function() WaitMs(1000) end\n");
  TScript s;
  lua_State* L = s.GetState();
  RegisterRaw(L, "WaitMs", &WaitMs);
  s.DoString("function Mark(x) rawset(_G, 'marked', x) end");
  ASSERT_TRUE(s.RunFile("scripts/wait.lua"));
  s.DoString(kStrictGlobals);
  // Reads with lua_rawget on the globals table, so the strict metatable's __index never runs.
  auto raw = [L](const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
    lua_pop(L, 1);
    return out;
  };

  // Both writes land in the raw globals despite __newindex, so SetGlobal writes past the
  // metatable.
  s.SetGlobal("gWidth", 5.0);
  s.SetGlobal("gName", std::string("n"));
  EXPECT_EQ(raw("gWidth"), "5");
  EXPECT_EQ(raw("gName"), "n");
  // An error report looks for the script's own handler, which is not there.
  s.DoString("undeclared()");
  EXPECT_TRUE(Logged("undeclared global undeclared")) << AllLog();
  // A call while the coroutine waits is bound by a helper made on first use.
  lua_pushstring(L, "Mark");
  // Fetched raw as well; the RunFunction below must bind the call while the coroutine waits
  // without tripping either metamethod.
  lua_rawget(L, LUA_GLOBALSINDEX);
  lua_pushstring(L, "now");
  EXPECT_EQ(s.RunFunction(1, 0), 0);
  EXPECT_EQ(raw("marked"), "now") << AllLog();
  EXPECT_EQ(TScript::FromState(L), &s);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptTest, DoStringReportsParseAndRunErrorsToTheScript) {
  TScript s;
  s.DoString("function LuaErrorMessage(m) last = m end");
  s.DoString("x = = 2");
  EXPECT_TRUE(Logged("DoLuaString Lua Error: ")) << AllLog();
  // The handler receives the message with a suffix naming the phase: parsing here, and running for
  // the error call below.
  EXPECT_NE(Global(s, "last").find("\n\twhen parsing"), std::string::npos);
  s.DoString("error('boom')");
  EXPECT_NE(Global(s, "last").find("boom\n\twhen running"), std::string::npos) << Global(s, "last");
  s.DoString("seen = LUA_PATH");
  // Scripts run by DoString see LUA_PATH set to the host's script path.
  EXPECT_EQ(Global(s, "seen"), ScriptPath());
  EXPECT_EQ(lua_gettop(s.GetState()), 0);
}

TEST_F(ScriptTest, ToParamsAndDumpTable) {
  TScript s;
  s.DoString("function DebugOut(t) dumped = t end");
  // toparams spreads the table's entries as separate results; with one result requested, only "a"
  // remains.
  s.DoString("return toparams({'a', 'b', 'c'})", -1, 1);
  EXPECT_EQ(s.PopString(), "a");
  // An empty table spreads to no values at all, so arg.n is 0.
  s.DoString("count = 0; function f(...) count = arg.n end; f(toparams({}))");
  EXPECT_EQ(Global(s, "count"), "0");
  s.DoString("DumpTable({k = 'v'})");
  // DumpTable hands its text to DebugOut: a header, one indented line per key, and a blank line.
  EXPECT_EQ(Global(s, "dumped"), "Dump Table: \n  k -> v\n\n");
  s.DoString("DumpTable({a = {b = {c = {d = {e = {f = {g = 1}}}}}}})");
  std::string dumped = Global(s, "dumped");
  // Seven nested tables go deeper than DumpTable prints, so the deepest level becomes a "..." line
  // and g never appears.
  EXPECT_NE(dumped.find("            ...\n"), std::string::npos) << dumped;
  EXPECT_EQ(dumped.find("g -> 1"), std::string::npos);
}

TEST_F(ScriptTest, PendingObjectsAreDeletedAtTheNextEntry) {
  struct Flag {
    bool* deleted;
    ~Flag() { *deleted = true; }
  };
  bool deleted = false;
  TScript s;
  // The object is held, not destroyed, until the script is next entered; DoString counts as such
  // an entry.
  s.AddPendingDelete(std::unique_ptr<Flag>(new Flag{&deleted}));
  EXPECT_FALSE(deleted);
  s.DoString("x = 1");
  EXPECT_TRUE(deleted);
}

}  // namespace
