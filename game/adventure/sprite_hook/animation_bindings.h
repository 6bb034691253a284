#pragma once
// Gives animation script states the game's bindings: while an
// AnimationGameBindings exists, every new animation script host whose
// global `vtable` is still nil gets RegisterGameBindings.
#include "gfx/sprite/animated_sprite.h"

class AnimationGameBindings {
 public:
  AnimationGameBindings();
  ~AnimationGameBindings();
  AnimationGameBindings(const AnimationGameBindings&) = delete;
  AnimationGameBindings& operator=(const AnimationGameBindings&) = delete;

 private:
  AnimationStateHook previous_;
};
