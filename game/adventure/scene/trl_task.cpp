#include "game/adventure/scene/trl_task.h"

#include "game/adventure/debug_trace.h"
#include "game/adventure/scene/scene.h"

bool tTRLTask::DoTask() {
  DebugTrace("-------------> tTRLTask::DoTask()\n");
  // The main scene is the only scene until sub-scenes exist.
  if (tScene* scene = tScene::Main()) scene->ReloadTextures();
  DebugTrace("-------------> tTRLTask::DoTask() OUT\n");
  return false;
}
