// An actor's animations: which named animation fits its motion, facing,
// talking state and emotion; the animation files that provide them (script
// files whose global functions are the animations); playing one on the
// actor's animated sprite.
#include <string>
#include <vector>

#include "game/adventure/debug_trace.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/scene.h"
#include "gfx/sprite/animated_sprite.h"
#include "res/file.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"

// Tries named animations in order and stops at the first one that plays. For example, take a
// walking, X-flippable actor facing NE with emotion "sad" and desiredAngle −π/2 (dir4 N). It tries
// DoWalkNE_sad, then DoWalkNW_sad mirrored, then DoWalkN_sad, then DoWalk_sad, and then the same
// four without the "_sad" suffix. N is its own mirror, so no mirrored four-way name is added.
void tGirl::ChooseAnimation() {
  // A special animation set by script is left playing; motion kMotionSpecial also returns below
  // without changing anything.
  if (!animSprite || (flags & AFLAG_SPECIAL_ANIM)) return;
  std::string action;
  // In conversation mode nobody plays the talk animation.
  if ((flags & AFLAG_TALKING) && !(scene && scene->ConversationOn()))
    action = "DoTalk";
  else if (motion == kMotionStand)
    action = "DoStand";
  else if (motion == kMotionWalk)
    action = "DoWalk";
  else
    return;
  std::string d = DirName(facing);
  std::string m = DirName(MirrorDir(facing));
  int dir4 = Dir4OfAngle(desiredAngle);
  bool twoLetters = d.size() == 2;
  std::string d4 = twoLetters ? DirName(dir4) : "";
  std::string m4 = twoLetters ? DirName(MirrorDir(dir4)) : "";
  // Mirroring is only offered for directions that differ from their mirror, so N and S never play
  // flipped.
  bool mirror = (flags & AFLAG_X_FLIPPABLE) && MirrorDir(facing) != facing;
  bool mirror4 = (flags & AFLAG_X_FLIPPABLE) && twoLetters && MirrorDir(dir4) != dir4;

  // The candidates in order, each with whether it plays mirrored.
  std::vector<std::pair<std::string, bool>> names;
  auto add = [&](const std::string& suffix) {
    names.push_back({action + d + suffix, false});
    if (mirror) names.push_back({action + m + suffix, true});
    if (twoLetters) names.push_back({action + d4 + suffix, false});
    if (twoLetters && mirror4) names.push_back({action + m4 + suffix, true});
    names.push_back({action + suffix, false});
  };
  if (!emotion.empty()) add("_" + emotion);
  add("");
  // flipped is set after PlayAnimation returns because PlayAnimationLL clears it on every attempt.
  for (const auto& [candidate, mirrored] : names) {
    if (PlayAnimation(candidate)) {
      if (mirrored) flipped = 1;
      return;
    }
  }
}

namespace {

// Runs an animation file in a state of its own and lists its global
// functions. False when the file cannot be read or run.
bool ListAnimations(const std::string& file, std::vector<std::string>& names) {
  std::string text;
  if (!ReadWholeFile(file, text)) return false;
  // A fresh state is used so that listing the file cannot disturb the sprite's own script state.
  lua_State* L = lua_open();
  luaopen_base(L);
  luaopen_table(L);
  luaopen_string(L);
  luaopen_math(L);
  lua_settop(L, 0);
  bool ok = luaL_loadbuffer(L, text.data(), text.size(), file.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
  if (ok) {
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
      // C functions are skipped so that library functions such as print are not taken as
      // animations.
      if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TFUNCTION && !lua_iscfunction(L, -1))
        names.push_back(lua_tostring(L, -2));
      // Only the value is popped; lua_next needs the key left on the stack to continue.
      lua_pop(L, 1);
    }
  }
  lua_close(L);
  return ok;
}

// Whether the global `name` of `L` is a function.
bool HasFunction(lua_State* L, const std::string& name) {
  if (!L) return false;
  lua_pushlstring(L, name.data(), name.size());
  lua_gettable(L, LUA_GLOBALSINDEX);
  bool is = lua_isfunction(L, -1);
  lua_pop(L, 1);
  return is;
}

}  // namespace

bool tGirl::RegisterAnimFile(const std::string& file) {
  std::vector<std::string> names;
  if (!ListAnimations(file, names)) {
    DebugTrace("tGirl::RegisterAnimFile(%s) failed\n", file);
    return false;
  }
  // A name already registered is repointed to this file, so the file loaded last wins.
  for (const std::string& n : names) {
    bool replaced = false;
    for (auto& entry : animNames)
      if (entry.first == n) {
        entry.second = file;
        replaced = true;
      }
    if (!replaced) animNames.push_back({n, file});
  }
  // Clearing the current file makes the next PlayAnimation look the name up again and reload a
  // file.
  currentAnimFile.clear();
  return true;
}

void tGirl::LoadAnimFile(std::string file) { RegisterAnimFile(scene ? scene->ResolvePath(file) : file); }

void tGirl::DumpAnimFile(std::string file) {
  std::string resolved = scene ? scene->ResolvePath(file) : file;
  // Every animation from that file is forgotten; if it was the loaded file, the next play must
  // reload.
  std::erase_if(animNames, [&](const auto& entry) { return entry.second == resolved; });
  if (currentAnimFile == resolved) currentAnimFile.clear();
}

bool tGirl::PlayAnimation(const std::string& animName) {
  if (!animSprite) return false;
  // If the loaded script already defines the name, it plays without consulting animNames, even if
  // that name is registered to another file.
  if (!currentAnimFile.empty() && HasFunction(animSprite->ScriptState(), animName)) return PlayAnimationLL(animName);
  for (const auto& [n, file] : animNames) {
    if (n != animName) continue;
    if (file != currentAnimFile) {
      // Only the first registered entry with this name is tried; a failed load returns false
      // without trying others.
      if (!animSprite->LoadScriptFile(file)) {
        DebugTrace("tGirl::SelectAnimFile(%s) failed to find file\n", file);
        return false;
      }
      currentAnimFile = file;
    }
    return PlayAnimationLL(animName);
  }
  return false;
}

bool tGirl::PlayAnimationLL(const std::string& animName) {
  // flipped is cleared before any check, so a failed attempt also drops mirroring.
  flipped = 0;
  if (!animSprite) return false;
  lua_State* L = animSprite->ScriptState();
  if (!HasFunction(L, animName)) return false;
  // The global walkspeed is refreshed before each play so the animation script sees the current
  // multiplier.
  lua_pushstring(L, "walkspeed");
  lua_pushnumber(L, WalkSpeedMultiplier());
  lua_settable(L, LUA_GLOBALSINDEX);
  playing = animName;
  animSprite->Play(animName);
  return true;
}
