/*
 * Implements the scene chooser's window and the script functions that read and act on its
 * selection. One file-level index is shared by SetCurrentScene, JumpToScene and the chooser's
 * PostInit, so it carries the selection between the script and the window, and a chooser made
 * later opens on the last scene chosen. PostInit turns the scene list's labels into an
 * UpdateSceneList call and runs it in the window manager's script. The jump functions look the
 * index up in the same list and hand the scene name to the game state and the started-scene
 * loader.
 */
#include "game/menus/choose_scene.h"

#include <cstdio>
#include <vector>

#include "game/adventure/debug_trace.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/scene_list.h"
#include "game/adventure/scene/started_scene.h"
#include "game/front/gamestate.h"
#include "script/binding.h"
#include "ui/modal_window.h"
#include "ui/widget_interfaces.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

namespace {

// Outlives any chooser window and starts at the first scene.
int gSelected = 0;

tGamestate* Game() { return dynamic_cast<tGamestate*>(GetGameGlobalObjects().game); }

bool InList(int index) { return index >= 0 && size_t(index) < SceneList().size(); }

// Answers 0 both when no modal layer is open and when no button is on, which is the same value
// "button0" being on gives.
int GetCurrentSelectedScene() {
  TWindowManager* m = TWindowManager::Get();
  TModalWindow* top = m ? m->TopModal() : nullptr;
  if (!top) return 0;
  int count = int(SceneList().size());
  for (int i = 0; i < count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "button%d", i);
    // The cast also skips children that exist but cannot be toggled.
    auto* button = dynamic_cast<TToggleable*>(top->FindChild(name));
    if (button && button->IsOn()) return i;
  }
  return 0;
}

void SetCurrentScene(int32_t index) { gSelected = index; }
// Thin adapters that give the binding fixed-width integer and by-value string parameters.
bool LuaJumpToScene(int32_t index) { return JumpToScene(index); }
bool LuaStartAtScene(int32_t index) { return StartAtScene(index); }
bool LuaJumpToActivity(std::string scene) { return JumpToActivity(scene); }

}  // namespace

std::unique_ptr<TWindow> TChooseScene::Create() { return std::make_unique<TChooseScene>(); }

void TChooseScene::PostInit(const TWindowStyle& style) {
  TWindow::PostInit(style);
  std::vector<std::string> labels;
  for (const SceneListEntry& e : SceneList()) labels.push_back(e.label);
  std::string command = UpdateSceneListCommand(gSelected, labels);
  DebugTrace("TOTAL COMMAND = %s\n", command);
  TWindowManager* m = TWindowManager::Get();
  // Without a window manager or a script the labels are not sent, but the window still opens.
  if (TWindowScript* script = m ? m->Script() : nullptr) script->DoString(command.c_str(), int(command.size()));
}

std::string EscapeForScriptString(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      // Three digits: a digit after it stays a character of its own.
      case '\0': out += "\\000"; break;
      default: out += c;
    }
  }
  return out;
}

// For example, selected 2 with the labels A and B gives UpdateSceneList( 2, 2, {"A","B",} ); the
// trailing comma is legal in a Lua table constructor.
std::string UpdateSceneListCommand(int selected, const std::vector<std::string>& labels) {
  std::string list = "{";
  for (const std::string& label : labels) list += "\"" + EscapeForScriptString(label) + "\",";
  list += "}";
  char head[64];
  snprintf(head, sizeof head, "UpdateSceneList( %d, %d, ", selected, int(labels.size()));
  return head + list + " )";
}

int SelectedScene() { return gSelected; }

bool JumpToScene(int index) {
  // The index is stored before the range check, so even a failed jump changes which scene the next
  // chooser shows as selected.
  gSelected = index;
  if (!InList(index)) {
    DebugTrace("JumpToScene: no scene %d in the list of %d\n", index, int(SceneList().size()));
    return false;
  }
  std::string scene = SceneList()[size_t(index)].scene;
  if (tGamestate* game = Game()) game->SetScene(scene, true);
  return LoadStartedScene(scene);
}

bool StartAtScene(int index) {
  // The reset comes before the jump so that the scene is set on the fresh state.
  if (tGamestate* game = Game()) game->Reset();
  return JumpToScene(index);
}

bool JumpToActivity(const std::string& scene) { return LoadStartedScene(scene); }

void RegisterSceneChooserFunctions(TWindowScript& script) {
  lua_State* L = script.GetState();
  RegisterFunction(L, "GetCurrentSelectedScene", &GetCurrentSelectedScene);
  RegisterFunction(L, "SetCurrentScene", &SetCurrentScene);
  RegisterFunction(L, "JumpToScene", &LuaJumpToScene);
  RegisterFunction(L, "StartAtScene", &LuaStartAtScene);
  RegisterFunction(L, "JumpToActivity", &LuaJumpToActivity);
}
