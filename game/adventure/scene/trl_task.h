#pragma once
// tTRLTask: after the display device was lost and its assets rebuilt, the
// scenes make again what they drew themselves — their images and each
// actor's text images. The game screen lists one on a task list when the
// display reports a restore; it runs once, at the list's next tick, on the
// scenes that exist then, and the list deletes it.
#include "app/task.h"

class tTRLTask : public TTask {
 public:
  // Reloads the main scene's pictures (and a sub-scene's, once sub-scenes
  // exist); false: done.
  bool DoTask() override;
};
