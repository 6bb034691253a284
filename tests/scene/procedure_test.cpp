// Procedures, clicks and object callbacks on a small scene: the order in
// which waits end, successors started from inside a procedure, failures,
// inventory use on arrival and on the ground, the hit test, releases,
// pointing, and the play metrics the clicks write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <map>

#include "app/game_state.h"
#include "app/settings.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/base_obj.h"
#include "game/adventure/dcombo_file.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/play_metrics.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "gfx/texture.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"
#include "tests/common/log_and_files.h"

namespace {

// Every write to the game-state store, in order (the store keeps its
// handlers for the life of the process, so one recorder serves all tests).
std::vector<std::pair<std::string, std::string>>& StateWrites() {
  // A function-local static lives for the whole process and is shared by every test in it, so the
  // fixture and the metrics test clear it before they look at it.
  static std::vector<std::pair<std::string, std::string>> writes;
  return writes;
}

// Appends each key and value it is handed to the shared list, in arrival order, and returns false.
class RecordingHandler : public TGameStateHandler {
 public:
  bool OnSetState(const std::string& key, const std::string& value) override {
    StateWrites().emplace_back(key, value);
    return false;
  }
};

// The static flag turns every later call into a no-op, so however many fixtures and tests call
// this, only one recorder is added to the process-wide store.
void InstallRecorder() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  TGameState::Get().AddHandler(std::make_unique<RecordingHandler>());
}

// Sound names are collected in `played`, and each done or time-up query reads `done` under its
// resume reason; `operator[]` inserts false for a missing key, so a reason never set counts as not
// done.
class TestChannels : public SilentChannels {
 public:
  void PlaySFX(const std::string& name, bool) override { played.push_back(name); }
  bool IsMusicDone() override { return done[kOnMusicDone]; }
  bool IsMusicTimeUp() override { return done[kOnMusicQuiteDone]; }
  bool IsVoxDone() override { return done[kOnVoxDone]; }
  bool IsVoxTimeUp() override { return done[kOnVoxQuiteDone]; }
  bool IsBGVoxDone() override { return done[kOnBgVoxDone]; }
  bool IsBGVoxTimeUp() override { return done[kOnBgVoxQuiteDone]; }

  std::vector<std::string> played;
  std::map<int, bool> done;
};

// The item in use is just this string, which the tests set directly; clearing it empties it.
class TestGameState : public MemoryGameState {
 public:
  std::string ItemInUse() override { return item; }
  void ClearItemInUse() override { item.clear(); }

  std::string item;
};

// The ground: a 400 × 300 rectangle in two triangles.
std::string Ground() {
  DcomboData d;
  d.vertices = {{0, 0}, {400, 0}, {400, 300}, {0, 300}};
  d.version = 2;
  // Both triangles share the diagonal from (0,0) to (400,300), so together they cover the whole
  // rectangle; points with y above 300 are off the ground.
  d.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
  return WriteDcombo(d);
}

// A 40 × 40 box above the actor's position, with or without "walkto" 20
// below it.
std::string BoxZone(bool walkTo) {
  DcomboData d;
  // The coordinates are relative to the actor, so with the box at (300,150) the zone spans x
  // 280..320 and y 110..150; (300,130) is inside it and (300,160) is not.
  d.vertices = {{-20, -40}, {20, -40}, {20, 0}, {-20, 0}};
  if (walkTo) {
    // The label points at vertex index 4, the one pushed just here; for the box at (300,150) the
    // walk-to point is (300,170), the target the arrival tests walk to.
    d.vertices.push_back({0, 20});
    d.vertexLabels = {{4, "walkto"}};
  }
  d.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
  return WriteDcombo(d);
}

// `note` appends to `calls`, which `Calls()` joins with spaces. NELDA follows clicks from
// (100,100), and the box sits at (300,150) with its zone. The waiter and `other` get walk speed 0,
// so a walk target set on them is never reached unless it equals their position.
const char kSceneScript[] = R"(
  calls = {}
  function note(text) table.insert(calls, text) end
  scene_spec = {
    ground = "ground",
    actorlist = {
      { name = "NELDA",
        command = function(self)
          self:SetMode(MODE.FOLLOWCLICKS)
          self:JumpToPoint({ x = 100, y = 100 })
        end },
      { name = "box", halo = "box_zone",
        command = function(self) self:JumpToPoint({ x = 300, y = 150 }) end },
      { name = "waiter",
        command = function(self)
          self:JumpToPoint({ x = 50, y = 250 })
          self:SetWalkSpeed(0)
        end },
      { name = "other",
        command = function(self)
          self:JumpToPoint({ x = 350, y = 250 })
          self:SetWalkSpeed(0)
        end },
    },
  }
)";

class ProcedureTest : public ::testing::Test, public LogAndMemoryFiles {
 protected:
  // The channels and game state are installed and the files added before the scene list is
  // reloaded and the scene loaded, so the load already uses them. The writes list is cleared last,
  // so writes made during the load are not counted.
  ProcedureTest() {
    InstallRecorder();
    RegisterSceneClasses();
    SetSetting("walkspeed", "0");
    SetSetting("cheatmode", "0");
    SetAdventureChannels(&channels);
    SetAdventureGameState(&state);
    AddFile("quest/scenelist.lua", "scenelist = { {'Procedures', 'quest/procs/', 'procs'} }");
    AddFile("quest/shared.lua", "");
    AddFile("quest/procs/procs.lua", kSceneScript);
    AddFile("quest/procs/ground.dcombo", Ground());
    AddFile("quest/procs/box_zone.dcombo", BoxZone(true));
    AddFile("quest/procs/bare_zone.dcombo", BoxZone(false));
    ReloadSceneList();
    EXPECT_TRUE(scene.LoadSceneByName("procs")) << AllLog();
    nelda = scene.FindActor("NELDA");
    box = scene.FindActor("box");
    waiter = scene.FindActor("waiter");
    other = scene.FindActor("other");
    StateWrites().clear();
  }
  // The channels and state are members that die with the fixture, so the adventure code must stop
  // pointing at them.
  ~ProcedureTest() override {
    SetAdventureChannels(nullptr);
    SetAdventureGameState(nullptr);
  }

  // Runs `code` in the scene's state; the error text, "" when it ran.
  std::string Run(const std::string& code) {
    // The chunk name "=test" is what error reports print as the file, as in "File =test". A load
    // or call failure leaves one message on the stack, which is popped; an error value that is not
    // a string reads as "?".
    lua_State* L = scene.State();
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
      lua_pop(L, 1);
      return error;
    }
    return "";
  }
  // The value of the global expression `expr` as text ("nil" when nil).
  std::string Eval(const std::string& expr) {
    // Wrapping the expression in `tostring` means nil comes back as the text "nil", and an
    // expression that raises fails the check on the `Run` result.
    EXPECT_EQ(Run("result_ = tostring(" + expr + ")"), "");
    lua_State* L = scene.State();
    lua_getglobal(L, "result_");
    std::string s = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return s;
  }
  std::string Calls() { return Eval("table.concat(calls, ' ')"); }

  void Steps(int n) {
    // The clock is pre-incremented, so starting from 1000 the first update gets 1016, and each
    // update sees a time 16 later than the one before.
    for (int i = 0; i < n; ++i) scene.Update(now_ += 16);
  }
  void Click(TVec2 p) {
    scene.OnMouseDown(p);
    scene.OnMouseUp(p);
  }

  // Makes the condition that ends a wait for `reason` true or false for
  // the waiter (its procedure must be waiting already).
  void SetCondition(int reason, bool on) {
    // A walk target equal to the position means arrived, while one 30 units off means still
    // walking; the waiter's walk speed of 0 keeps it from ever closing that gap. A `delayEnd` of 0
    // is already due, and `frameCounter` + 1000 is far off. The mouse goes to (790,590), off the
    // 400 × 300 ground.
    TVec2 off{30, 0};
    switch (reason) {
      case kOnWalkTo:
        waiter->target = on ? waiter->pos : TVec2{waiter->pos.x + off.x, waiter->pos.y};
        break;
      case kOnAnim:
        waiter->animSprite->SetDrawable(on ? blank : nullptr);
        break;
      case kOnMusicDone:
      case kOnMusicQuiteDone:
      case kOnVoxDone:
      case kOnVoxQuiteDone:
      case kOnBgVoxDone:
      case kOnBgVoxQuiteDone:
        channels.done[reason] = on;
        break;
      case kOnBgAbort:
        scene.AbortBGConversation(on);
        break;
      case kOnDelay:
        waiter->delayEnd = on ? 0 : waiter->frameCounter + 1000;
        break;
      case kOnClick:
        waiter->clicked = on;
        break;
      case kOnMouseNotDown:
        if (on)
          scene.OnMouseUp({790, 590});
        else
          scene.OnMouseDown({790, 590});
        break;
      case kOnNewPoly:
        waiter->newTriangle = on;
        break;
      case kOnFade:
        scene.SetFadeTargetColor(on ? TColor{0, 0, 0, 0} : TColor{0, 0, 0, 1});
        break;
      case kOnChoice:
        scene.SetChoiceMade(on);
        break;
      case kOnOtherWalkTo:
        other->target = on ? other->pos : TVec2{other->pos.x - off.x, other->pos.y};
        break;
      case kOnOtherAnim:
        other->animSprite->SetDrawable(on ? blank : nullptr);
        break;
      default:
        break;  // NOW and ON_PARTY always hold
    }
  }

  // The mouse goes first: a press is a click for every actor.
  void AllConditionsOff() {
    // Any click flags set by the press are cleared again by the `kOnClick` case that follows in
    // the loop.
    SetCondition(kOnMouseNotDown, false);
    for (int r : kOrder)
      if (r != kOnMouseNotDown) SetCondition(r, false);
  }

  // The wait-list text for `reason` (with its argument).
  static std::string WaitItem(int reason) {
    // A delay needs a frame count and the other-actor reasons need the actor's name; for example,
    // a delay pair gives the list text "<delay>, 1000, <other reason>".
    std::string s = std::to_string(reason);
    if (reason == kOnDelay) s += ", 1000";
    if (reason == kOnOtherWalkTo || reason == kOnOtherAnim) s += ", 'other'";
    return s;
  }

  // Starts a waiter procedure that yields `list` once and stores what it
  // was resumed with in `got`.
  void StartWaiter(const std::string& list) {
    // `got` is reset first, so a value left by the previous case cannot satisfy the next check;
    // each call starts a new procedure that replaces the waiter's current one.
    ASSERT_EQ(Run("got = nil; scene.waiter:StartProc(function(self) got = coroutine.yield(" + list + ") end)"), "");
  }

  // The tests treat this as the order in which the engine tests conditions: when several hold in
  // the same update, the earliest one here is the one the procedure resumes with. `kNow` and
  // `kOnParty` always hold.
  static constexpr int kOrder[] = {kOnWalkTo,   kOnAnim,     kOnMusicDone, kOnMusicQuiteDone, kOnVoxDone,
                                   kOnVoxQuiteDone, kOnBgAbort, kOnBgVoxDone, kOnBgVoxQuiteDone, kOnParty,
                                   kOnDelay,    kNow,        kOnClick,     kOnMouseNotDown,   kOnNewPoly,
                                   kOnFade,     kOnChoice,   kOnOtherWalkTo, kOnOtherAnim};
  // A wait on a background abort resumes with `kOnAbort`; every other reason resumes with its own
  // value.
  static int ResumesWith(int reason) { return reason == kOnBgAbort ? kOnAbort : reason; }

  AnimationGameBindings bindings;
  TestChannels channels;
  TestGameState state;
  tScene scene;
  tGirl* nelda = nullptr;
  tGirl* box = nullptr;
  tGirl* waiter = nullptr;
  tGirl* other = nullptr;
  // Setting this 4 × 4 texture or null as an actor's animation drawable turns the animation
  // conditions on or off.
  std::shared_ptr<TTexture> blank = TTexture::CreateBlank(4, 4, true);
  uint32_t now_ = 1000;
};

// The out-of-class definition gives the constexpr array storage, which the range loops need
// because they bind references to its elements (required before C++17).
constexpr int ProcedureTest::kOrder[];

TEST_F(ProcedureTest, OfTwoEndedWaitsTheEarlierInTheTestOrderResumes) {
  ASSERT_NE(waiter, nullptr);
  // `kOrder` has 19 entries, so the nested loops check 19 × 18 / 2 = 171 pairs.
  const int n = sizeof kOrder / sizeof kOrder[0];
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      int first = kOrder[i], second = kOrder[j];
      // The list order does not matter: the later reason is listed first.
      StartWaiter(WaitItem(second) + ", " + WaitItem(first));
      AllConditionsOff();
      SetCondition(first, true);
      SetCondition(second, true);
      Steps(1);
      // If `first` is `kOnBgAbort`, the expected value is `kOnAbort`, because of `ResumesWith`.
      EXPECT_EQ(Eval("got"), std::to_string(ResumesWith(first))) << first << " before " << second;
    }
}

// For every reason except `kNow`, the wait must survive three updates with every condition off
// before its own condition is turned on.
TEST_F(ProcedureTest, EachWaitHoldsUntilItsConditionThenResumesWithItsReason) {
  for (int reason : kOrder) {
    if (reason == kOnParty) continue;  // no particle effect runs, so it always holds
    StartWaiter(WaitItem(reason));
    AllConditionsOff();
    if (reason != kNow) {
      Steps(3);
      EXPECT_EQ(Eval("got"), "nil") << reason;
    }
    // Only this one condition is set, so the single update that follows has to resume with this
    // reason.
    SetCondition(reason, true);
    Steps(1);
    EXPECT_EQ(Eval("got"), std::to_string(ResumesWith(reason))) << reason;
  }
}

TEST_F(ProcedureTest, ADelayOf30EndsOnThe30thUpdateUnlessAClickCameFirst) {
  const std::string list = "RESUME.ON_DELAY, 30, RESUME.ON_CLICK";
  StartWaiter(list);
  // A delay of 30 is still pending after 29 updates and ends on the 30th.
  Steps(29);
  EXPECT_EQ(Eval("got"), "nil");
  Steps(1);
  EXPECT_EQ(Eval("got"), std::to_string(kOnDelay));

  StartWaiter(list);
  Steps(10);
  // The click lands in the 11th update, long before the delay of 30 runs out.
  waiter->clicked = 1;
  Steps(1);
  EXPECT_EQ(Eval("got"), std::to_string(kOnClick));

  // Both in the same update: the delay is tested first.
  StartWaiter(list);
  // On the 30th update the delay and the click both hold; `kOnDelay` comes before `kOnClick` in
  // the order, so the delay wins.
  Steps(29);
  waiter->clicked = 1;
  Steps(1);
  EXPECT_EQ(Eval("got"), std::to_string(kOnDelay));
}

TEST_F(ProcedureTest, AWaitForASignalResumesWithNowAfterSignal) {
  StartWaiter("RESUME.ON_SIGNAL");
  Steps(5);
  EXPECT_EQ(Eval("got"), "nil");
  // The signal does not resume the procedure at once: the resume happens on the next update, with
  // `kNow`.
  ASSERT_EQ(Run("scene.waiter:Signal()"), "");
  Steps(1);
  EXPECT_EQ(Eval("got"), std::to_string(kNow));

  // Signal without a waiting procedure changes nothing.
  StartWaiter("RESUME.ON_CLICK");
  // A signal reaches only a procedure that is waiting for one; this procedure waits for a click
  // and stays parked.
  ASSERT_EQ(Run("scene.waiter:Signal()"), "");
  Steps(3);
  EXPECT_EQ(Eval("got"), "nil");
}

TEST_F(ProcedureTest, NothingYieldedOrAReturnedProcedureIsNeverResumed) {
  // A bare yield sets no wait bits, so nothing ever resumes the procedure and `n` stays 0.
  ASSERT_EQ(Run("n = 0; scene.waiter:StartProc(function(self) coroutine.yield(); n = 1 end)"), "");
  Steps(5);
  EXPECT_EQ(Eval("n"), "0");
  EXPECT_EQ(waiter->waitMask, 0u);
  // Returning a wait list ends the procedure all the same; resuming it
  // would fail and expire the actor.
  ASSERT_EQ(Run("scene.waiter:StartProc(function(self) return RESUME.NOW end)"), "");
  Steps(5);
  EXPECT_EQ(waiter->waitMask, 0u);
  EXPECT_NE(scene.FindActor("waiter"), nullptr);
  EXPECT_FALSE(Logged("lua_resume returned"));
}

// The successor's own `collectgarbage` and the old procedure's `coroutine.wrap` both force a
// collection while the engine holds the old thread. The filler table allocates more memory before
// the old procedure yields.
TEST_F(ProcedureTest, ASuccessorStartedInsideAProcedureKeepsItsOwnWaitList) {
  // The old procedure yields NOW after starting its successor, and the
  // collector runs (from another coroutine, so the old one is not the
  // running one) while nothing but the engine holds the old thread.
  ASSERT_EQ(Run(R"(
    steps = {}
    scene.waiter:StartProc(function(self)
      self:StartProc(function(me)
        collectgarbage()
        local r = coroutine.yield(RESUME.ON_DELAY, 5)
        table.insert(steps, 'second ' .. r)
      end)
      coroutine.wrap(function() collectgarbage() end)()
      local filler = {}
      for i = 1, 100 do filler[i] = 'x' .. i end
      coroutine.yield(RESUME.NOW)
      table.insert(steps, 'first resumed')
    end))"),
            "");
  // After the old procedure yields `NOW`, the mask holds only the successor's delay bit, not
  // `NOW`.
  EXPECT_EQ(waiter->waitMask, 1u << kOnDelay);
  Steps(4);
  EXPECT_EQ(Eval("table.getn(steps)"), "0");
  Steps(1);
  // The successor's delay of 5 ends on the fifth update, and the old procedure's "first resumed"
  // step never runs.
  EXPECT_EQ(Eval("table.concat(steps, ',')"), "second 2");
  EXPECT_EQ(waiter->waitMask, 0u);

  // A replaced procedure that then fails is reported; its successor and
  // the actor go on.
  ASSERT_EQ(Run(R"(
    scene.waiter:StartProc(function(self)
      self:StartProc(function(me) coroutine.yield(RESUME.ON_CLICK) end)
      error('old one fails')
    end))"),
            "");
  // The error in the replaced procedure is only logged: the actor is not expired, and the
  // successor's click wait stays in place.
  EXPECT_TRUE(Logged("old one fails"));
  EXPECT_EQ(waiter->expired, 0);
  EXPECT_EQ(waiter->waitMask, 1u << kOnClick);
}

TEST_F(ProcedureTest, ASuccessorStartedFromACallbackOnTheThreadTakesOver) {
  // The heroine waits for a click; arriving at the box, its on_arrive
  // (run on her procedure thread) starts her next procedure.
  ASSERT_EQ(Run(R"(
    scene.NELDA:StartProc(function(self) local r = coroutine.yield(RESUME.ON_DELAY, 10000); note('old ' .. r) end)
    scene.box.on_arrive = function(actor, object)
      actor:StartProc(function(me)
        collectgarbage()
        local r = coroutine.yield(RESUME.ON_DELAY, 3)
        note('new ' .. r)
      end)
      coroutine.wrap(function() collectgarbage() end)()
      local filler = {}
      for i = 1, 100 do filler[i] = 'x' .. i end
      note('arrived')
    end)"),
            "");
  // A speed of 10 takes her from (100,100) toward the box's walk-to point within the 100 updates.
  // The click at (300,130) lies inside the box's zone, so she targets the box.
  nelda->SetWalkSpeed(10);
  Click({300, 130});
  EXPECT_EQ(nelda->targetName, "box");
  Steps(100);
  // "old" never appears: the procedure waiting on the long delay was replaced, and only the
  // successor's delay of 3 ended.
  EXPECT_EQ(Calls(), "arrived new 2");
  EXPECT_EQ(nelda->expired, 0);
}

TEST_F(ProcedureTest, StartProcFromAnotherInterpreterIsRefused) {
  StartWaiter("RESUME.ON_CLICK");
  // A separate interpreter that has only the base library and the game bindings wraps the same
  // waiter object as a global.
  lua_State* L2 = lua_open();
  luaopen_base(L2);
  RegisterGameBindings(L2);
  lua_pushstring(L2, "stranger");
  ASSERT_TRUE(NewCObject(L2, "tGirl", waiter));
  lua_settable(L2, LUA_GLOBALSINDEX);
  const char code[] = "stranger:StartProc(function() end)";
  // The refusal is logged rather than raised, so the foreign call itself succeeds.
  ASSERT_EQ(luaL_loadbuffer(L2, code, sizeof code - 1, "=other") || lua_pcall(L2, 0, 0, 0), 0);
  lua_close(L2);
  EXPECT_TRUE(Logged("tGirl[waiter]::StartProc called from another script state: not started"));
  // The refused call leaves the waiter's existing click wait in place, and that wait still resumes
  // normally afterwards.
  EXPECT_EQ(waiter->waitMask, 1u << kOnClick);
  waiter->clicked = 1;
  Steps(1);
  EXPECT_EQ(Eval("got"), std::to_string(kOnClick));
}

TEST_F(ProcedureTest, AProcedureFailingAtOnceReportsItsCallerAndExpiresTheActor) {
  ASSERT_EQ(Run("scene.waiter:StartProc(function(self) error('broken') end)"), "");
  // A failure on the first resume is reported with the actor's name, a stack marker and the chunk
  // name, and the actor is marked expired.
  EXPECT_TRUE(Logged("tGirl[waiter]::lua_resume returned(1)[stack #1]"));
  EXPECT_TRUE(Logged("GLOBAL LUA ERROR:ResumeHelper:"));
  EXPECT_TRUE(Logged("broken\nFile =test"));
  EXPECT_EQ(waiter->expired, 1);
  Steps(1);
  // The next update removes the expired actor from the scene, and from the script's `scene` table
  // too.
  EXPECT_EQ(scene.FindActor("waiter"), nullptr);
  EXPECT_EQ(Eval("scene.waiter"), "nil");
}

TEST_F(ProcedureTest, ArrivalWithAnItemGoesToTheObjectThenTheGlobalHandler) {
  struct Case {
    const char* item;
    const char* objectHandler;  // Lua function text, or "" for none
    const char* calls;
  } cases[] = {
      {"key", "function(item, actor, object) note('obj ' .. item .. ' ' .. actor.name .. ' ' .. object.name) "
              "return RESPONSE.INV_HANDLED end",
       "obj key NELDA box"},
      {"key", "function(item, actor, object) note('obj') return RESPONSE.INV_UNHANDLED end",
       "obj global key NELDA box"},
      {"key", "", "global key NELDA box"},
      {"", "function() note('obj') end", "arrive NELDA box"},
  };
  // Each case replaces only the box's own handler. The global `on_use_inv` and the box's
  // `on_arrive` stay the same across cases, so the notes show which of them ran.
  ASSERT_EQ(Run("function on_use_inv(item, actor, object) note('global ' .. item .. ' ' .. actor.name .. ' ' .. "
                "object.name) end;"
                "scene.box.on_arrive = function(actor, object) note('arrive ' .. actor.name .. ' ' .. object.name) end"),
            "");
  for (const Case& c : cases) {
    ASSERT_EQ(Run(std::string("calls = {}; scene.box.on_use_inv = ") + (*c.objectHandler ? c.objectHandler : "nil")),
              "");
    state.item = c.item;
    nelda->JumpToPoint({100, 100});
    nelda->SetWalkSpeed(20);
    // The target is the box's walk-to point, so the walk ends in arrival at the box, with the item
    // from `state.item` in use.
    nelda->SetWalkTarget({300, 170}, "box", false);
    Steps(80);
    EXPECT_EQ(Calls(), c.calls) << c.objectHandler;
    // After every kind of arrival the target name is cleared.
    EXPECT_TRUE(nelda->targetName.empty());
  }
}

TEST_F(ProcedureTest, ArrivalCallbackErrorsAreShownAndTheWaitingProcedureGoesOn) {
  struct Case {
    const char* item;
    const char* setup;
    const char* title;
  } cases[] = {
      {"", "scene.box.on_arrive = function() error('arrive fails') end", "on_arrive"},
      {"key", "scene.box.on_use_inv = function() error('object fails') end", "obj on_use_inv"},
      {"key", "scene.box.on_use_inv = nil; function on_use_inv() error('global fails') end", "generic on_use_inv"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(std::string("got = nil;") + c.setup), "");
    ASSERT_EQ(Run("scene.NELDA:StartProc(function(self) got = coroutine.yield(RESUME.ON_DELAY, 3) end)"), "");
    state.item = c.item;
    // She starts on the walk-to point, so she arrives in the first update and the failing callback
    // runs then. The remaining two updates complete her delay of 3.
    nelda->JumpToPoint({300, 170});
    nelda->SetWalkTarget({300, 170}, "box", false);
    Steps(1);
    EXPECT_TRUE(Logged(std::string("GLOBAL LUA ERROR:") + c.title + ":")) << c.title;
    Steps(2);
    EXPECT_EQ(Eval("got"), std::to_string(kOnDelay)) << c.title;
    EXPECT_EQ(nelda->expired, 0) << c.title;
  }
}

TEST_F(ProcedureTest, AGroundClickWithAnItemAsksOnMisuseInvAndNeverWalks) {
  struct Case {
    const char* handler;
    const char* logged;
  } cases[] = {
      {"function(item, actor, p) note(item .. ' ' .. actor.name .. ' ' .. p.x .. ',' .. p.y) "
       "return RESPONSE.INV_HANDLED end",
       "Got back INV_HANDLED: not walking there."},
      {"function() return RESPONSE.WALKTO end", "Got back 0 (bug to fix)... so we're going to not walk there anyway."},
      {"nil", "Got back 3 (bug to fix)"},
      {"function() error('misuse fails') end", "Got back 0 (bug to fix)"},
  };
  state.item = "key";
  for (const Case& c : cases) {
    ASSERT_EQ(Run(std::string("calls = {}; on_misuse_inv = ") + c.handler), "");
    // The log is cleared so that each case's expected line must come from its own click.
    log_.clear();
    Click({150, 120});
    EXPECT_TRUE(Logged("CLICKED ON GROUND WITH OBJECT[key]")) << c.handler;
    EXPECT_TRUE(Logged(c.logged)) << c.handler << "\n" << AllLog();
    EXPECT_TRUE(nelda->AtTarget());
    Steps(5);
    // She stays at x 100 in every case, whatever the handler returns and even when it raises.
    EXPECT_FLOAT_EQ(nelda->pos.x, 100);
  }
  EXPECT_TRUE(Logged("GLOBAL LUA ERROR:generic on_misuse_inv:"));
  ASSERT_EQ(Run("calls = {}; on_misuse_inv = " + std::string(cases[0].handler)), "");
  Click({150, 120});
  // The handler receives the item, the actor and the clicked ground point.
  EXPECT_EQ(Calls(), "key NELDA 150,120");
  // No case played the invalid-ground click sound.
  EXPECT_TRUE(channels.played.empty());
}

TEST_F(ProcedureTest, ClickAnswersDecideWalksAndTheGroundSound) {
  const std::string sound = "audio/sfx/clicksound_ground_invalid.ogg";
  struct Case {
    const char* setup;
    TVec2 click;
    bool walks;
    bool sound;
    const char* targetName;
  } cases[] = {
      {"scene.box.on_click = function() return RESPONSE.IGNORE end", {300, 130}, false, false, ""},
      {"scene.box.on_click = function() end", {300, 130}, true, false, "box"},
      {"scene.box.on_click = function() error('click fails') end", {300, 130}, true, false, "box"},
      {"", {150, 120}, true, true, ""},
      {"scene.NELDA:AddFlag(AFLAG.AFLAG_NO_GROUND_CLICKS)", {150, 120}, false, true, ""},
      // Off the ground: the EDGE actor may refuse the walk.
      {"scene:Spawn({ name = 'EDGE', on_click = function() return RESPONSE.IGNORE end })", {150, 400}, false, false,
       ""},
      {"scene:Spawn({ name = 'EDGE', on_click = function() note('edge') end })", {150, 400}, true, true, "EDGE"},
      {"", {150, 400}, true, true, "EDGE"},
  };
  for (const Case& c : cases) {
    // The box's click handler is reset first, so a handler set in one case does not carry over to
    // the next.
    ASSERT_EQ(Run(std::string("calls = {}; scene.box.on_click = nil;") + c.setup), "");
    channels.played.clear();
    nelda->JumpToPoint({100, 100});
    Click(c.click);
    EXPECT_EQ(!nelda->AtTarget(), c.walks) << c.setup;
    EXPECT_EQ(channels.played == std::vector<std::string>{sound}, c.sound) << c.setup;
    EXPECT_EQ(nelda->targetName, c.targetName) << c.setup;
    // Clearing the flags drops `AFLAG_NO_GROUND_CLICKS`. The EDGE actor is expired, and the update
    // removes it before the next case may spawn another.
    nelda->flags = 0;
    if (tGirl* edge = scene.FindActor("EDGE")) edge->Expire();
    Steps(1);
  }
  EXPECT_TRUE(Logged("GLOBAL LUA ERROR:on_click:"));
  // An off-ground click still gets the target name "EDGE" even when no EDGE actor exists.
  EXPECT_EQ(Calls(), "");  // the last case had no EDGE actor
}

TEST_F(ProcedureTest, AnObjectWithoutAWalkToPointIsReachedWhereTheActorStands) {
  // The zone without a walk-to label replaces the box's zone, so the box has no walk-to point.
  box->LoadZoneFile("bare_zone");
  ASSERT_EQ(Run("scene.box.on_arrive = function() note('arrived') end"), "");
  Click({300, 130});
  // The target stays at her own position (100,100), so the next update counts as arrival.
  EXPECT_FLOAT_EQ(nelda->target.x, 100);
  EXPECT_FLOAT_EQ(nelda->target.y, 100);
  Steps(1);
  EXPECT_EQ(Calls(), "arrived");
}

TEST_F(ProcedureTest, ClicksReachOnlyFollowingActorsAndWriteTheirMetrics) {
  // Not following clicks: the heroine (and only she) counts an inactive
  // click; the scene counts every click.
  int before = std::atoi(TGameState::Get().GetState("inactiveclick").c_str());
  nelda->SetMode(kModeNone);
  Click({150, 120});
  EXPECT_TRUE(nelda->AtTarget());
  std::vector<std::string> keys;
  for (const auto& [key, value] : StateWrites()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"TotalClicks", "inactiveclick"}));
  EXPECT_EQ(TGameState::Get().GetState("inactiveclick"), std::to_string(before + 1));
  box->mode = kModeNone;
  // Once the heroine is renamed, no inactive click is counted, and only the scene's total is
  // written.
  nelda->name = "heroine";
  StateWrites().clear();
  Click({150, 120});
  EXPECT_EQ(StateWrites().size(), 1u);  // only "TotalClicks"
  nelda->name = "NELDA";
  // A dialog scene stops followers too.
  nelda->SetMode(kModeFollowClicks);
  scene.SetMode(kModeDialog);
  Click({150, 120});
  EXPECT_TRUE(nelda->AtTarget());
  scene.SetMode(kModeNone);

  // Clicking a character records the interaction with the item in use;
  // names starting with '~' are not recorded.
  StateWrites().clear();
  state.item = "key";
  ASSERT_EQ(Run("scene.box.on_use_inv = function() return RESPONSE.INV_HANDLED end"), "");
  Click({300, 130});
  std::vector<std::pair<std::string, std::string>> expected = {
      {"TotalClicks", ""},          {"begin-status", "InteractWithCharacter"}, {"add-value", "procs"},
      {"add-value", "box"},         {"add-value", "key"},                      {"end-status", "InteractWithCharacter"}};
  auto writes = StateWrites();
  ASSERT_EQ(writes.size(), expected.size());
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].first, expected[i].first);
    // The value of the first write, "TotalClicks", is not compared; every later value must match,
    // with "procs" as the scene name.
    if (i > 0) {
      EXPECT_EQ(writes[i].second, expected[i].second);
    }
  }
  StateWrites().clear();
  ASSERT_EQ(Run("scene.box.name = '~box'"), "");
  Click({300, 130});
  EXPECT_EQ(StateWrites().size(), 1u);
  // The '~' name turns off recording, but it still becomes the walk target.
  EXPECT_EQ(nelda->targetName, "~box");
}

TEST_F(ProcedureTest, AnActorAcceptingAllClicksTakesOnlyClicksOnItself) {
  ASSERT_EQ(Run("scene.box.on_click = function(actor, object) note('click ' .. actor.name .. ' ' .. object.name) end;"
                "scene.box.on_release = function(actor, object) note('release ' .. actor.name) end"),
            "");
  // The flag lets the box take clicks even though the heroine is not following them; a ground
  // click reaches no one.
  box->flags |= AFLAG_ALWAYS_ACCEPT_CLICKS;
  nelda->SetMode(kModeNone);
  Click({150, 120});
  EXPECT_EQ(Calls(), "");
  Click({300, 130});
  // The box handles its own click (and walks to its own walk-to point).
  EXPECT_EQ(Calls(), "click box box release box");
  EXPECT_EQ(box->targetName, "box");
}

TEST_F(ProcedureTest, ReleasesGoToTheObjectUnderThePointForFollowingActors) {
  ASSERT_EQ(Run("scene.box.on_release = function(actor, object) note(actor.name .. '>' .. object.name) end"), "");
  // A release alone, with no press, is passed to the object under the point.
  scene.OnMouseUp({300, 130});
  EXPECT_EQ(Calls(), "NELDA>box");
  scene.OnMouseUp({150, 120});
  // A release over the ground calls nothing.
  EXPECT_EQ(Calls(), "NELDA>box");
  nelda->SetMode(kModeNone);
  scene.OnMouseUp({300, 130});
  // Once she stops following clicks, a release over the box calls nothing either.
  EXPECT_EQ(Calls(), "NELDA>box");
  ASSERT_EQ(Run("scene.box.on_release = function() error('release fails') end"), "");
  nelda->SetMode(kModeFollowClicks);
  scene.OnMouseUp({300, 130});
  EXPECT_TRUE(Logged("GLOBAL LUA ERROR:on_release:"));
}

TEST_F(ProcedureTest, PointingCallsPointAtFnWhenItStartsAndEnds) {
  ASSERT_EQ(Run("scene.box.point_at_fn = function(self, on) note(self.name .. ' ' .. tostring(on)) end"), "");
  scene.OnMouseMove({300, 130});
  // A move that stays inside the same zone does not call again; leaving the box calls it with
  // false.
  scene.OnMouseMove({305, 125});  // still the box: no call
  scene.OnMouseMove({150, 120});
  EXPECT_EQ(Calls(), "box true box false");
  ASSERT_EQ(Run("scene.box.point_at_fn = function() error('pointing fails') end"), "");
  scene.OnMouseMove({300, 130});
  EXPECT_TRUE(Logged("GLOBAL LUA ERROR:point_at_fn:"));
}

TEST_F(ProcedureTest, AnyWaitingForClickNamesTheFirstWaitingActor) {
  // With no one waiting, the call returns false and logs that it found nobody.
  EXPECT_FALSE(scene.AnyWaitingForClick());
  EXPECT_TRUE(Logged("AnyWaitingForClick didn't find anybody who wanted that click"));
  // A click anywhere in a wait list counts, even behind a delay.
  StartWaiter("RESUME.ON_DELAY, 5, RESUME.ON_CLICK");
  EXPECT_TRUE(scene.AnyWaitingForClick());
  EXPECT_TRUE(Logged("AnyWaitingForClick says [waiter] wanted that click"));
}

TEST_F(ProcedureTest, TheHitTestHonoursEachZoneFlag) {
  struct Case {
    const char* what;
    uint32_t flags;
    int depthMode;
    float radians;
    std::string item;
    TVec2 point;
    bool hit;
  } cases[] = {
      {"inside", 0, kDepthFixed, 0, "", {300, 130}, true},
      {"outside", 0, kDepthFixed, 0, "", {300, 160}, false},
      {"for use only, no item", AFLAG_HALO_FOR_USE_ONLY, kDepthFixed, 0, "", {300, 130}, false},
      {"for use only, item", AFLAG_HALO_FOR_USE_ONLY, kDepthFixed, 0, "key", {300, 130}, true},
      // A fixed halo lies at its own coordinates, not around the actor.
      {"fixed halo at the actor", AFLAG_FIXED_HALO, kDepthFixed, 0, "", {300, 130}, false},
      {"fixed halo at the origin", AFLAG_FIXED_HALO, kDepthFixed, 0, "", {10, -10}, true},
      // Over the HUD the zone moves with the HUD offset (50, 50).
      {"over the HUD", 0, kDepthOverHud, 0, "", {350, 180}, true},
      {"over the HUD, unshifted", 0, kDepthOverHud, 0, "", {300, 125}, false},
      // Turned a quarter: the box lies to the side of the position.
      {"turned", 0, kDepthFixed, 1.5707963f, "", {330, 150}, true},
      {"turned, above", 0, kDepthFixed, 1.5707963f, "", {300, 120}, false},
  };
  // The HUD offset belongs to the game-wide values, so it is put back to zero after the cases to
  // keep later tests unaffected.
  GetGameWideValues().hudOffset = {50, 50};
  for (const Case& c : cases) {
    box->flags = c.flags;
    box->depthMode = c.depthMode;
    box->rotation = c.radians;
    state.item = c.item;
    // The box stands at (300,150). A fixed halo keeps its own coordinates, so (10,-10) falls
    // inside x -20..20, y -40..0. With the HUD offset (50,50), the zone covers x 330..370, y
    // 160..200. Turned a quarter, it spans x 300..340, y 130..170, which takes in (330,150) but
    // not (300,120).
    EXPECT_EQ(scene.HitTest(c.point) == box, c.hit) << c.what;
  }
  GetGameWideValues().hudOffset = {0, 0};
  box->depthMode = kDepthFixed;
  box->rotation = 0;
  state.item.clear();

  // An actor without a zone is never hit; a fixed-screen actor is tried
  // before the others even when it comes later in the list.
  box->flags = 0;
  // The waiter at (50,250) has no zone, so a point at its position hits no one.
  EXPECT_EQ(scene.HitTest({50, 240}), nullptr);
  other->LoadZoneFile("box_zone");
  other->JumpToPoint({300, 150});
  // With both zones at the same place, only the fixed-screen flag decides which actor comes first.
  other->flags = AFLAG_FIXED_SCREEN;
  EXPECT_EQ(scene.HitTest({300, 130}), other);
  other->flags = 0;
  EXPECT_EQ(scene.HitTest({300, 130}), box);
}

TEST_F(ProcedureTest, CallbacksRunOnAThreadInAnyStateAndOnTheSceneWithoutOne) {
  ASSERT_EQ(Run("scene.box.on_arrive = function(actor) note('arrived ' .. actor.name) end"), "");
  struct Case {
    const char* what;
    const char* procedure;  // "" for none
  } cases[] = {
      {"waiting", "function(self) coroutine.yield(RESUME.ON_CLICK) end"},
      {"ended", "function(self) end"},
      {"failed", "function(self) error('gone') end"},
      {"never started", ""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run("calls = {}"), "");
    // Every case reloads the scene, so `nelda` is looked up again: the old pointer belongs to the
    // previous load.
    scene.Reset();
    ASSERT_TRUE(scene.LoadSceneByName("procs"));
    nelda = scene.FindActor("NELDA");
    ASSERT_EQ(Run("scene.box.on_arrive = function(actor) note('arrived ' .. actor.name) end"), "");
    if (*c.procedure) {
      ASSERT_EQ(Run(std::string("scene.NELDA:StartProc(") + c.procedure + ")"), "");
    }
    if (std::string(c.what) == "never started") {
      // Dropping the thread and its state leaves her with no procedure at all, so the callback
      // must run on the scene.
      nelda->thread.reset();
      nelda->threadState = nullptr;
    }
    // The failed case expires her; resetting the flag keeps the actor in play for the arrival.
    nelda->expired = 0;
    nelda->JumpToPoint({300, 170});
    nelda->SetWalkTarget({300, 170}, "box", false);
    // `Arrive` is called directly, so `on_arrive` runs at once, whatever state her procedure is
    // in.
    nelda->Arrive();
    EXPECT_EQ(Calls(), "arrived NELDA") << c.what;
  }
}

TEST_F(ProcedureTest, HostileWaitListsSetOnlyTheBitsTheyName) {
  struct Case {
    const char* list;
    uint32_t mask;
    uint32_t delay;  // frames after now; UINT32_MAX for the last frame
  } cases[] = {
      {"22, 31, 32, 999, -1, -2147483648, 1e300, -1e300", 0, 0},
      {"0/0, 'text', {}, true", (1u << 0) | (1u << 1), 0},
      {"RESUME.ON_DELAY, -5", 1u << kOnDelay, 0},
      {"RESUME.ON_DELAY, 1e12", 1u << kOnDelay, std::numeric_limits<uint32_t>::max()},
      {"RESUME.ON_DELAY", 1u << kOnDelay, 0},
      {"RESUME.ON_DELAY, 2147483647", 1u << kOnDelay, std::numeric_limits<uint32_t>::max()},
      {"RESUME.ON_OTHER_WALKTO", 1u << kOnOtherWalkTo, 0},
      {"RESUME.ON_OTHER_ANIM, setmetatable({}, { __index = function() error('no') end })", 1u << kOnOtherAnim, 0},
      {"RESUME.ON_OTHER_ANIM, { name = 5 }, RESUME.ON_BGABORT", (1u << kOnOtherAnim) | (1u << kOnBgAbort), 0},
  };
  for (const Case& c : cases) {
    // Only 255 frames are left before the counter wraps, so adding a large delay would overflow.
    // Very large delays expect `delayEnd` to be the last frame, while negative or missing delays
    // expect 0 frames.
    waiter->frameCounter = 0xFFFFFF00u;  // near the end of the frame count
    StartWaiter(c.list);
    EXPECT_EQ(waiter->waitMask, c.mask) << c.list;
    if (c.mask & (1u << kOnDelay)) {
      uint32_t want = c.delay == std::numeric_limits<uint32_t>::max() ? c.delay : waiter->frameCounter + c.delay;
      EXPECT_EQ(waiter->delayEnd, want) << c.list;
    }
    if (c.mask & ((1u << kOnOtherWalkTo) | (1u << kOnOtherAnim))) {
      // An other-actor wait whose name is missing, not a string, or raises on lookup is stored
      // with an empty name.
      EXPECT_EQ(waiter->otherName, "") << c.list;
    }
    // Two updates with these odd lists must not remove the waiter.
    Steps(2);
    EXPECT_NE(scene.FindActor("waiter"), nullptr) << c.list;
  }
}

TEST(PlayMetrics, EventsNameTheCurrentSceneOrNullAndSkipAnEmptySecondValue) {
  InstallRecorder();
  // With no scene source, events name the scene "NULL"; the empty second value adds no write, so
  // only the item is added.
  SetPlayMetricsSceneSource(nullptr);
  StateWrites().clear();
  RecordPlayEvent("ItemPickUp", "feather", "");
  std::vector<std::pair<std::string, std::string>> expected = {{"begin-status", "ItemPickUp"},
                                                               {"add-value", "NULL"},
                                                               {"add-value", "feather"},
                                                               {"end-status", "ItemPickUp"}};
  EXPECT_EQ(StateWrites(), expected);
  // Counters count up from nothing.
  std::string before = TGameState::Get().GetState("MetricTest");
  // A counter that has never been set starts from empty, so two counts give "2".
  CountMetric("MetricTest");
  CountMetric("MetricTest");
  EXPECT_EQ(before, "");
  EXPECT_EQ(TGameState::Get().GetState("MetricTest"), "2");
  // Registering the scene classes again restores the scene source that was cleared above, for the
  // tests that run after this one.
  RegisterSceneClasses();  // puts the scene source back
}

}  // namespace
