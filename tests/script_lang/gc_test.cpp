// The incremental collector: write barriers, threads scanned again at the end
// of marking, weak tables, finalizers and the 5.0 collection interface while
// a cycle is under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>

#include "script/lang/lauxlib.h"
#include "script/lang/state.h"
#include "script_env.h"

namespace {

using lkl::G;
using lkl::GCObject;

// Drives the collector by hand: automatic steps are held off and every manual
// step does the least work (one object traversed or a few swept).
class Collector {
 public:
  explicit Collector(lua_State* L) : L_(L) {
    lua_setgcstress(L, 0);
    lua_setgcparams(L, 0, 1);
    Hold();
    while (G(L)->gcstate != lkl::GCS_PAUSE) Step();
  }
  // One step; true when it ended a cycle.
  bool Step() {
    bool ended = lua_gcstep(L_) != 0;
    Hold();
    return ended;
  }
  // Steps until `pred` holds while marking is under way; false if marking
  // ended first.
  bool MarkUntil(const std::function<bool()>& pred) {
    for (int i = 0; i < 1000000; i++) {
      if (G(L_)->gcstate == lkl::GCS_PROPAGATE && pred()) return true;
      Step();
      if (i > 0 && G(L_)->gcstate != lkl::GCS_PROPAGATE && G(L_)->gcstate != lkl::GCS_PAUSE) return false;
    }
    return false;
  }
  void FinishCycle() {
    while (!Step()) {
    }
  }
  bool InvariantHolds(std::string* why) { return lkl::gc_checkinvariant(L_, why); }
  // Whether `p` is still an object of the heap (not freed).
  bool InHeap(const void* p) const {
    for (GCObject* o = G(L_)->rootgc; o; o = o->gcnext)
      if (o == p) return true;
    for (GCObject* o = G(L_)->udatagc; o; o = o->gcnext)
      if (o == p) return true;
    return false;
  }

 private:
  void Hold() { G(L_)->GCthreshold = SIZE_MAX; }
  lua_State* L_;
};

GCObject* Global(lua_State* L, const char* name) {
  lua_getglobal(L, name);
  auto* o = static_cast<GCObject*>(const_cast<void*>(lua_topointer(L, -1)));
  lua_pop(L, 1);
  return o;
}

// Scripts record the address of an object with note(x) so a test can check
// afterwards that the object was not freed, without holding a reference.
const void* g_noted = nullptr;
int Note(lua_State* L) {
  g_noted = lua_topointer(L, 1);
  return 0;
}

struct BarrierCase {
  const char* name;
  const char* setup;     // defines the global `holder`
  const char* mutation;  // runs once `holder` is black; the new value is noted
  const char* check;     // expression that is "ok" when the value survived
};

// Each mutation stores a new table into an object that marking has already
// finished, from inside a function whose frame is gone before the cycle ends,
// so nothing but the store keeps the new table alive.
const BarrierCase kBarrierCases[] = {
    {"new_string_key", "holder = {}", "local function f() local t = {7}; note(t); holder.x = t end f()",
     "holder.x[1] == 7 and 'ok'"},
    {"existing_key", "holder = {x = 1}", "local function f() local t = {7}; note(t); holder.x = t end f()",
     "holder.x[1] == 7 and 'ok'"},
    {"array_slot", "holder = {1, 2, 3}", "local function f() local t = {7}; note(t); holder[2] = t end f()",
     "holder[2][1] == 7 and 'ok'"},
    {"new_numeric_key", "holder = {}", "local function f() local t = {7}; note(t); holder[1000] = t end f()",
     "holder[1000][1] == 7 and 'ok'"},
    {"table_as_key", "holder = {}", "local function f() local t = {7}; note(t); holder[t] = true end f()",
     "(function() for k in pairs(holder) do return k[1] == 7 and 'ok' end end)()"},
    {"rawset", "holder = {}", "local function f() local t = {7}; note(t); rawset(holder, 'x', t) end f()",
     "holder.x[1] == 7 and 'ok'"},
    {"table_insert", "holder = {}", "local function f() local t = {7}; note(t); table.insert(holder, t) end f()",
     "holder[1][1] == 7 and 'ok'"},
    {"setmetatable", "holder = {}", "local function f() local t = {7}; note(t); setmetatable(holder, t) end f()",
     "getmetatable(holder)[1] == 7 and 'ok'"},
    {"global", "holder = getfenv(1); existing = 1",
     "local function f() local t = {7}; note(t); existing = t end f()", "existing[1] == 7 and 'ok'"},
    {"closed_upvalue",
     "holder = (function() local v = 0; return function(x) if x then v = x end; return v end end)()",
     "local function f() local t = {7}; note(t); holder(t) end f()", "holder()[1] == 7 and 'ok'"},
    // Large tables take the marking barrier and are traversed in parts; the
    // first entry is in the part traversed first.
    {"large_table", "holder = {} for i = 1, 5000 do holder[i] = i end",
     "local function f() local t = {7}; note(t); holder[1] = t end f()", "holder[1][1] == 7 and 'ok'"},
    {"closure_environment", "holder = function() return 1 end",
     "local function f() local t = {7}; note(t); setfenv(holder, t) end f()", "getfenv(holder)[1] == 7 and 'ok'"},
};

class Barrier : public ::testing::TestWithParam<BarrierCase> {};

TEST_P(Barrier, StoreIntoBlackObjectKeepsValue) {
  const BarrierCase& c = GetParam();
  ScriptEnv env;
  lua_State* L = env.L();
  lua_register(L, "note", Note);
  ASSERT_TRUE(env.Run(c.setup)) << env.error();
  Collector gc(L);
  GCObject* holder = Global(L, "holder");
  // holder's upvalue (for the closure case) must be black too: closed upvalues
  // turn black as soon as their closure is traversed.
  ASSERT_TRUE(gc.MarkUntil([&] { return lkl::isblack(holder); }));
  g_noted = nullptr;
  ASSERT_TRUE(env.Run(c.mutation)) << env.error();
  ASSERT_NE(nullptr, g_noted);
  std::string why;
  EXPECT_TRUE(gc.InvariantHolds(&why)) << why;
  gc.FinishCycle();
  EXPECT_TRUE(gc.InHeap(g_noted)) << "the stored table was freed";
  EXPECT_EQ("ok", env.Eval(c.check));
}

INSTANTIATE_TEST_SUITE_P(Stores, Barrier, ::testing::ValuesIn(kBarrierCases),
                         [](const ::testing::TestParamInfo<BarrierCase>& i) { return std::string(i.param.name); });

// A closure is marked while its upvalue is still open (the variable lives on
// a suspended coroutine's stack); the coroutine then stores a new table in
// the variable and leaves its block, closing the upvalue. The value moved off
// the stack must be kept.
TEST(Collector, UpvalueClosedDuringMarking) {
  ScriptEnv env;
  lua_State* L = env.L();
  lua_register(L, "note", Note);
  ASSERT_TRUE(env.Run(R"(
    co = coroutine.create(function()
      do
        local v = {1}
        getv = function() return v end
        coroutine.yield()
        local function f() local t = {7}; note(t); v = t end f()
      end
      coroutine.yield()
    end)
    coroutine.resume(co))"))
      << env.error();
  Collector gc(L);
  GCObject* getv = Global(L, "getv");
  ASSERT_TRUE(gc.MarkUntil([&] { return lkl::isblack(getv); }));
  ASSERT_TRUE(env.Run("coroutine.resume(co)")) << env.error();
  std::string why;
  EXPECT_TRUE(gc.InvariantHolds(&why)) << why;
  gc.FinishCycle();
  EXPECT_TRUE(gc.InHeap(g_noted));
  EXPECT_EQ("7", env.Eval("getv()[1]"));
}

// A coroutine whose stack was scanned early in the cycle runs again and keeps
// a new table only in one of its locals: the atomic step must scan it again.
TEST(Collector, CoroutineResumedDuringMarking) {
  ScriptEnv env;
  lua_State* L = env.L();
  lua_register(L, "note", Note);
  ASSERT_TRUE(env.Run(R"(
    co = coroutine.create(function()
      coroutine.yield()
      local t = {7}
      note(t)
      coroutine.yield()
      return t[1]
    end)
    coroutine.resume(co))"))
      << env.error();
  Collector gc(L);
  GCObject* co = Global(L, "co");
  auto& again = G(L)->grayagain;
  ASSERT_TRUE(gc.MarkUntil([&] { return std::find(again.begin(), again.end(), co) != again.end(); }));
  ASSERT_TRUE(env.Run("coroutine.resume(co)")) << env.error();
  gc.FinishCycle();
  EXPECT_TRUE(gc.InHeap(g_noted));
  EXPECT_EQ("7", env.Eval("(function() local _, v = coroutine.resume(co) return v end)()"));
}

// A large table whose traversal has begun is resized (its entries move): the
// traversal starts over, so no entry is left unmarked.
TEST(Collector, LargeTableResizedDuringTraversal) {
  ScriptEnv env;
  lua_State* L = env.L();
  ASSERT_TRUE(env.Run("holder = {} for i = 1, 3000 do holder['k' .. i] = {i} end")) << env.error();
  Collector gc(L);
  GCObject* holder = Global(L, "holder");
  ASSERT_TRUE(gc.MarkUntil([&] { return G(L)->travtable == holder && G(L)->travpos > 0; }));
  ASSERT_TRUE(env.Run("for i = 3001, 6000 do holder['k' .. i] = i end")) << env.error();
  ASSERT_TRUE(gc.MarkUntil([&] { return G(L)->travtable == nullptr; }));
  std::string why;
  EXPECT_TRUE(gc.InvariantHolds(&why)) << why;
  gc.FinishCycle();
  EXPECT_EQ("4501500", env.Eval("(function() local s = 0 for i = 1, 3000 do s = s + holder['k' .. i][1] end return s end)()"));
}

// Native code storing through the interface: a userdata's metatable and an
// upvalue of a running native function.
int ReplaceUpvalue(lua_State* L) {
  lua_newtable(L);
  lua_pushnumber(L, 7);
  lua_rawseti(L, -2, 1);
  g_noted = lua_topointer(L, -1);
  lua_replace(L, lua_upvalueindex(1));
  return 0;
}
int ReadUpvalue(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  return 1;
}

TEST(Collector, NativeStoresIntoBlackObjects) {
  ScriptEnv env;
  lua_State* L = env.L();
  // holder: a native closure whose first upvalue the function replaces.
  lua_pushnil(L);
  lua_pushcclosure(L, ReplaceUpvalue, 1);
  lua_setglobal(L, "holder");
  lua_newuserdata(L, 8);
  lua_setglobal(L, "ud");
  Collector gc(L);
  GCObject* holder = Global(L, "holder");
  GCObject* ud = Global(L, "ud");
  ASSERT_TRUE(gc.MarkUntil([&] { return lkl::isblack(holder) && lkl::isblack(ud); }));
  ASSERT_TRUE(env.Run("holder()")) << env.error();
  const void* upvalue_table = g_noted;
  lua_getglobal(L, "ud");
  lua_newtable(L);
  const void* metatable = lua_topointer(L, -1);
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
  std::string why;
  EXPECT_TRUE(gc.InvariantHolds(&why)) << why;
  gc.FinishCycle();
  EXPECT_TRUE(gc.InHeap(upvalue_table));
  EXPECT_TRUE(gc.InHeap(metatable));
}

// Weak entries whose objects die while a cycle is under way are cleared when
// it ends; strong entries and strings stay.
TEST(Collector, WeakTablesClearedByIncrementalCycle) {
  ScriptEnv env;
  lua_State* L = env.L();
  ASSERT_TRUE(env.Run(R"(
    keep = {}
    wk = setmetatable({}, {__mode = "k"})
    wv = setmetatable({}, {__mode = "v"})
    wk[keep] = 1; wk[{}] = 2
    wv[1] = keep; wv[2] = {}; wv[3] = "text")"))
      << env.error();
  Collector gc(L);
  GCObject* wv = Global(L, "wv");
  ASSERT_TRUE(gc.MarkUntil([&] { return !lkl::iswhite(wv); }));
  // Written after the weak table was traversed: a new value that dies before
  // the cycle ends, and one that a strong table keeps.
  ASSERT_TRUE(env.Run("wv[4] = {}; local t = {}; keep.t = t; wv[5] = t")) << env.error();
  gc.FinishCycle();
  EXPECT_EQ("1 nil true nil text true",
            env.Eval("(function() local n = 0 for _ in pairs(wk) do n = n + 1 end "
                     "return n .. ' ' .. tostring(wv[2]) .. ' ' .. tostring(wv[1] == keep) .. ' ' .. "
                     "tostring(wv[4]) .. ' ' .. wv[3] .. ' ' .. tostring(wv[5] == keep.t) end)()"));
}

int g_finalized = 0;
int CountGc(lua_State*) {
  g_finalized++;
  return 0;
}

// A finalizer runs once, after the cycle that found its userdata unreachable;
// a userdata it brings back is kept until unreachable again, and its memory is
// freed by the following cycle.
TEST(Collector, FinalizersUnderIncrementalCycles) {
  ScriptEnv env;
  lua_State* L = env.L();
  g_finalized = 0;
  luaL_newmetatable(L, "Counted");
  lua_pushliteral(L, "__gc");
  lua_pushcfunction(L, CountGc);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  lua_newuserdata(L, 16);
  const void* u = lua_topointer(L, -1);
  luaL_getmetatable(L, "Counted");
  lua_setmetatable(L, -2);
  lua_setglobal(L, "u");
  Collector gc(L);
  ASSERT_TRUE(gc.MarkUntil([] { return true; }));
  ASSERT_TRUE(env.Run("u = nil")) << env.error();
  gc.FinishCycle();
  EXPECT_EQ(1, g_finalized);
  EXPECT_TRUE(gc.InHeap(u));  // kept for the cycle in which its finalizer ran
  gc.Step();
  gc.FinishCycle();
  EXPECT_EQ(1, g_finalized);
  EXPECT_FALSE(gc.InHeap(u));
}

// collectgarbage and gcinfo keep their 5.0 meaning with a cycle under way:
// a limit below the count collects everything unreachable now, a limit above
// it becomes the threshold gcinfo reports.
TEST(Collector, CollectgarbageDuringCycle) {
  ScriptEnv env;
  lua_State* L = env.L();
  ASSERT_TRUE(env.Run("garbage = {} for i = 1, 2000 do garbage[i] = {i} end")) << env.error();
  Collector gc(L);
  ASSERT_TRUE(gc.MarkUntil([&] { return G(L)->gray.size() > 3; }));
  ASSERT_TRUE(env.Run(R"(
    local before = gcinfo()
    garbage = nil
    collectgarbage()
    local after, threshold = gcinfo()
    assert(after < before - 50, before .. " -> " .. after)
    collectgarbage(after + 1000)
    local now, limit = gcinfo()
    assert(limit == after + 1000, limit)
  )")) << env.error();
  EXPECT_EQ(lkl::GCS_PAUSE, G(L)->gcstate);
}

// Under a memory limit a program that allocates far more than the limit in
// total, while keeping little alive, runs to its end: cycles start early and
// finish before the limit is reached.
TEST(Collector, ChurnUnderMemoryLimit) {
  ScriptEnv env;
  lua_State* L = env.L();
  lua_setlimits(L, 2u << 20, -1);
  ASSERT_TRUE(env.Run(R"(
    local keep = {}
    for i = 1, 300000 do keep[math.mod(i, 6000) + 1] = {i, i, i, i, "s" .. i} end
    print(keep[1][1])
  )")) << env.error();
  EXPECT_EQ("300000\n", env.output());
}

// Stress mode: a step at every allocation check over a program that mixes
// tables, closures, coroutines and strings gives the same results.
TEST(Collector, StressModeProgram) {
  ScriptEnv env;
  lua_State* L = env.L();
  lua_setgcstress(L, 1);
  ASSERT_TRUE(env.Run(R"(
    local root = {}
    for i = 1, 3000 do
      root[math.mod(i, 97) + 1] = {i, tostring(i), {i * 2}}
      local t = root[math.mod(i * 7, 97) + 1]
      if t then t[4] = {-i} end
    end
    local fs = {}
    for i = 1, 300 do local x = {i}; fs[math.mod(i, 10) + 1] = function() x = {x[1] + 1}; return x[1] end end
    local co = coroutine.wrap(function() for i = 1, 500 do coroutine.yield({i}) end end)
    local s = 0
    for i = 1, 500 do s = s + co()[1] end
    for i = 1, 10 do s = s + fs[i]() end
    for k, v in pairs(root) do s = s + v[1] + v[3][1] + (v[4] and v[4][1] or 0) end
    print(s, root[1][2])
  )")) << env.error();
  lua_setgcstress(L, 0);
  EXPECT_EQ("841885\t2910\n", env.output());
}

}  // namespace
