// An actor's procedure: a script function run as a coroutine of the scene's
// state that yields the list of events it waits for; the actor resumes it
// with the reason that ended the wait. Also the click on the scene that
// becomes a walk, and the arrival at a clicked actor.
#include <cmath>
#include <string>

#include "game/adventure/debug_trace.h"
#include "game/adventure/mesh.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/scene.h"
#include "gfx/sprite/animated_sprite.h"
#include "script/lang/lua.h"

namespace {

std::string ValueText(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING:
    case LUA_TNUMBER:
      return lua_tostring(L, index);
    case LUA_TNIL:
      return "nil";
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) ? "true" : "false";
    default:
      return lua_typename(L, lua_type(L, index));
  }
}

bool Has(uint32_t mask, int reason) { return (mask & (1u << reason)) != 0; }

// Calls field `callback` of the table `object` (on `L`) with the actor and
// object tables; a script error is shown titled `callback`. The numeric
// answer, 0 when there is none.
int CallObjectCallback(lua_State* L, baseObj* object, baseObj* actor, const char* callback) {
  int top = lua_gettop(L);
  object->PushLuaObject(L);
  if (!lua_istable(L, -1)) {
    lua_settop(L, top);
    return 0;
  }
  lua_pushstring(L, callback);
  lua_gettable(L, -2);
  if (!lua_isfunction(L, -1)) {
    lua_settop(L, top);
    return 0;
  }
  actor->PushLuaObject(L);
  object->PushLuaObject(L);
  int answer = 0;
  if (lua_pcall(L, 2, 1, 0) != 0) {
    ShowGlobalScriptError(callback, lua_isstring(L, -1) ? lua_tostring(L, -1) : "error");
  } else if (lua_isnumber(L, -1)) {
    answer = ToInteger(L, -1);
  }
  lua_settop(L, top);
  return answer;
}

}  // namespace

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
  // The running procedure may be the one starting its successor: keep its
  // thread alive until this call returns.
  std::unique_ptr<zvLuaObj> previous = std::move(thread);
  lua_State* T = lua_newthread(L);
  PushLuaObject(L);
  if (lua_istable(L, -1)) {
    lua_pushstring(L, "thread");
    lua_pushvalue(L, -3);
    lua_settable(L, -3);
  }
  lua_pop(L, 1);
  thread = std::make_unique<zvLuaObj>(L, "thread");
  threadState = T;
  lua_pushvalue(L, fn);
  PushLuaObject(L);
  lua_xmove(L, T, 2);
  Resume(1);
}

void tGirl::Resume(int nargs) {
  lua_State* T = threadState;
  if (!T) return;
  int rc = lua_resume(T, nargs);
  if (rc != 0) {
    DebugTrace("tGirl[%s]::lua_resume returned(%d)[stack #%d]\n", name, 1, lua_gettop(T));
    std::string text = lua_isstring(T, -1) ? lua_tostring(T, -1) : "error";
    ReportScriptError(T, "ResumeHelper", text);
    expired = 1;
    waitMask = 0;
    lua_settop(T, 0);
    return;
  }
  waitMask = 0;
  ReadWaitList(T, 1);
  lua_settop(T, 0);
}

void tGirl::ReadWaitList(lua_State* T, int first) {
  int top = lua_gettop(T);
  for (int i = first; i <= top; ++i) {
    int r = ToInteger(T, i);
    if (r < 0 || r > 31) continue;
    waitMask |= 1u << r;
    if (r == kOnDelay && i < top) {
      delayEnd = frameCounter + static_cast<uint32_t>(ToInteger(T, ++i));
    } else if (r == kOnClick) {
      clicked = 0;
    } else if (r == kOnNewPoly) {
      newTriangle = 0;
    } else if ((r == kOnOtherWalkTo || r == kOnOtherAnim) && i < top) {
      ++i;
      otherName.clear();
      if (lua_type(T, i) == LUA_TSTRING) {
        otherName = lua_tostring(T, i);
      } else if (lua_istable(T, i)) {
        lua_pushstring(T, "name");
        lua_gettable(T, i);
        if (lua_isstring(T, -1)) otherName = lua_tostring(T, -1);
        lua_pop(T, 1);
      }
    }
  }
}

void tGirl::CheckWait() {
  if (!waitMask || !threadState) return;
  auto animStopped = [](const tGirl* a) { return a->animSprite && a->animSprite->GetDrawable() && !a->animSprite->IsPlaying(); };
  tGirl* other = (scene && !otherName.empty()) ? scene->FindActor(otherName) : nullptr;
  int r = 0;
  if (Has(waitMask, kOnWalkTo) && pos.x == target.x && pos.y == target.y)
    r = kOnWalkTo;
  else if (Has(waitMask, kOnAnim) && animStopped(this))
    r = kOnAnim;
  else if (Has(waitMask, kOnParty) && IsPartyDone())
    r = kOnParty;
  else if (Has(waitMask, kOnDelay) && frameCounter >= delayEnd)
    r = kOnDelay;
  else if (Has(waitMask, kNow))
    r = kNow;
  else if (Has(waitMask, kOnClick) && clicked)
    r = kOnClick;
  else if (Has(waitMask, kOnMouseNotDown) && !(scene && scene->MouseDown()))
    r = kOnMouseNotDown;
  else if (Has(waitMask, kOnNewPoly) && newTriangle)
    r = kOnNewPoly;
  else if (Has(waitMask, kOnOtherWalkTo) && other && other->pos.x == other->target.x && other->pos.y == other->target.y)
    r = kOnOtherWalkTo;
  else if (Has(waitMask, kOnOtherAnim) && other && animStopped(other))
    r = kOnOtherAnim;
  if (r == 0) return;
  lua_pushnumber(threadState, r);
  Resume(1);
}

void tGirl::Signal() {
  if (Has(waitMask, kOnSignal)) waitMask |= 1u << kNow;
}

void tGirl::OnSceneClick(TVec2 screen, TVec2 world) {
  clicked = 1;
  bool always = (flags & AFLAG_ALWAYS_ACCEPT_CLICKS) != 0;
  if ((mode != kModeFollowClicks || (scene && scene->GetMode() == kModeDialog)) && !always) return;
  tGirl* object = scene ? scene->HitTest(screen) : nullptr;
  if (always && object != this) return;
  TVec2 t = world;
  std::string tname;
  bool valid = false;
  if (object) {
    t = object->GetZoneWalkToPoint();
    tname = object->name;
    valid = true;
    if (scene && CallObjectCallback(scene->State(), object, this, "on_click") == 1) return;
  }
  bool edgeWalk = false;
  tMesh* ground = scene ? &scene->Ground() : nullptr;
  bool hasGround = ground && !ground->Triangles().empty();
  if (!valid && hasGround) {
    TVec2 reach = ground->NearestReachablePoint(pos, t);
    if (reach.x == t.x && reach.y == t.y) {
      valid = true;
    } else {
      if (tGirl* edgeActor = scene->FindActor("EDGE"))
        if (CallObjectCallback(scene->State(), edgeActor, this, "on_click") == 1) return;
      // The walk ends at the nearest point that can be reached.
      t = reach;
      tname = "EDGE";
      edgeWalk = true;
    }
  }
  SetWalkTarget(t, tname, edgeWalk);
}

void tGirl::Arrive() {
  std::string reached = targetName;
  targetName.clear();
  tGirl* object = scene ? scene->FindActor(reached) : nullptr;
  if (!object) return;
  CallObjectCallback(scene->State(), object, this, "on_arrive");
}
