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
// Reads "quest/scenelist.lua" (once; ReloadSceneList reads it again).
const std::vector<SceneListEntry>& SceneList();
void ReloadSceneList();
