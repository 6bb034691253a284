#pragma once
// TChooseScene (layout type "TChooseScene"): the scene chooser. After its
// layout (its children exist then) it runs the layout script's
// "UpdateSceneList( selected, count, { "label", … } )" and logs the whole
// text as "TOTAL COMMAND = …". Labels are written as string literals:
// backslash, quote, line breaks and NUL are escaped, so a label can never
// run as script.
//
// The chooser's functions in the window script:
//   "GetCurrentSelectedScene"() the first toggle button "button0" …
//                               "button<count-1>" of the top layer that is
//                               on, else 0
//   "SetCurrentScene"(i)        selected index = i
//   "JumpToScene"(i)            selected index = i; the game moves to scene
//                               i (recorded, pushing the one before) and
//                               loads it; the loader's result
//   "StartAtScene"(i)           a new game (the game state reset), then
//                               "JumpToScene"(i)
//   "JumpToActivity"(name)      loads scene `name` without recording it
// Scenes load into the started scene the next game screen shows. An index
// outside the list loads nothing and gives false.
#include <memory>
#include <string>
#include <vector>

#include "ui/window.h"

class TWindowScript;

class TChooseScene : public TWindow {
 public:
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TChooseScene"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TChooseScene::Create || TWindow::IsKindOf(id); }

  void PostInit(const TWindowStyle& style) override;
};

// The script text the chooser runs: "UpdateSceneList( %d, %d, %s )" with the
// selected index, the number of scenes and the labels as a list literal.
std::string UpdateSceneListCommand(int selected, const std::vector<std::string>& labels);
// `text` as the inside of a double-quoted script string.
std::string EscapeForScriptString(const std::string& text);

int SelectedScene();
bool JumpToScene(int index);
bool StartAtScene(int index);
bool JumpToActivity(const std::string& scene);

void RegisterSceneChooserFunctions(TWindowScript& script);
