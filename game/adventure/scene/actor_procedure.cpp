// An actor's procedure: a script function run as a coroutine of the scene's
// state that yields the list of events it waits for; the actor resumes it
// with the reason that ended the wait. Also the click on the scene that
// becomes a walk, the release, and the arrival at a clicked actor with the
// object callbacks they call.
//
// Threads are kept alive by the actor table's field `thread` and the
// actor's handle; while the engine resumes a thread or runs a callback on
// it, it holds one more reference of its own, since the script may start a
// successor procedure (dropping both of those) before it yields.
#include <cmath>
#include <limits>
#include <string>

#include "game/adventure/adventure_links.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/mesh.h"
#include "game/adventure/play_metrics.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/scene.h"
#include "gfx/sprite/animated_sprite.h"
#include "script/lang/lua.h"

namespace {

constexpr int kHighestReason = kOnBgAbort;
constexpr int kIgnore = 1;
constexpr int kInvHandled = 2;
constexpr int kInvUnhandled = 3;
const char* const kGroundInvalidSound = "audio/sfx/clicksound_ground_invalid.ogg";

std::string ValueText(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING:
    case LUA_TNUMBER:
      return lua_tostring(L, index);
    case LUA_TNIL:
    case LUA_TNONE:
      return "nil";
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) ? "true" : "false";
    default:
      return lua_typename(L, lua_type(L, index));
  }
}

// True when `a` and `b` are threads of one interpreter (they share a
// registry), so values can move between their stacks.
bool SameInterpreter(lua_State* a, lua_State* b) {
  if (a == b) return true;
  lua_pushvalue(a, LUA_REGISTRYINDEX);
  lua_pushvalue(b, LUA_REGISTRYINDEX);
  bool same = lua_topointer(a, -1) == lua_topointer(b, -1);
  lua_pop(a, 1);
  lua_pop(b, 1);
  return same;
}

bool Has(uint32_t mask, int reason) { return (mask & (1u << reason)) != 0; }

// The error value on top of `L` as text.
std::string ErrorText(lua_State* L) {
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) return lua_tostring(L, -1);
  return std::string("(error object is a ") + lua_typename(L, lua_type(L, -1)) + " value)";
}

// Calls the function below its `nargs` arguments on top of `L`, protected.
// A script error is shown titled `title`. The answer read with the integer
// conversion; `missing` when nothing (or nil) came back.
int CallProtected(lua_State* L, int nargs, const char* title, int missing = 0) {
  int base = lua_gettop(L) - nargs - 1;
  int answer = missing;
  if (lua_pcall(L, nargs, 1, 0) != 0) {
    ShowGlobalScriptError(title, ErrorText(L));
    answer = 0;
  } else if (!lua_isnil(L, -1)) {
    answer = ToInteger(L, -1);
  }
  lua_settop(L, base);
  return answer;
}

// Pushes field `field` of the object's table when it is a function; false
// (nothing pushed) otherwise. Raw access: a script's metatable on the
// table cannot run here.
bool PushCallback(lua_State* L, const baseObj* object, const char* field) {
  object->PushLuaObject(L);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushstring(L, field);
  lua_rawget(L, -2);
  lua_remove(L, -2);
  if (lua_isfunction(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

bool PushGlobalFunction(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (lua_isfunction(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

}  // namespace

// ---- Starting and resuming ----

lua_State* tGirl::HomeState(lua_State* fallback) const {
  return scene && scene->State() ? scene->State() : fallback;
}

std::unique_ptr<zvLuaObj> tGirl::HoldThread() const {
  if (!thread) return nullptr;
  thread->Push();
  return std::make_unique<zvLuaObj>(thread->State(), "thread hold");
}

int tGirl::StartProc(lua_State* L) {
  if (!lua_isfunction(L, 2)) {
    DebugTrace("tGirl::StartProc wasn't passed a function [%s]\n", ValueText(L, 2));
    return 0;
  }
  StartProcedure(L, 2);
  return 0;
}

void tGirl::StartProcedure(lua_State* L, int fn) {
  if (fn < 0) fn = lua_gettop(L) + 1 + fn;
  // The handle lives on the scene's own state, which outlives every thread.
  lua_State* home = HomeState(L);
  if (!SameInterpreter(home, L)) {
    DebugTrace("tGirl[%s]::StartProc called from another script state: not started\n", name);
    return;
  }
  // The running procedure may be the one starting its successor: keep its
  // thread alive until this call returns.
  std::unique_ptr<zvLuaObj> previous = std::move(thread);
  lua_State* T = lua_newthread(home);
  PushLuaObject(home);
  if (lua_istable(home, -1)) {
    lua_pushstring(home, "thread");
    lua_pushvalue(home, -3);
    lua_rawset(home, -3);
  }
  lua_pop(home, 1);
  thread = std::make_unique<zvLuaObj>(home, "thread");
  threadState = T;
  waitMask = 0;
  lua_pushvalue(L, fn);
  PushLuaObject(L);
  lua_xmove(L, T, 2);
  Resume(1, L);
}

void tGirl::Resume(int nargs, lua_State* caller) {
  lua_State* T = threadState;
  if (!T) return;
  std::unique_ptr<zvLuaObj> hold = HoldThread();
  waitMask = 0;
  int rc = lua_resume(T, nargs);
  bool current = threadState == T;
  if (rc != 0) {
    DebugTrace("tGirl[%s]::lua_resume returned(%d)[stack #%d]\n", name, 1, lua_gettop(T));
    ReportScriptError(caller ? caller : T, "ResumeHelper", ErrorText(T));
    // A procedure already replaced by its successor fails alone.
    if (current) {
      expired = 1;
      waitMask = 0;
    }
  } else if (current && lua_isyielded(T)) {
    ReadWaitList(T, 1);
  } else if (current) {
    // Returned: the procedure has ended and is never resumed again.
    waitMask = 0;
  }
  // Whatever a replaced procedure yielded or returned is dropped.
  lua_settop(T, 0);
}

void tGirl::ReadWaitList(lua_State* T, int first) {
  waitMask = 0;
  int top = lua_gettop(T);
  for (int i = first; i <= top; ++i) {
    int r = ToInteger(T, i);
    if (r < 0 || r > kHighestReason) continue;
    waitMask |= 1u << r;
    if (r == kOnDelay) {
      int64_t frames = i < top ? ToInteger(T, ++i) : 0;
      // A negative delay has ended already; a huge one ends at the last frame.
      int64_t end = static_cast<int64_t>(frameCounter) + (frames < 0 ? 0 : frames);
      delayEnd = static_cast<uint32_t>(std::min<int64_t>(end, std::numeric_limits<uint32_t>::max()));
    } else if (r == kOnClick) {
      clicked = 0;
    } else if (r == kOnNewPoly) {
      newTriangle = 0;
    } else if (r == kOnOtherWalkTo || r == kOnOtherAnim) {
      otherName.clear();
      if (i >= top) continue;
      ++i;
      if (lua_type(T, i) == LUA_TSTRING) {
        otherName = lua_tostring(T, i);
      } else if (lua_istable(T, i)) {
        lua_pushstring(T, "name");
        lua_rawget(T, i);
        if (lua_type(T, -1) == LUA_TSTRING) otherName = lua_tostring(T, -1);
        lua_pop(T, 1);
      }
    }
  }
}

int tGirl::FiredReason() const {
  auto animStopped = [](const tGirl* a) {
    return a->animSprite && a->animSprite->GetDrawable() && !a->animSprite->IsPlaying();
  };
  auto atTarget = [](const tGirl* a) { return a->pos.x == a->target.x && a->pos.y == a->target.y; };
  uint32_t m = waitMask;
  AdventureChannels& channels = GetAdventureChannels();
  tScene* current = tScene::Current();
  if (Has(m, kOnWalkTo) && atTarget(this)) return kOnWalkTo;
  if (Has(m, kOnAnim) && animStopped(this)) return kOnAnim;
  if (Has(m, kOnMusicDone) && channels.IsMusicDone()) return kOnMusicDone;
  if (Has(m, kOnMusicQuiteDone) && channels.IsMusicTimeUp()) return kOnMusicQuiteDone;
  if (Has(m, kOnVoxDone) && channels.IsVoxDone()) return kOnVoxDone;
  if (Has(m, kOnVoxQuiteDone) && channels.IsVoxTimeUp()) return kOnVoxQuiteDone;
  if (Has(m, kOnBgAbort) && scene && scene->BGConversationAborted()) return kOnAbort;
  if (Has(m, kOnBgVoxDone) && channels.IsBGVoxDone()) return kOnBgVoxDone;
  if (Has(m, kOnBgVoxQuiteDone) && channels.IsBGVoxTimeUp()) return kOnBgVoxQuiteDone;
  if (Has(m, kOnParty) && PartyFinished()) return kOnParty;
  if (Has(m, kOnDelay) && frameCounter >= delayEnd) return kOnDelay;
  if (Has(m, kNow)) return kNow;
  if (Has(m, kOnClick) && clicked) return kOnClick;
  if (Has(m, kOnMouseNotDown) && !(scene && scene->MouseDown())) return kOnMouseNotDown;
  if (Has(m, kOnNewPoly) && newTriangle) return kOnNewPoly;
  if (Has(m, kOnFade) && scene && scene->FadeDone()) return kOnFade;
  if (Has(m, kOnChoice) && current && current->ChoiceMade()) return kOnChoice;
  if (Has(m, kOnOtherWalkTo) || Has(m, kOnOtherAnim)) {
    tGirl* other = (scene && !otherName.empty()) ? scene->FindActor(otherName) : nullptr;
    if (Has(m, kOnOtherWalkTo) && other && atTarget(other)) return kOnOtherWalkTo;
    if (Has(m, kOnOtherAnim) && other && animStopped(other)) return kOnOtherAnim;
  }
  return kResumeNone;
}

void tGirl::CheckWait() {
  if (!waitMask || !threadState) return;
  int r = FiredReason();
  if (r == kResumeNone) return;
  lua_pushnumber(threadState, r);
  Resume(1, nullptr);
}

void tGirl::Signal() {
  if (Has(waitMask, kOnSignal)) waitMask |= 1u << kNow;
}

// ---- Callbacks ----

int tGirl::CallObjectCallback(lua_State* L, tGirl* object, const char* field, const char* title) {
  if (!L || !PushCallback(L, object, field)) return 0;
  PushLuaObject(L);
  object->PushLuaObject(L);
  return CallProtected(L, 2, title);
}

lua_State* tGirl::CallbackState() const {
  // A thread that failed or ended still runs plain calls; without one the
  // scene's state does.
  return threadState ? threadState : (scene ? scene->State() : nullptr);
}

int tGirl::CallOnThread(tGirl* object, const char* field, const char* title, const std::string* item) {
  lua_State* L = CallbackState();
  if (!L) return 0;
  std::unique_ptr<zvLuaObj> hold = HoldThread();
  int top = lua_gettop(L);
  int answer = 0;
  if (PushCallback(L, object, field)) {
    if (item) lua_pushlstring(L, item->data(), item->size());
    PushLuaObject(L);
    object->PushLuaObject(L);
    answer = CallProtected(L, item ? 3 : 2, title);
  }
  lua_settop(L, top);
  return answer;
}

void tGirl::PointedAt(bool starts) {
  lua_State* L = scene ? scene->State() : nullptr;
  if (!L || !PushCallback(L, this, "point_at_fn")) return;
  PushLuaObject(L);
  lua_pushboolean(L, starts);
  CallProtected(L, 2, "point_at_fn");
}

// ---- Clicks ----

void tGirl::OnSceneClick(TVec2 screen, TVec2 world) {
  clicked = 1;
  bool always = (flags & AFLAG_ALWAYS_ACCEPT_CLICKS) != 0;
  if ((mode != kModeFollowClicks || (scene && scene->GetMode() == kModeDialog)) && !always) {
    if (name == "NELDA") CountMetric("inactiveclick");
    return;
  }
  tGirl* object = scene ? scene->HitTest(screen) : nullptr;
  if (always && object != this) return;
  std::string item = GetAdventureGameState().ItemInUse();
  TVec2 t = world;
  std::string tname;
  bool valid = false;
  if (object) {
    if (!object->ZonePoint("walkto", t)) t = pos;
    tname = object->TableName();
    valid = true;
    if (tname.empty() || tname[0] != '~') RecordPlayEvent("InteractWithCharacter", tname, item);
    lua_State* S = scene ? scene->State() : nullptr;
    if (CallObjectCallback(S, object, "on_click", "on_click") == kIgnore) return;
  } else if (!item.empty()) {
    DebugTrace("CLICKED ON GROUND WITH OBJECT[%s]\n", item);
    int answer = kInvUnhandled;
    if (lua_State* L = CallbackState()) {
      std::unique_ptr<zvLuaObj> hold = HoldThread();
      int top = lua_gettop(L);
      if (PushGlobalFunction(L, "on_misuse_inv")) {
        lua_pushlstring(L, item.data(), item.size());
        PushLuaObject(L);
        lua_newtable(L);
        lua_pushstring(L, "x");
        lua_pushnumber(L, world.x);
        lua_rawset(L, -3);
        lua_pushstring(L, "y");
        lua_pushnumber(L, world.y);
        lua_rawset(L, -3);
        answer = CallProtected(L, 3, "generic on_misuse_inv");
      }
      lua_settop(L, top);
    }
    if (answer == kInvHandled)
      DebugTrace("Got back INV_HANDLED: not walking there.\n");
    else
      DebugTrace("Got back %d (bug to fix)... so we're going to not walk there anyway.\n", answer);
    return;
  }
  bool edgeWalk = false;
  tMesh* ground = scene ? &scene->Ground() : nullptr;
  // Without a ground mesh every point can be reached.
  bool hasGround = ground && !ground->Triangles().empty();
  if (!valid && !hasGround) valid = true;
  TVec2 reach = t;
  if (!valid) {
    reach = ground->NearestReachablePoint(pos, t);
    valid = reach.x == t.x && reach.y == t.y;
  }
  if (!valid) {
    if (tGirl* edgeActor = scene->FindActor("EDGE"))
      if (CallObjectCallback(scene->State(), edgeActor, "on_click", "on_click") == kIgnore) return;
    // The walk ends at the nearest point that can be reached.
    t = reach;
    tname = "EDGE";
    edgeWalk = true;
  }
  if (!object) {
    GetAdventureChannels().PlaySFX(kGroundInvalidSound, false);
    if (flags & AFLAG_NO_GROUND_CLICKS) return;
  }
  SetWalkTarget(t, tname, edgeWalk);
}

void tGirl::OnSceneRelease(TVec2 screen) {
  bool always = (flags & AFLAG_ALWAYS_ACCEPT_CLICKS) != 0;
  if (mode != kModeFollowClicks && !always) return;
  tGirl* object = scene ? scene->HitTest(screen) : nullptr;
  if (!object || (always && object != this)) return;
  CallObjectCallback(scene->State(), object, "on_release", "on_release");
}

void tGirl::Arrive() {
  std::string reached = targetName;
  // Cleared first: a callback may send the actor on to its next target.
  targetName.clear();
  tGirl* object = scene ? scene->FindActor(reached) : nullptr;
  if (!object) return;
  std::string item = GetAdventureGameState().ItemInUse();
  if (item.empty()) {
    CallOnThread(object, "on_arrive", "on_arrive", nullptr);
    return;
  }
  lua_State* L = CallbackState();
  bool objectHandles = L && PushCallback(L, object, "on_use_inv");
  if (objectHandles) lua_pop(L, 1);
  if (objectHandles && CallOnThread(object, "on_use_inv", "obj on_use_inv", &item) != kInvUnhandled) return;
  // The item goes on to the game's own handler.
  L = CallbackState();
  if (!L) return;
  std::unique_ptr<zvLuaObj> hold = HoldThread();
  int top = lua_gettop(L);
  if (PushGlobalFunction(L, "on_use_inv")) {
    lua_pushlstring(L, item.data(), item.size());
    PushLuaObject(L);
    object->PushLuaObject(L);
    CallProtected(L, 3, "generic on_use_inv");
  }
  lua_settop(L, top);
}

std::string tGirl::TableName() const {
  std::string result = name;
  lua_State* L = scene ? scene->State() : nullptr;
  if (!L) return result;
  PushLuaObject(L);
  if (lua_istable(L, -1)) {
    lua_pushstring(L, "name");
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TSTRING) result = lua_tostring(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return result;
}
