#include "game/adventure/scene/trl_task.h"

#include "game/adventure/debug_trace.h"
#include "game/adventure/scene/scene.h"

bool tTRLTask::DoTask() {
  DebugTrace("-------------> tTRLTask::DoTask()\n");
  // Both scenes: the main one and the sub-scene above it.
  if (tScene* scene = tScene::Main()) scene->ReloadTextures();
  if (tScene* sub = tScene::Sub()) sub->ReloadTextures();
  DebugTrace("-------------> tTRLTask::DoTask() OUT\n");
  return false;
}
