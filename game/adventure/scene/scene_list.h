#pragma once
// The game's scene list, read from "quest/scenelist.lua": the scenes the
// chooser offers and the loader finds folders in, and the named cursors of
// its "cursorlist".
#include <string>
#include <vector>

// One scene of the scene list: label, scene name, folder ("quest/" unless
// given).
struct SceneListEntry {
  std::string label;
  std::string scene;
  std::string folder;
};
struct lua_State;

// The list, read from "quest/scenelist.lua" in a script state of its own on
// first use; ReloadSceneList reads it again. "scenelist" holds texts (a
// scene in "quest/", named by itself) and tables { label, folder, scene }
// up to the first other value; "cursorlist" holds { name, picture base,
// hot-spot x, hot-spot y } registered as the cursors "base.sw" / "base.hw".
// A file that does not run gives an empty list.
const std::vector<SceneListEntry>& SceneList();
void ReloadSceneList();
// The state the list was read in (kept for the other lists the file may
// hold); null when the file did not run.
lua_State* SceneListState();
// Sets the global "kSceneCount" of `L` to the number of scenes.
void PublishSceneCount(lua_State* L);
