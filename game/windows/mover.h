#pragma once
// tMover: moves a point toward a target. Each update the speed grows by the
// acceleration and the point moves straight toward the target by at most
// the speed. A mover whose speed and acceleration are both 0 or less could
// never get there: it arrives at once (with a log line), so nothing waiting
// for it hangs.
#include <string>

#include "gfx/geometry.h"

class tMover {
 public:
  void Start(TVec2 from, TVec2 to, float speed, float accel);
  // One update; true when the point has arrived (now or earlier).
  bool Update();
  bool Arrived() const { return current_.x == target_.x && current_.y == target_.y; }
  TVec2 Current() const { return current_; }
  TVec2 Target() const { return target_; }
  float Speed() const { return speed_; }
  // Names the owner in the log line of a mover that cannot move.
  void SetOwner(const std::string& name) { owner_ = name; }

 private:
  TVec2 current_, target_;
  float speed_ = 0, accel_ = 0;
  std::string owner_;
};
