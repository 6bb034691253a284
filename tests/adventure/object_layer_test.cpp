// The game-object layer: handles, class tables, dispatch with its checks of
// `this`, parameter kinds, Factory, enumerations and game-wide functions.
#include <gtest/gtest.h>

#include <cmath>

#include "app/game_state.h"
#include "game/adventure/base_obj.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/dispatch.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/mesh.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "game/adventure/zv_lua.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"
#include "tests/common/log_and_files.h"

namespace {

// A small class family for the tests: tProbe derives from tProbeBase.
class tProbeBase : public baseObj {
 public:
  static const ClassRecord kClassRecord;
  // The derived constructor runs after this one and replaces the record, so a tProbe ends up with
  // tProbe's record.
  tProbeBase() { SetClassRecord(&kClassRecord); }
  void Poke() { ++pokes; }
  int32_t Twice(int32_t n) { return 2 * n; }
  int pokes = 0;
};

class tProbe : public tProbeBase {
 public:
  static const ClassRecord kClassRecord;
  tProbe() { SetClassRecord(&kClassRecord); }
  void TakeInt(int32_t n) { lastInt = n; }
  void TakeRect(TRect r) { lastRect = r; }
  void TakeColor(TColor c) { lastColor = c; }
  void TakePoint(TVec2 p) { lastPoint = p; }
  void TakeObject(tProbeBase* o) { lastObject = o; }
  void TakeFour(int32_t a, float b, bool c, std::string d) { four = std::to_string(a) + "/" + std::to_string(b) + "/" + (c ? "T" : "F") + "/" + d; }
  TVec2 Where() { return TVec2{3.5f, -2}; }
  std::string Join(std::string a, std::string b) { return a + "+" + b; }
  // Pushes the count of values on the Lua stack, which includes the object itself. p:Count(1, 2)
  // therefore gives 3.
  int Count(zvLua L) {
    L.pushnumber(L.gettop());
    return 1;
  }
  int32_t lastInt = -99;
  TRect lastRect{-1, -1, -1, -1};
  TColor lastColor{-1, -1, -1, -1};
  TVec2 lastPoint{-1, -1};
  // A non-null value that no call would pass, so a later nullptr shows that the call stored a
  // refusal.
  tProbeBase* lastObject = reinterpret_cast<tProbeBase*>(1);
  std::string four;
};

// The fields are the name, a null creator (so Factory refuses this class), the method
// registration, and the parent record that method lookup falls back to.
const ClassRecord tProbeBase::kClassRecord = {
    "tProbeBase", nullptr,
    [](lua_State* L) {
      RegisterObjectMethod(L, "Poke", &tProbeBase::Poke);
      RegisterObjectMethod(L, "Twice", &tProbeBase::Twice);
    },
    &baseObj::kClassRecord};
const ClassRecord tProbe::kClassRecord = {
    "tProbe", nullptr,
    [](lua_State* L) {
      RegisterObjectMethod(L, "TakeInt", &tProbe::TakeInt);
      RegisterObjectMethod(L, "TakeRect", &tProbe::TakeRect);
      RegisterObjectMethod(L, "TakeColor", &tProbe::TakeColor);
      RegisterObjectMethod(L, "TakePoint", &tProbe::TakePoint);
      RegisterObjectMethod(L, "TakeObject", &tProbe::TakeObject);
      RegisterObjectMethod(L, "TakeFour", &tProbe::TakeFour);
      RegisterObjectMethod(L, "Where", &tProbe::Where);
      RegisterObjectMethod(L, "Join", &tProbe::Join);
      RegisterObjectMethod(L, "Count", &tProbe::Count);
    },
    &tProbeBase::kClassRecord};

class ObjectLayerTest : public ::testing::Test, public LogAndMemoryFiles {
 protected:
  ObjectLayerTest() {
    L = lua_open();
    luaopen_base(L);
    lua_settop(L, 0);
    RegisterGameBindings(L);
    // The base's tables are registered before the derived class, so the parent exists when tProbe
    // names it. The methods go into the table left on the stack, which is then popped.
    for (const ClassRecord* record : {&tProbeBase::kClassRecord, &tProbe::kClassRecord}) {
      RegisterClassTables(L, record->name, record->parent->name);
      record->registerMethods(L);
      lua_pop(L, 1);
    }
  }
  ~ObjectLayerTest() override {
    // The object is destroyed while the Lua state it registered with is still open.
    probe.reset();
    lua_close(L);
  }

  // Runs `code`; "" or the error message.
  std::string Run(const std::string& code) {
    // On a load or call error the message is on top of the stack. It is copied and popped so the
    // stack stays level.
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
      lua_pop(L, 1);
      return error;
    }
    return "";
  }
  double Number(const char* global) {
    lua_getglobal(L, global);
    double n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return n;
  }
  std::string Text(const char* global) {
    lua_getglobal(L, global);
    // A non-string value is shown as its type name in angle brackets, for example "<nil>".
    std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<" + std::string(lua_typename(L, lua_type(L, -1))) + ">";
    lua_pop(L, 1);
    return s;
  }
  // A probe whose table is the global "p".
  tProbe& MakeProbe() {
    // Replaces any earlier probe and rebinds "p" to the new one's table.
    probe = std::make_unique<tProbe>();
    probe->CreateLuaObject(L);
    probe->PushLuaObject(L);
    lua_setglobal(L, "p");
    return *probe;
  }

  lua_State* L;
  std::unique_ptr<tProbe> probe;
};

TEST_F(ObjectLayerTest, MethodsOfTheParentClassAreFoundThroughTheMethodTable) {
  tProbe& p = MakeProbe();
  // rawget skips metatables. A nil here means Poke is absent from tProbe's own method table and
  // p:Poke() reached it through the parent.
  ASSERT_EQ(Run("p:Poke(); n = p:Twice(21); own = rawget(vtable.tProbe.__index, 'Poke')"), "");
  EXPECT_EQ(p.pokes, 1);
  EXPECT_EQ(Number("n"), 42);
  EXPECT_EQ(Text("own"), "<nil>");  // found through the parent, not copied
}

TEST_F(ObjectLayerTest, ParameterKindsConvertByTheirRules) {
  tProbe& p = MakeProbe();
  // true becomes 1. -7.9 is truncated toward zero to -7, 1e12 is clamped to INT32_MAX, and NaN
  // becomes 0.
  ASSERT_EQ(Run("p:TakeInt(true)"), "");
  EXPECT_EQ(p.lastInt, 1);
  ASSERT_EQ(Run("p:TakeInt(-7.9)"), "");
  EXPECT_EQ(p.lastInt, -7);
  ASSERT_EQ(Run("p:TakeInt(1e12)"), "");
  EXPECT_EQ(p.lastInt, INT32_MAX);
  ASSERT_EQ(Run("p:TakeInt(0/0)"), "");
  EXPECT_EQ(p.lastInt, 0);
  // The rect's right edge is x + w = 15, and the missing fields are 0.
  ASSERT_EQ(Run("p:TakeRect({x = 10, w = 5})"), "");
  EXPECT_EQ(p.lastRect, (TRect{10, 0, 15, 0}));
  // The missing colour channels are 1. A non-number channel ('x') also falls back to 1.
  ASSERT_EQ(Run("p:TakeColor({r = 0.5})"), "");
  EXPECT_FLOAT_EQ(p.lastColor.r, 0.5f);
  EXPECT_FLOAT_EQ(p.lastColor.g, 1.0f);
  EXPECT_FLOAT_EQ(p.lastColor.b, 1.0f);
  EXPECT_FLOAT_EQ(p.lastColor.a, 1.0f);
  ASSERT_EQ(Run("p:TakeColor({r = 'x', g = 0})"), "");
  EXPECT_FLOAT_EQ(p.lastColor.r, 1.0f);
  EXPECT_FLOAT_EQ(p.lastColor.g, 0.0f);
  // nil becomes false for the bool and "" for the string, and 2.5 prints with six decimals.
  ASSERT_EQ(Run("p:TakeFour(true, 2.5, nil, nil)"), "");
  EXPECT_EQ(p.four, "1/2.500000/F/");
  // The number 7 is accepted as the string "7" for Join.
  ASSERT_EQ(Run("w = p:Where(); j = p:Join('a', 7); c = p:Count(1, 2)"), "");
  ASSERT_EQ(Run("wx, wy = w.x, w.y"), "");
  EXPECT_EQ(Number("wx"), 3.5);
  EXPECT_EQ(Number("wy"), -2);
  EXPECT_EQ(Text("j"), "a+7");
  EXPECT_EQ(Number("c"), 3);  // the object and two arguments
}

TEST_F(ObjectLayerTest, WrongTableKindsLogAndGiveTheDefault) {
  tProbe& p = MakeProbe();
  struct Case {
    const char* call;
    const char* logged;
  } cases[] = {
      {"p:TakeColor(3)", "LUA_GET(TColor) got a number 3, 3.000000"},
      {"p:TakeColor('red')", "LUA_GET(TColor) didn't get a table string"},
      {"p:TakePoint(1)", "LUA_GET(Vector2) didn't get a table"},
      {"p:TakeRect(nil)", "LUA_GET(TRect) didn't get a table"},
  };
  for (const Case& c : cases) {
    log_.clear();
    ASSERT_EQ(Run(c.call), "") << c.call;
    EXPECT_TRUE(Logged(c.logged)) << c.call << "\n" << AllLog();
  }
  // The refused calls store the defaults: opaque white, a zero point and an empty rect.
  EXPECT_FLOAT_EQ(p.lastColor.r, 1.0f);  // opaque white
  EXPECT_EQ(p.lastPoint.x, 0.0f);
  EXPECT_EQ(p.lastRect, TRect{});
}

TEST_F(ObjectLayerTest, CallsWithoutAUsableThisReportAndReturnNothing) {
  auto other = std::make_unique<tMesh>();
  other->CreateLuaObject(L);
  other->PushLuaObject(L);
  lua_setglobal(L, "mesh");
  struct Case {
    const char* name;
    const char* setup;
  } cases[] = {
      {"released", "kept = p; p_release()"},
      {"another class's object", "kept = setmetatable({this = mesh.this}, vtable.tProbe)"},
      {"a plain table", "kept = setmetatable({}, vtable.tProbe)"},
      {"a deleted object's address", "local a = p.this; p_delete(); kept = setmetatable({this = a}, vtable.tProbe)"},
  };
  for (const Case& c : cases) {
    MakeProbe();
    // Releases the object's Lua handle through the C++ object, while "kept" still holds the old
    // table.
    lua_register(L, "p_release", [](lua_State* L) -> int {
      lua_getglobal(L, "p");
      lua_pushstring(L, "this");
      lua_rawget(L, -2);
      static_cast<baseObj*>(lua_touserdata(L, -1))->ReleaseLuaObject();
      return 0;
    });
    // The closure holds the address of the fixture's unique_ptr, so p_delete destroys the probe
    // and leaves `probe` null.
    lua_pushlightuserdata(L, &probe);
    lua_pushcclosure(L, [](lua_State* L) -> int {
      static_cast<std::unique_ptr<tProbe>*>(lua_touserdata(L, lua_upvalueindex(1)))->reset();
      return 0;
    }, 1);
    lua_setglobal(L, "p_delete");
    ASSERT_EQ(Run(c.setup), "") << c.name;
    log_.clear();
    // Every case must return nil, log both dispatch failures plus the global error and stack dump,
    // and leave the object untouched.
    ASSERT_EQ(Run("r = kept:Poke(); s = kept:Twice(2)"), "") << c.name;
    EXPECT_EQ(Text("r"), "<nil>") << c.name;
    EXPECT_TRUE(Logged("Called dispatch_method_np without a 'this' object")) << c.name << "\n" << AllLog();
    EXPECT_TRUE(Logged("Called dispatch_method_R1P1 without a 'this' object")) << c.name;
    EXPECT_TRUE(Logged("GLOBAL LUA ERROR:Missing base object in Lua function call:Called Function Poke\nFile =test\nLine 1"))
        << c.name << "\n" << AllLog();
    EXPECT_TRUE(Logged("::stackdump(no this) STACK = 1")) << c.name;
    // After p_delete there is no probe left to check.
    if (probe) EXPECT_EQ(probe->pokes, 0) << c.name;
  }
}

TEST_F(ObjectLayerTest, ObjectArgumentsMustBeLiveObjectsOfTheClass) {
  tProbe& p = MakeProbe();
  auto mesh = std::make_unique<tMesh>();
  mesh->CreateLuaObject(L);
  mesh->PushLuaObject(L);
  lua_setglobal(L, "mesh");
  ASSERT_EQ(Run("p:TakeObject(p)"), "");
  EXPECT_EQ(p.lastObject, &p);
  log_.clear();
  // A bare `this` pointer is still accepted, with a warning.
  ASSERT_EQ(Run("p:TakeObject(p.this)"), "");
  EXPECT_EQ(p.lastObject, &p);
  EXPECT_TRUE(Logged("Warning: Get(tObject) found untabled object pointer"));
  // An object of another class is refused as not a live tProbeBase, and null is passed to the
  // method instead.
  ASSERT_EQ(Run("p:TakeObject(mesh)"), "");
  EXPECT_EQ(p.lastObject, nullptr);
  EXPECT_TRUE(Logged("is not a live tProbeBase"));
  log_.clear();
  ASSERT_EQ(Run("p:TakeObject({this = 5})"), "");
  EXPECT_EQ(p.lastObject, nullptr);
  EXPECT_TRUE(Logged("object.this was not userdata"));
}

TEST_F(ObjectLayerTest, FactoryMakesObjectsOfClassesWithACreator) {
  ASSERT_EQ(Run("m = Factory('tMesh'); t = type(m.this); e = tostring(m:VertExists('x'))"), "");
  EXPECT_EQ(Text("t"), "userdata");
  EXPECT_EQ(Text("e"), "false");
  lua_getglobal(L, "m");
  lua_pushstring(L, "this");
  lua_rawget(L, -2);
  // LiveObject confirms the pointer belongs to a live tMesh, not just to some userdata.
  EXPECT_NE(LiveObject(lua_touserdata(L, -1), &tMesh::kClassRecord), nullptr);
  lua_pop(L, 2);
  struct Case {
    const char* call;
    const char* logged;
  } cases[] = {
      {"x = Factory('tNothing')", "lf_Factory called with bad string[tNothing]"},
      {"x = Factory('tProbeBase')", "lf_Factory called with bad string[tProbeBase]"},  // no creator
      {"x = Factory(12)", "lf_Factory called without string"},
  };
  for (const Case& c : cases) {
    log_.clear();
    ASSERT_EQ(Run(c.call), "");
    EXPECT_EQ(Text("x"), "<nil>") << c.call;
    EXPECT_TRUE(Logged(c.logged)) << c.call << "\n" << AllLog();
    EXPECT_TRUE(Logged("::stackdump(lf_Factory) STACK = 1")) << c.call;
  }
}

TEST_F(ObjectLayerTest, EnumerationsAlignmentAndGameWideFunctions) {
  ASSERT_EQ(Run("d = DIR.NW; f = AFLAG.AFLAG_FIXED_SCREEN; r = RESUME.ON_BGABORT; a = kVAlignBottom;"
                "c = Color8888(255, 0, 51, 255); cr, cg, cb = c.r, c.g, c.b;"
                "SetHUDOffset({x = 4, y = -6}); h = GetHUDOffset(); hx, hy = h.x, h.y;"
                "MET_Count('Ducks'); MET_Count('Ducks'); SetDefaultInventoryWindowText('bag')"),
            "");
  EXPECT_EQ(Number("d"), 8);
  EXPECT_EQ(Number("f"), 0x800);
  EXPECT_EQ(Number("r"), 21);
  EXPECT_EQ(Number("a"), 8);
  EXPECT_FLOAT_EQ(Number("cr"), 1.0);
  EXPECT_FLOAT_EQ(Number("cg"), 0.0);
  // Color8888 divides each byte by 255: 255 → 1.0, 51 → 0.2.
  EXPECT_FLOAT_EQ(Number("cb"), 0.2);
  EXPECT_EQ(Number("hx"), 4);
  EXPECT_EQ(Number("hy"), -6);
  // Two counts of the same key leave the game state value "2".
  EXPECT_EQ(TGameState::Get().GetState("Ducks"), "2");
  EXPECT_TRUE(Logged("SetDefaultInventoryWindowText(bag)"));
  EXPECT_EQ(GetGameWideValues().defaultInventoryWindowText, "bag");
  EXPECT_STREQ(EnumValueName("DIR", 3), "E");
  // A value outside the enumeration gives "BAD" followed by the enumeration's name.
  EXPECT_STREQ(EnumValueName("DIR", 9), "BADDIR");
  EXPECT_STREQ(EnumValueName("BLENDMODE", -1), "BADBLENDMODE");
  // For AFLAG, the value 3 has no single name and gives "".
  EXPECT_STREQ(EnumValueName("AFLAG", 3), "");
}

TEST_F(ObjectLayerTest, ProcessWideObjectsAreBoundAsNewTables) {
  auto game = std::make_unique<tMesh>();
  // The global is set only while the fresh state is bound and cleared right after, so only that
  // state sees it.
  GetGameGlobalObjects().game = game.get();
  lua_State* fresh = lua_open();
  RegisterGameBindings(fresh);
  GetGameGlobalObjects().game = nullptr;
  lua_getglobal(fresh, "game");
  lua_pushstring(fresh, "this");
  lua_rawget(fresh, -2);
  EXPECT_EQ(lua_touserdata(fresh, -1), static_cast<baseObj*>(game.get()));
  // The binding makes a new table pointing at the object, and the object's own handle stays null.
  EXPECT_EQ(game->GetLuaObj(), nullptr);  // not the object's own handle
  lua_close(fresh);
}

TEST_F(ObjectLayerTest, HandlesReadTheirValueAndLeaveTheStackAlone) {
  ASSERT_EQ(Run("t = {n = true, f = 2.5, s = 'hi', [2] = 'two', c = {r = 0.25}, box = {left = 1, right = 9, x = 2, "
                "w = 3, h = 4}, pt = {x = 7}, sub = {}}"),
            "");
  lua_getglobal(L, "t");
  zvLuaTable t(L, "t");
  int top = lua_gettop(L);
  EXPECT_EQ(t.GetInt("n"), 1);
  EXPECT_FLOAT_EQ(t.GetFloat("f"), 2.5f);
  EXPECT_EQ(t.GetString("s"), "hi");
  EXPECT_EQ(t.GetString(2), "two");
  TColor c = t.GetColor("c");
  EXPECT_FLOAT_EQ(c.r, 0.25f);
  EXPECT_FLOAT_EQ(c.a, 0.0f);  // handles read a missing key as 0
  // x and w win over left and right: left 2, right 2 + 3 = 5. The absent y gives top 0 and h gives
  // bottom 4.
  EXPECT_EQ(t.GetRect("box"), (TRect{2, 0, 5, 4}));
  EXPECT_EQ(t.GetPoint("pt").x, 7.0f);
  // "s" holds a string, so no child table handle is returned.
  EXPECT_EQ(t.ChildTable("s"), nullptr);
  auto sub = t.ChildTable("sub");
  ASSERT_NE(sub, nullptr);
  t.SetInt("k", 5);
  EXPECT_TRUE(t.HasField("k"));
  t.ClearField("k");
  EXPECT_FALSE(t.HasField("k"));
  // A value set from a handle on another coroutine of the state.
  lua_State* thread = lua_newthread(L);  // stays on the stack while used
  {
    lua_pushstring(thread, "from the thread");
    zvLuaObj other(thread, "other");
    // The value is copied from the thread's stack into the table reached through L. The handle
    // takes the pushed string, leaving the thread's stack empty.
    sub->SetObject("v", other);
    EXPECT_EQ(sub->GetString("v"), "from the thread");
    EXPECT_EQ(lua_gettop(thread), 0);
  }
  EXPECT_EQ(lua_gettop(L), top + 1);
  lua_pop(L, 1);
}

TEST_F(ObjectLayerTest, AnEmptyStackIsAnAssertionForANewHandle) {
  // A new handle takes its value from the top of the stack, so an empty stack asserts, and the
  // handle reads as nil without touching the stack.
  lua_settop(L, 0);
  zvLuaObj empty(L, "empty");
  EXPECT_TRUE(Logged("ASSERT: zvL.gettop() >= 1"));
  EXPECT_EQ(empty.Type(), LUA_TNIL);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ObjectLayerTest, AnimationStatesGetTheBindingsOnlyWhileVtableIsNil) {
  AnimationGameBindings bindings;
  // Setting the hook returns the previous one, which is put straight back so the test reads the
  // installed hook without changing it.
  AnimationStateHook hook = SetAnimationStateHook(nullptr);
  SetAnimationStateHook(hook);
  ASSERT_NE(hook, nullptr);
  lua_State* fresh = lua_open();
  hook(fresh);
  lua_getglobal(fresh, "Factory");
  EXPECT_TRUE(lua_isfunction(fresh, -1));
  lua_close(fresh);
  lua_State* own = lua_open();
  lua_newtable(own);
  lua_setglobal(own, "vtable");
  // A state that already has a "vtable" global gets no bindings from the hook.
  hook(own);
  lua_getglobal(own, "Factory");
  EXPECT_TRUE(lua_isnil(own, -1));
  lua_close(own);
}

TEST(DebugTraceTest, FormatsTheKnownConversionsAndChecksTypes) {
  using trace::MakeArg;
  // MakeArg(xyz) is read later, while the table is formatted, so the string must outlive `cases`.
  const std::string xyz = "xyz";  // outlives the table's arguments
  struct Case {
    const char* format;
    std::vector<trace::Arg> args;
    const char* expected;
    bool asserts;
  } cases[] = {
      {"%d|%5d|%05d|%-3d|", {MakeArg(-4), MakeArg(42), MakeArg(42), MakeArg(7)}, "-4|   42|00042|7  |", false},
      {"%x %lx %c %%", {MakeArg(-1), MakeArg(255L), MakeArg('A')}, "ffffffff ff A %", false},
      {"%.2f %8.3f", {MakeArg(3.14159), MakeArg(2.5f)}, "3.14    2.500", false},
      {"%s/%s/%.2s", {MakeArg("abc"), MakeArg(static_cast<const char*>(nullptr)), MakeArg(xyz)},
       "abc/<null>/xy", false},
      {"%2$s %1$s", {MakeArg("world"), MakeArg("hello")}, "hello world", false},
      {"<%d>", {MakeArg("text")}, "<>", true},
      {"<%s>", {MakeArg(5)}, "<>", true},
      {"<%q>", {MakeArg(5)}, "<>", true},
      {"<%d %d>", {MakeArg(5)}, "<5 >", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    // The listener catches the assertion line a bad format logs; a format can assert and still
    // return true.
    int id = AddLogListener([&lines](const std::string& l) { lines.push_back(l); });
    std::string out;
    EXPECT_TRUE(trace::Format(c.format, c.args, out)) << c.format;
    RemoveLogListener(id);
    EXPECT_EQ(out, c.expected) << c.format;
    bool asserted = !lines.empty() && lines[0] == "ASSERT: \"Bad Printf Format Value\"";
    EXPECT_EQ(asserted, c.asserts) << c.format;
  }
  std::string out;
  const std::string longText(3000, 'x');
  // 3000 characters overflow the formatter's limit, so Format returns false.
  EXPECT_FALSE(trace::Format("%s", {MakeArg(longText)}, out));
}

TEST(DebugTraceTest, WritesOneLogLineWithoutDoublingTheNewline) {
  std::vector<std::string> lines;
  int id = AddLogListener([&lines](const std::string& l) { lines.push_back(l); });
  // The format's trailing newline is dropped, so the log gets one line without an empty one.
  DebugTrace("Bad label index %x\n", 0x1f);
  // An overlong message is replaced by a fixed warning beginning with a newline.
  DebugTrace("%s", std::string(4000, 'y'));
  RemoveLogListener(id);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Bad label index 1f");
  EXPECT_EQ(lines[1], "\nOOPS STRING TOO LONG");
}

}  // namespace
