#include "game/adventure/scene/started_scene.h"

#include "game/adventure/debug_trace.h"
#include "game/adventure/scene/scene.h"

namespace {

std::unique_ptr<tScene>& Started() {
  static std::unique_ptr<tScene> scene;
  return scene;
}

}  // namespace

bool LoadStartedScene(const std::string& name) {
  DebugTrace("Started scene: loading %s\n", name);
  // Made before the game screen, the started scene becomes the main scene.
  if (!Started()) Started() = std::make_unique<tScene>();
  return Started()->LoadSceneByName(name);
}

std::unique_ptr<tScene> TakeStartedScene() { return std::move(Started()); }

bool HasStartedScene() { return Started() != nullptr; }
