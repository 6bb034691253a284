#include "game/adventure/scene/scene_list.h"

#include <memory>

#include "game/adventure/debug_trace.h"
#include "game/adventure/dispatch.h"
#include "game/adventure/scene/cursor_list.h"
#include "res/file_system.h"
#include "script/lang/lua.h"
#include "script/script.h"

namespace {

std::vector<SceneListEntry>& SceneListStore() {
  static std::vector<SceneListEntry> list;
  return list;
}
bool gSceneListRead = false;
constexpr char kSceneListFile[] = "quest/scenelist.lua";
// The list's own script state: it stays after the reading, so later lists
// of the same file (the awards) can be read from it.
std::unique_ptr<TScript>& SceneListScript() {
  static std::unique_ptr<TScript> script;
  return script;
}

// Scenes name folders with or without the final "/"; the loader appends
// file names to them.
std::string FolderPath(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string FieldString(lua_State* L, int table, int index) {
  lua_rawgeti(L, table, index);
  std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  return s;
}

// The "scenelist" entries: a text names a scene in "quest/", a table gives
// label, folder and scene.
void ReadSceneEntries(lua_State* L, std::vector<SceneListEntry>& list) {
  lua_getglobal(L, "scenelist");
  if (!lua_istable(L, -1)) {
    DebugTrace("scenelist wasn't a table\n");
    lua_pop(L, 1);
    return;
  }
  int t = lua_gettop(L);
  for (int i = 1;; ++i) {
    lua_rawgeti(L, t, i);
    if (lua_type(L, -1) == LUA_TSTRING) {
      std::string s = lua_tostring(L, -1);
      list.push_back({s, s, "quest/"});
    } else if (lua_istable(L, -1)) {
      int e = lua_gettop(L);
      list.push_back({FieldString(L, e, 1), FieldString(L, e, 3), FolderPath(FieldString(L, e, 2))});
    } else {
      lua_pop(L, 1);
      break;
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

// The "cursorlist" entries: name, picture base, hot-spot x and y.
void ReadCursorList(lua_State* L) {
  lua_getglobal(L, "cursorlist");
  if (!lua_istable(L, -1)) {
    DebugTrace("No cursorlist table\n");
    lua_pop(L, 1);
    return;
  }
  int t = lua_gettop(L);
  for (int i = 1;; ++i) {
    lua_rawgeti(L, t, i);
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      break;
    }
    int e = lua_gettop(L);
    std::string base = FieldString(L, e, 2);
    lua_rawgeti(L, e, 3);
    int hotX = ToInteger(L, -1);
    lua_rawgeti(L, e, 4);
    int hotY = ToInteger(L, -1);
    TCursorList::Get().Register(FieldString(L, e, 1), base + ".sw", base + ".hw", hotX, hotY);
    lua_settop(L, e - 1);
  }
  lua_pop(L, 1);
}

}  // namespace

void ReloadSceneList() {
  gSceneListRead = true;
  auto& list = SceneListStore();
  list.clear();
  TCursorList::Get().Clear();
  auto& script = SceneListScript();
  script.reset();
  // A game without scenes has no list file: that is no script error.
  if (!Exists(kSceneListFile)) {
    DebugTrace("RunScript failed\n");
    return;
  }
  script = std::make_unique<TScript>();
  if (!script->RunFile(kSceneListFile)) {
    DebugTrace("RunScript failed\n");
    script.reset();
    return;
  }
  lua_State* L = script->GetState();
  ReadSceneEntries(L, list);
  ReadCursorList(L);
  lua_settop(L, 0);
}

lua_State* SceneListState() {
  SceneList();
  return SceneListScript() ? SceneListScript()->GetState() : nullptr;
}

void PublishSceneCount(lua_State* L) {
  lua_pushnumber(L, double(SceneList().size()));
  lua_setglobal(L, "kSceneCount");
}

const std::vector<SceneListEntry>& SceneList() {
  if (!gSceneListRead) ReloadSceneList();
  return SceneListStore();
}
